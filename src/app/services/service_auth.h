#pragma once

#include <QString>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/models/auth_data.h"

// Holds the service account's token: in memory, and in the credential store between runs.
class ServiceAuth {
public:
    static inline const QString keyStorageAuthData =
        QStringLiteral("ServiceAuth.keyStorageAuthData");

    void init();
    void setAuthData(const std::optional<AuthData>& data);
    void clear() { setAuthData(std::nullopt); }
    // Forgets the token and the pairing payload: the technician's reset, never an error path.
    void clearApp();
    bool isContainsToken() const;
    const std::optional<AuthData>& authData() const { return m_authData; }

    // Logs in with the service account (a password grant) and keeps the answer.
    QCoro::Task<AuthData> getNewToken(bool withProgress);

    // Also called by clearApp, after the payload is gone (tests, later additions).
    std::function<void()> clearAppHook;

    // The record's JSON text with both tokens masked, as logs show it.
    static QString maskedText(const AuthData& data);

private:
    std::optional<AuthData> m_authData;
};
