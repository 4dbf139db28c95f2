/*
 * Declares a login client that keeps one HttpClient for all its token calls.
 */
#pragma once

#include <memory>

#include <QCoro/QCoroTask>

#include "app/models/auth_data.h"
#include "support/libs/rest/http_client.h"

// The OpenID Connect token call (password grant).
class AuthRestClient {
public:
    AuthRestClient(QString baseUrl, QString clientId);

    QCoro::Task<AuthData> getToken(QString password, QString realm, QString username);
    // The reference is good only while m_client holds the client.
    HttpClient& client() { return *m_client; }

private:
    QString m_clientId;
    std::shared_ptr<HttpClient> m_client;
};
