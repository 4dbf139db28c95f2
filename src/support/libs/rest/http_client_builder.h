#pragma once

#include <functional>
#include <memory>

#include "support/libs/rest/http_client.h"

// Calls the owner's request configuration before every request.
class RequestConfigureInterceptor : public Interceptor {
public:
    using Configure = std::function<void(RequestOptions&)>;
    explicit RequestConfigureInterceptor(Configure configure) : m_configure(std::move(configure)) {}
    QCoro::Task<void> onRequest(RequestOptions& options) override;

private:
    Configure m_configure;
};

// Builds the HTTP clients of the REST clients: 30 s time-outs and the interceptor chain.
class HttpClientBuilder {
public:
    static constexpr Millis timeout{30000};
    using ConfigureClient = std::function<void(HttpClient&)>;

    // logType 2 adds a CompactLogInterceptor; any other value adds no log interceptor.
    static std::shared_ptr<HttpClient> instanceClient(
        ConfigureClient configureClient, RequestConfigureInterceptor::Configure configureRequest,
        int logType = 2);
};
