#include "app/services/service_payloads.h"

#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/tools/tools_storage.h"

void ServicePayloads::setData(std::optional<RootPayload> data) {
    const QString json = data ? jsonText(data->toJson()) : QStringLiteral("null");
    logI(QStringLiteral("Вызван ") + json);
    m_payload = std::move(data);
    auto storage = sl<ToolsStorage>();
    if (m_payload) {
        storage->putString(keyPayload, json);
    } else {
        storage->remove(keyPayload);
    }
}
