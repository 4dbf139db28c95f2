/*
 * Holds the pairing payload in memory and mirrors it as JSON text in ToolsStorage, where init()
 * reads back under the same key what setData() last wrote.
 */
#include "app/services/service_payloads.h"

#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/records/bounded_json.h"
#include "support/tools/tools_storage.h"

void ServicePayloads::setData(std::optional<RootPayload> data) {
    // Built before data is moved from below; the log line and the storage share this text.
    const QString json = data ? jsonText(data->toJson()) : QStringLiteral("null");
    logI(QStringLiteral("Вызван ") + json);
    m_payload = std::move(data);
    auto storage = sl<ToolsStorage>();
    if (m_payload) {
        storage->putString(keyPayload, json);
    } else {
        // With the key gone, the next init() returns early instead of parsing a stored "null".
        storage->remove(keyPayload);
    }
}

void ServicePayloads::init() {
    const auto stored = sl<ToolsStorage>()->getStringNullable(keyPayload);
    if (!stored) return;
    try {
        m_payload = RootPayload::fromJson(bounded_json::parse(*stored));
    } catch (const std::exception& e) {
        // Start-up goes on unpaired; the pairing dialog then asks for a new code.
        logE(QStringLiteral("stored payload cannot be read, the display is not paired"), e);
        // A throw skips the assignment, so a payload held before init() would otherwise survive.
        m_payload.reset();
    }
}
