#pragma once

#include <memory>

#include "app/api/failed_request_interceptor.h"
#include "support/libs/rest/http_client.h"

// On a 401 logs in again once and repeats the call through a second client that has no
// renewal of its own. Queued: concurrent 401s share one login.
class RefreshTokenInterceptor : public QueuedInterceptor {
public:
    explicit RefreshTokenInterceptor(std::shared_ptr<HttpClient> repeatClient);

protected:
    QCoro::Task<HttpResponse> onErrorQueued(HttpClientError error) override;

private:
    QCoro::Task<HttpResponse> repeat(RequestOptions options);

    std::shared_ptr<HttpClient> m_repeatClient;
    FailedRequestInterceptor m_reporter{MaxBodySize::never, MaxBodySize::always};
};
