/*
 * Converts a payload tree between JSON and nested structs. RootPayload::fromJson() reads the
 * seconds left and passes the "payload" object to PayloadData, which goes on to the connection and
 * the terminal info, and that in turn to terminal, group and restaurant. Nested objects all pass
 * through nestedReq(), so a failure at any depth ends the whole read with an exception. The
 * toJson() methods walk the same tree downwards.
 */
#include "app/models/payload.h"

#include "support/libs/records/json_reader.h"

using namespace json_read;

namespace {
// Fetches the object under `key` with objectReq() and lets T read it inside nested(). No
// default-built T is returned for a missing key, so callers need not check for one.
template <class T>
T nestedReq(const ordered_json& j, const char* key) {
    const ordered_json& v = objectReq(j, key);
    return nested(key, [&] { return T::fromJson(v); });
}
}  // namespace

Connection Connection::fromJson(const ordered_json& j) {
    requireObject(j, "Connection");
    Connection c;
    c.terminalId = textReq(j, "terminal_id");
    c.componentName = textReq(j, "component_name");
    return c;
}

// The braced pairs form a JSON object because each pair starts with a text; an entry of another
// shape would turn the whole result into an array.
ordered_json Connection::toJson() const {
    return ordered_json{{"terminal_id", terminalId.toStdString()},
                        {"component_name", componentName.toStdString()}};
}

IikoTerminal IikoTerminal::fromJson(const ordered_json& j) {
    requireObject(j, "IikoTerminal");
    IikoTerminal t;
    t.id = textReq(j, "id");
    t.name = textReq(j, "name");
    return t;
}

ordered_json IikoTerminal::toJson() const {
    return ordered_json{{"id", id.toStdString()}, {"name", name.toStdString()}};
}

// Uses the same two keys as IikoTerminal but is a type of its own, so the compiler keeps a group
// from being passed as a terminal.
IikoTerminalGroup IikoTerminalGroup::fromJson(const ordered_json& j) {
    requireObject(j, "IikoTerminalGroup");
    IikoTerminalGroup t;
    t.id = textReq(j, "id");
    t.name = textReq(j, "name");
    return t;
}

ordered_json IikoTerminalGroup::toJson() const {
    return ordered_json{{"id", id.toStdString()}, {"name", name.toStdString()}};
}

IikoRestaurant IikoRestaurant::fromJson(const ordered_json& j) {
    requireObject(j, "IikoRestaurant");
    IikoRestaurant r;
    r.name = textReq(j, "name");
    r.companyName = textReq(j, "company_name");
    r.address = textReq(j, "address");
    return r;
}

ordered_json IikoRestaurant::toJson() const {
    return ordered_json{{"name", name.toStdString()},
                        {"company_name", companyName.toStdString()},
                        {"address", address.toStdString()}};
}

TerminalInfo TerminalInfo::fromJson(const ordered_json& j) {
    requireObject(j, "TerminalInfo");
    TerminalInfo t;
    t.terminal = nestedReq<IikoTerminal>(j, "terminal");
    t.terminalGroup = nestedReq<IikoTerminalGroup>(j, "terminal_group");
    t.restaurant = nestedReq<IikoRestaurant>(j, "restaurant");
    return t;
}

// The keys come out in the order they are assigned, because ordered_json keeps insertion order.
ordered_json TerminalInfo::toJson() const {
    ordered_json j = ordered_json::object();
    j["terminal"] = terminal.toJson();
    j["terminal_group"] = terminalGroup.toJson();
    j["restaurant"] = restaurant.toJson();
    return j;
}

PayloadData PayloadData::fromJson(const ordered_json& j) {
    requireObject(j, "PayloadData");
    PayloadData p;
    p.connection = nestedReq<Connection>(j, "connection");
    p.terminalInfo = nestedReq<TerminalInfo>(j, "terminal_info");
    return p;
}

ordered_json PayloadData::toJson() const {
    ordered_json j = ordered_json::object();
    j["connection"] = connection.toJson();
    j["terminal_info"] = terminalInfo.toJson();
    return j;
}

// The countdown sits beside the "payload" object, not inside it, so PayloadData never sees it.
RootPayload RootPayload::fromJson(const ordered_json& j) {
    requireObject(j, "RootPayload");
    RootPayload r;
    r.secondsLeft = integerReq(j, "seconds_left");
    r.payload = nestedReq<PayloadData>(j, "payload");
    return r;
}

ordered_json RootPayload::toJson() const {
    ordered_json j = ordered_json::object();
    j["seconds_left"] = secondsLeft;
    j["payload"] = payload.toJson();
    return j;
}
