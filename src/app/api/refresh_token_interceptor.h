#pragma once

#include <memory>

#include "app/api/failed_request_interceptor.h"
#include "support/libs/rest/http_client.h"

// On a 401 logs in again once and repeats the call through a second client that has no
// renewal of its own. Queued: concurrent 401s share one login.
class RefreshTokenInterceptor : public QueuedInterceptor {
public:
    explicit RefreshTokenInterceptor(std::shared_ptr<HttpClient> repeatClient);

    // Set on a 401 whose renewal failed: whether the login server refused the account
    // (the token is worth nothing) or could not be asked (keep everything, try later).
    static inline const QString tokenRenewalExtra = QStringLiteral("tokenRenewal");
    static inline const QString renewalRefused = QStringLiteral("refused");
    static inline const QString renewalFailed = QStringLiteral("failed");
    static bool isLoginRefusal(const HttpResponse& answer);

protected:
    QCoro::Task<HttpResponse> onErrorQueued(HttpClientError error) override;

private:
    QCoro::Task<HttpResponse> repeat(RequestOptions options);

    std::shared_ptr<HttpClient> m_repeatClient;
    FailedRequestInterceptor m_reporter{MaxBodySize::never, MaxBodySize::always};
};
