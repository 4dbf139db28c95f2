/*
 * Converts a token answer between JSON and AuthData, with fromJson() and toJson() using the same
 * eight keys, so a key renamed in one must be renamed in the other.
 */
#include "app/models/auth_data.h"

#include "support/libs/records/json_reader.h"

using namespace json_read;

AuthData AuthData::fromJson(const ordered_json& j) {
    requireObject(j, "AuthData");
    AuthData a;
    a.accessToken = textReq(j, "access_token");
    a.expiresIn = integerReq(j, "expires_in");
    a.refreshExpiresIn = integerReq(j, "refresh_expires_in");
    a.refreshToken = textReq(j, "refresh_token");
    a.tokenType = textReq(j, "token_type");
    // This key is spelled with hyphens, unlike the underscored ones around it, and has to match
    // exactly in both directions.
    a.notBeforePolicy = integerReq(j, "not-before-policy");
    a.sessionState = textReq(j, "session_state");
    a.scope = textReq(j, "scope");
    return a;
}

ordered_json AuthData::toJson() const {
    ordered_json j = ordered_json::object();
    j["access_token"] = accessToken.toStdString();
    j["expires_in"] = expiresIn;
    j["refresh_expires_in"] = refreshExpiresIn;
    j["refresh_token"] = refreshToken.toStdString();
    j["token_type"] = tokenType.toStdString();
    j["not-before-policy"] = notBeforePolicy;
    j["session_state"] = sessionState.toStdString();
    j["scope"] = scope.toStdString();
    return j;
}
