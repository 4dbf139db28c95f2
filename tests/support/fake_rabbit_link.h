#pragma once

#include <QList>
#include <optional>

#include "app/services/service_rabbit.h"
#include "support/tools/tools_event_bus.h"
#include "support/utils/completer.h"

// Stands in for the terminal and app context services behind the broker listener; counts what
// the listener asked of it.
class FakeRabbitLink : public ServiceRabbitLink {
public:
    QString displayTerminalId = QStringLiteral("display-1");
    std::optional<QString> paired = QStringLiteral("POS-1");
    QList<TerminalConfigData> configUpdates;
    QList<AppContext> contexts;
    int resubscribes = 0;
    std::optional<AppError> resubscribeFailure;
    // While set, a resubscribe waits for it.
    std::optional<Completer> resubscribeGate;
    // Posted on the bus when set, as the app context service does.
    ToolsEventBus* bus = nullptr;

    QString terminalId() const override { return displayTerminalId; }
    std::optional<QString> pairedTerminalId() const override { return paired; }
    void updateConfig(const TerminalConfigData& data) override { configUpdates << data; }
    QCoro::Task<void> resubscribe() override {
        ++resubscribes;
        if (resubscribeGate) {
            auto gate = *resubscribeGate;
            co_await gate;
        }
        if (resubscribeFailure) throw *resubscribeFailure;
    }
    void setContext(const AppContext& context) override {
        contexts << context;
        if (bus) bus->post(EventAppContextChanged{});
    }
};
