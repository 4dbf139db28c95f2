#pragma once

#include <QJsonObject>
#include <optional>

#include "app/api/payloads_rest_client.h"
#include "app/app.h"
#include "app/models/app_context.h"
#include "app/services/service_app_context.h"
#include "app/services/service_auth.h"
#include "app/services/service_device.h"
#include "app/services/service_payloads.h"
#include "app/services/service_terminals.h"
#include "backend_stub.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"

// The display as main wires it, paired with the stand-in back end by a pairing code, for the
// tests that follow a real broker link from pairing on.
namespace paired_display {

// An order context as the POS plug-in sends it.
inline QJsonObject posContext(const QString& orderId,
                              const QString& screen = QStringLiteral("OrderScreen")) {
    return QJsonObject{{"terminalId", "pos-terminal-1"},
                       {"currentIikoScreen", screen},
                       {"orderOpened", true},
                       {"order", QJsonObject{{"id", orderId}, {"status", "New"}}}};
}

inline std::optional<QString> currentOrderId() {
    const auto ctx = sl<ServiceAppContext>()->context();
    if (!ctx || !ctx->order) return std::nullopt;
    return ctx->order->id;
}

// The start steps on the wired registry (`TestServices`), then the pairing: the back end knows
// the code, answers subscribe with `subscribeContext`, and the display holds a token and the
// pairing. Connecting is the test's own step.
inline void bootAndPair(BackendStub& stub, const QJsonObject& subscribeContext) {
    awaitTask(sl<ToolsStorage>()->init());
    sl<ServiceDevice>()->init();
    sl<ServicePayloads>()->init();
    sl<ServiceTerminals>()->init();
    const QJsonObject terminalInfo{
        {"terminal", QJsonObject{{"id", "pos-terminal-1"}, {"name", "Касса 1"}}},
        {"terminal_group", QJsonObject{{"id", "g"}, {"name", "Зал"}}},
        {"restaurant",
         QJsonObject{{"name", "Демо"}, {"company_name", "Демо"}, {"address", "ул. Примерная, 1"}}}};
    const QJsonObject connection{{"terminal_id", "pos-terminal-1"},
                                 {"component_name", "iiko-plugin"}};
    stub.post(QStringLiteral("/_stub/payloads/PAIR42"),
              QJsonObject{{"seconds_left", 600},
                          {"payload", QJsonObject{{"connection", connection},
                                                  {"terminal_info", terminalInfo}}}});
    stub.post(QStringLiteral("/_stub/context"), subscribeContext);
    awaitTask(sl<ServiceAuth>()->getNewToken(false));
    sl<ServicePayloads>()->setData(
        awaitTask(sl<PayloadsRestClient>()->getPayload(QStringLiteral("PAIR42"))));
}

}  // namespace paired_display
