/*
 * A plain value for one token answer, built by fromJson() and written back by toJson(); its
 * integer fields start at zero.
 */
#pragma once

#include <QString>

#include "support/libs/records/json_serializable_model.h"

// The token answer of the OpenID Connect server.
struct AuthData {
    QString accessToken;
    qint64 expiresIn = 0;
    qint64 refreshExpiresIn = 0;
    QString refreshToken;
    QString tokenType;
    qint64 notBeforePolicy = 0;
    QString sessionState;
    QString scope;

    static AuthData fromJson(const ordered_json& j);
    ordered_json toJson() const;
};
