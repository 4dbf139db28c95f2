/*
 * Converts broker messages between JSON and typed records. RabbitMessage::fromJson reads the
 * envelope's method first, and that text decides whether data becomes an UpdateConfigData, a
 * CreateTaskData or stays raw JSON; toJson goes by the stored variant alternative instead. The two
 * date helpers serve the optional created_at of a task.
 */
#include "app/models/rabbit.h"

#include "support/libs/records/json_reader.h"

using namespace json_read;

// For example, "2024-05-01T12:00:00+03:00" comes back as 09:00 UTC, while the same text without
// "+03:00" stays 12:00 local time.
std::optional<QDateTime> parseIsoDateTime(const QString& text) {
    QDateTime d = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!d.isValid()) return std::nullopt;
    // An explicit offset names an instant; keep it as UTC so comparisons and texts agree.
    if (d.timeSpec() == Qt::OffsetFromUTC || d.timeSpec() == Qt::UTC) d = d.toUTC();
    return d;
}

// The original offset is not restored: a time read as 12:00+03:00 is written as 09:00 with a "Z".
QString toIsoDateTime(const QDateTime& value) {
    return value.toString(Qt::ISODateWithMs);
}

CreateTaskData CreateTaskData::fromJson(const ordered_json& j) {
    requireObject(j, "CreateTaskData");
    CreateTaskData t;
    t.id = text(j, "id");
    t.terminalId = text(j, "terminal_id");
    t.componentKey = text(j, "component_key");
    t.relativeExpiration = integer(j, "relative_expiration");
    // The task's own method, separate from the envelope's: a message can carry "create_task"
    // outside and "gs_update_context" here.
    t.method = text(j, "method");
    const ordered_json& payload = objectReq(j, "payload");
    t.payload = nested("payload", [&] { return AppContext::fromJson(payload); });
    // A missing created_at leaves createdAt unset, but one that is present and unparsable fails
    // the whole task.
    if (auto created = textOpt(j, "created_at")) {
        t.createdAt = parseIsoDateTime(*created);
        if (!t.createdAt) fail("created_at", QStringLiteral("is not an ISO 8601 date-time"));
    }
    return t;
}

ordered_json CreateTaskData::toJson() const {
    ordered_json j = ordered_json::object();
    j["id"] = id.toStdString();
    j["terminal_id"] = terminalId.toStdString();
    j["component_key"] = componentKey.toStdString();
    j["relative_expiration"] = relativeExpiration;
    j["method"] = method.toStdString();
    j["payload"] = payload.toJson();
    // Left out when unset, so a task read without created_at is written without it too.
    if (createdAt) j["created_at"] = toIsoDateTime(*createdAt).toStdString();
    return j;
}

UpdateConfigData UpdateConfigData::fromJson(const ordered_json& j) {
    requireObject(j, "UpdateConfigData");
    UpdateConfigData u;
    u.terminalId = textReq(j, "terminal_id");
    u.key = textReq(j, "key");
    const ordered_json& data = objectReq(j, "data");
    u.data = nested("data", [&] { return TerminalConfigData::fromJson(data); });
    return u;
}

ordered_json UpdateConfigData::toJson() const {
    ordered_json j = ordered_json::object();
    j["terminal_id"] = terminalId.toStdString();
    j["key"] = key.toStdString();
    j["data"] = data.toJson();
    return j;
}

RabbitMessage RabbitMessage::fromJson(const ordered_json& j) {
    requireObject(j, "RabbitMessage");
    RabbitMessage m;
    m.method = textReq(j, "method");
    const ordered_json& data = objectReq(j, "data");
    // Exact, case-sensitive: anything else is held as it came.
    if (m.method == u"update_config") {
        // updateConfigData() and createTaskData() look at the variant, isConfigUpdate() at the
        // method text, so the two must be set together as here.
        m.data = nested("data", [&] { return UpdateConfigData::fromJson(data); });
    } else if (m.method == u"create_task") {
        m.data = nested("data", [&] { return CreateTaskData::fromJson(data); });
    } else {
        // A copy, so the message does not depend on the caller's document.
        m.data = data;
    }
    return m;
}

ordered_json RabbitMessage::toJson() const {
    ordered_json j = ordered_json::object();
    j["method"] = method.toStdString();
    j["data"] = std::visit(
        [](const auto& d) -> ordered_json {
            // Raw JSON has no toJson of its own, so this must be a compile-time branch for the
            // visitor to build for every alternative.
            if constexpr (std::is_same_v<std::decay_t<decltype(d)>, ordered_json>) {
                return d;
            } else {
                return d.toJson();
            }
        },
        data);
    return j;
}
