#include "app/api/payloads_rest_client.h"

#include <QUrl>

#include "app/api/refresh_token_interceptor.h"
#include "app/api/rest_answer.h"
#include "app/api/rest_client_auth.h"
#include "support/libs/reporting/error_reporting_client.h"
#include "support/libs/rest/http_client_builder.h"

PayloadsRestClient::PayloadsRestClient(QString baseUrl) {
    // Order: token renewal, request configuration, compact log, error-reporting integration.
    m_client = HttpClientBuilder::instanceClient(
        [baseUrl](HttpClient& c) {
            auto repeat = instanceRepeatClient(baseUrl);
            auto& chain = c.interceptors();
            chain.insert(chain.begin(), std::make_shared<RefreshTokenInterceptor>(repeat));
            chain.push_back(std::make_shared<ErrorReportingHttpIntegration>());
        },
        configureAuthorizedRequest, 2);
    m_client->baseUrl = std::move(baseUrl);
}

QCoro::Task<RootPayload> PayloadsRestClient::getPayload(QString code) {
    // The code is typed by a technician: it stays one path segment whatever it holds.
    const HttpResponse r = co_await m_client->request(
        QStringLiteral("GET"),
        QStringLiteral("/api/v1/payload/") + QString::fromLatin1(QUrl::toPercentEncoding(code)));
    co_return RootPayload::fromJson(requireJsonObject(r, QStringLiteral("RootPayload")));
}
