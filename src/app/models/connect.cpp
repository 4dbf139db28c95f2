/*
 * Converts the connect call's body and answer to and from JSON. ConnectResponse::fromJson() reads
 * the broker settings and the terminal configuration through their own fromJson() and keeps
 * attributes and tasks as raw JSON. ConnectData and Attribute are only written here, as they form
 * the request. Optional settings that are not set are left out on writing.
 */
#include "app/models/connect.h"

#include "support/libs/records/json_reader.h"

using namespace json_read;

TerminalConfigData TerminalConfigData::fromJson(const ordered_json& j) {
    requireObject(j, "TerminalConfigData");
    TerminalConfigData d;
    d.sessionTimeoutMinutes = integerOpt(j, "session_timeout_minutes");
    d.settingsPin = textOpt(j, "settings_pin");
    return d;
}

ordered_json TerminalConfigData::toJson() const {
    ordered_json j = ordered_json::object();
    // Tests whether a value is present, not what it is: a timeout of 0 is still written, and only
    // an unset one loses its key.
    if (sessionTimeoutMinutes) j["session_timeout_minutes"] = *sessionTimeoutMinutes;
    if (settingsPin) j["settings_pin"] = settingsPin->toStdString();
    return j;
}

// The inner "data" object may be missing; `data` then stays unset, which differs from a present
// object whose settings are both unset.
TerminalConfig TerminalConfig::fromJson(const ordered_json& j) {
    requireObject(j, "TerminalConfig");
    TerminalConfig c;
    if (const ordered_json* v = find(j, "data")) {
        c.data = nested("data", [&] { return TerminalConfigData::fromJson(*v); });
    }
    return c;
}

ordered_json TerminalConfig::toJson() const {
    ordered_json j = ordered_json::object();
    if (data) j["data"] = data->toJson();
    return j;
}

RabbitMQConfig RabbitMQConfig::fromJson(const ordered_json& j) {
    requireObject(j, "RabbitMQConfig");
    RabbitMQConfig c;
    c.user = textReq(j, "user");
    c.password = textReq(j, "password");
    c.vhost = textReq(j, "vhost");
    c.host = textReq(j, "host");
    c.port = textReq(j, "port");
    return c;
}

ordered_json RabbitMQConfig::toJson() const {
    ordered_json j = ordered_json::object();
    j["user"] = user.toStdString();
    j["password"] = password.toStdString();
    j["vhost"] = vhost.toStdString();
    j["host"] = host.toStdString();
    j["port"] = port.toStdString();
    return j;
}

namespace {
// The converter returns each item unchanged, so elements are not checked for shape here, and
// fields this program does not know survive a later toJson().
QList<ordered_json> rawList(const ordered_json& j, const char* key) {
    return listOf<ordered_json>(
        j, key, [](const ordered_json& item) { return item; }, true);
}
// Starting from array() makes an empty list come out as [] and not as null.
ordered_json rawListToJson(const QList<ordered_json>& list) {
    ordered_json a = ordered_json::array();
    for (const auto& item : list) a.push_back(item);
    return a;
}
}  // namespace

ConnectResponse ConnectResponse::fromJson(const ordered_json& j) {
    requireObject(j, "ConnectResponse");
    ConnectResponse r;
    r.id = textReq(j, "id");
    r.number = integerReq(j, "number");
    const ordered_json& rabbit = objectReq(j, "rabbit_mq_config");
    r.rabbitMqConfig = nested("rabbit_mq_config", [&] { return RabbitMQConfig::fromJson(rabbit); });
    // Only the outer "config" object is demanded here; TerminalConfig decides what may be missing
    // inside it.
    const ordered_json& config = objectReq(j, "config");
    r.config = nested("config", [&] { return TerminalConfig::fromJson(config); });
    r.attributes = rawList(j, "attributes");
    r.tasks = rawList(j, "tasks");
    return r;
}

ordered_json ConnectResponse::toJson() const {
    ordered_json j = ordered_json::object();
    j["id"] = id.toStdString();
    j["number"] = number;
    j["rabbit_mq_config"] = rabbitMqConfig.toJson();
    j["config"] = config.toJson();
    j["attributes"] = rawListToJson(attributes);
    j["tasks"] = rawListToJson(tasks);
    return j;
}

// A braced list of pairs that each start with a text becomes a JSON object, here with the two
// members "key" and "value".
ordered_json Attribute::toJson() const {
    return ordered_json{{"key", key.toStdString()}, {"value", value.toStdString()}};
}

ordered_json ConnectData::toJson() const {
    ordered_json j = ordered_json::object();
    j["attributes"] = listToJson(attributes);
    return j;
}
