/*
 * Holds the request setup shared by the REST clients: adding the bearer token and building the
 * client used for repeats.
 */
#include "app/api/rest_client_auth.h"

#include "app/services/service_auth.h"
#include "support/app/service_registry.h"
#include "support/libs/reporting/error_reporting_client.h"
#include "support/libs/rest/compact_log_interceptor.h"
#include "support/libs/rest/http_client_builder.h"

void configureAuthorizedRequest(RequestOptions& options) {
    // The key's presence alone decides; its value is not read.
    if (options.extras.contains(QStringLiteral("not_auth"))) return;
    // Fetched on each call, so a renewed token is picked up. Without sign-in data the request goes
    // out with no header.
    const auto& auth = sl<ServiceAuth>()->authData();
    if (auth)
        options.setHeader(QStringLiteral("Authorization"),
                          QStringLiteral("Bearer ") + auth->accessToken);
}

std::shared_ptr<HttpClient> instanceRepeatClient(const QString& baseUrl) {
    auto repeat = HttpClientBuilder::instanceClient(
        [](HttpClient& c) {
            c.interceptors().push_back(std::make_shared<CompactLogInterceptor>());
            c.interceptors().push_back(std::make_shared<ErrorReportingHttpIntegration>());
        },
        configureAuthorizedRequest, 1);
    repeat->baseUrl = baseUrl;
    return repeat;
}
