/*
 * Writes the body of the task call and reads its answer. TaskData embeds the JSON of its
 * TaskPayload and goes one way only, while TaskResponse converts in both directions and keeps its
 * optional parts as raw JSON.
 */
#include "app/models/tasks.h"

#include "support/libs/records/json_reader.h"

using namespace json_read;

ordered_json TaskPayload::toJson() const {
    ordered_json j = ordered_json::object();
    j["terminal_id"] = terminalId.toStdString();
    j["device_name"] = deviceName.toStdString();
    j["component_key"] = componentKey.toStdString();
    return j;
}

ordered_json TaskData::toJson() const {
    ordered_json j = ordered_json::object();
    j["method"] = method.toStdString();
    j["relative_expiration"] = relativeExpiration;
    j["payload"] = payload.toJson();
    return j;
}

TaskResponse TaskResponse::fromJson(const ordered_json& j) {
    requireObject(j, "TaskResponse");
    TaskResponse r;
    r.id = textReq(j, "id");
    r.terminalId = textReq(j, "terminal_id");
    r.componentKey = textReq(j, "component_key");
    r.relativeExpiration = integerReq(j, "relative_expiration");
    r.method = textReq(j, "method");
    // A missing payload leaves the optional empty; one of another type, such as a string, is
    // refused before it can be stored.
    if (const ordered_json* p = find(j, "payload")) {
        if (!p->is_object()) wrongType("payload", "an object", *p);
        r.payload = *p;
    }
    r.status = integerReq(j, "status");
    // Taken as it is, with no type check, so code that uses result must test its type first.
    if (const ordered_json* res = find(j, "result")) r.result = *res;
    // Both times stay plain text and are not parsed, so their format is not checked and toJson
    // writes them back unchanged.
    r.updatedAt = textReq(j, "updated_at");
    r.createdAt = textReq(j, "created_at");
    return r;
}

ordered_json TaskResponse::toJson() const {
    ordered_json j = ordered_json::object();
    j["id"] = id.toStdString();
    j["terminal_id"] = terminalId.toStdString();
    j["component_key"] = componentKey.toStdString();
    j["relative_expiration"] = relativeExpiration;
    j["method"] = method.toStdString();
    if (payload) j["payload"] = *payload;
    j["status"] = status;
    if (result) j["result"] = *result;
    j["updated_at"] = updatedAt.toStdString();
    j["created_at"] = createdAt.toStdString();
    return j;
}
