#pragma once

#include "support/libs/rest/http_client.h"

// One line per request, answer and failure, with credentials masked; also slows chosen
// answers down when the technician's switch asks for it.
class CompactLogInterceptor : public Interceptor {
public:
    // Set by the debug switches; "" and 0 mean off.
    static inline QString slowRequestsUrl;
    static inline int slowRequestsMs = 0;

    QCoro::Task<void> onRequest(RequestOptions& options) override;
    QCoro::Task<void> onResponse(HttpResponse& response) override;
    QCoro::Task<HttpResponse> onError(HttpClientError error) override;

    // "name: v1, v2; name: v" for answer headers.
    static QString responseHeadersText(const HeaderList& headers);
    // The answer body as the log writes it: JSON for objects and lists of objects, masked.
    static QString responseBodyText(const HttpResponse& response);
};
