/*
 * Puts together an HttpClient with one time-out for all three phases and a chain that begins with
 * the caller's request configuration, so a log interceptor after it sees the options already
 * configured.
 */
#include "support/libs/rest/http_client_builder.h"

#include "support/libs/rest/compact_log_interceptor.h"

QCoro::Task<void> RequestConfigureInterceptor::onRequest(RequestOptions& options) {
    if (m_configure) m_configure(options);
    co_return;
}

std::shared_ptr<HttpClient> HttpClientBuilder::instanceClient(
    ConfigureClient configureClient, RequestConfigureInterceptor::Configure configureRequest,
    int logType) {
    auto client = std::make_shared<HttpClient>();
    client->connectTimeout = timeout;
    client->receiveTimeout = timeout;
    client->sendTimeout = timeout;
    client->interceptors().push_back(
        std::make_shared<RequestConfigureInterceptor>(std::move(configureRequest)));
    // Type 3 (the client's own detailed log) is not provided: nothing asks for it.
    if (logType == 2) client->interceptors().push_back(std::make_shared<CompactLogInterceptor>());
    // Runs last, so it can override the time-outs and change the chain built above.
    if (configureClient) configureClient(*client);
    return client;
}
