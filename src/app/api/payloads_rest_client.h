#pragma once

#include <memory>

#include <QCoro/QCoroTask>

#include "app/models/payload.h"
#include "support/libs/rest/http_client.h"

// The payloads service: a pairing code into the start payload.
class PayloadsRestClient {
public:
    explicit PayloadsRestClient(QString baseUrl);

    QCoro::Task<RootPayload> getPayload(QString code);
    HttpClient& client() { return *m_client; }

private:
    std::shared_ptr<HttpClient> m_client;
};
