/*
 * Logs in with a user name and password by posting a form to a realm's token endpoint, and reads
 * the JSON answer into AuthData. The constructor prepares the HTTP client with error reporting and
 * the base address; getToken then supplies only the path and the form.
 */
#include "app/api/auth_rest_client.h"

#include "app/api/rest_answer.h"
#include "support/libs/reporting/error_reporting_client.h"
#include "support/libs/rest/http_client_builder.h"

AuthRestClient::AuthRestClient(QString baseUrl, QString clientId)
    : m_clientId(std::move(clientId)) {
    m_client = HttpClientBuilder::instanceClient(
        [](HttpClient& c) {
            c.interceptors().push_back(std::make_shared<ErrorReportingHttpIntegration>());
        },
        nullptr, 2);
    m_client->baseUrl = std::move(baseUrl);
}

// The strings are taken by value so that the coroutine owns them while it is suspended. The realm
// is percent-encoded to stay one path segment: "a/b" becomes "a%2Fb".
QCoro::Task<AuthData> AuthRestClient::getToken(QString password, QString realm, QString username) {
    // Built outside the co_await expression: g++ 12 mishandles temporaries there.
    const QString path = QStringLiteral("/realms/") +
                         QString::fromLatin1(QUrl::toPercentEncoding(realm)) +
                         QStringLiteral("/protocol/openid-connect/token");
    QList<QPair<QString, QString>> form;
    form.append({QStringLiteral("grant_type"), QStringLiteral("password")});
    form.append({QStringLiteral("client_id"), m_clientId});
    form.append({QStringLiteral("username"), username});
    form.append({QStringLiteral("password"), password});
    // The form is moved into the body and must not be read after this line.
    RequestBody body = RequestBody::fromForm(std::move(form));
    const QString method = QStringLiteral("POST");
    const QString type = QStringLiteral("application/x-www-form-urlencoded");
    const HttpResponse r = co_await m_client->request(method, path, {}, std::move(body), {}, type);
    co_return AuthData::fromJson(requireJsonObject(r, QStringLiteral("AuthData")));
}
