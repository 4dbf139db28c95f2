#pragma once

#include "support/libs/reporting/error_reporting_client.h"
#include "support/libs/rest/http_client.h"

// How much of a body goes into a failure report.
enum class MaxBodySize { never, small, medium, always };

// Reports failed calls to the error-reporting service, with the request and the answer
// (bodies within their limits, credentials masked) and tags for searching.
class FailedRequestInterceptor : public Interceptor {
public:
    static constexpr int smallLimit = 4000;
    static constexpr int mediumLimit = 10000;
    static inline const QString mechanismType = QStringLiteral("HttpClientFailedRequest");

    FailedRequestInterceptor(MaxBodySize maxRequestBodySize, MaxBodySize maxResponseBodySize)
        : m_maxRequestBodySize(maxRequestBodySize), m_maxResponseBodySize(maxResponseBodySize) {}

    QCoro::Task<HttpResponse> onError(HttpClientError error) override;
    void report(const HttpClientError& error) const;
    ReportEvent buildEvent(const HttpClientError& error) const;

    static bool fits(MaxBodySize limit, qsizetype size);

private:
    MaxBodySize m_maxRequestBodySize;
    MaxBodySize m_maxResponseBodySize;
};
