/*
 * Declares the coroutine client for terminal calls, whose methods share one HttpClient made in the
 * constructor.
 */
#pragma once

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/models/connect.h"
#include "app/models/tasks.h"
#include "support/libs/rest/http_client.h"

// The terminals service: connect, and tasks for the POS plug-in.
class TerminalsRestClient {
public:
    explicit TerminalsRestClient(QString baseUrl);

    // Arguments are taken by value because the coroutine can outlive the caller's temporaries
    // while it is suspended.
    QCoro::Task<ConnectResponse> sendConnect(QString component, ConnectData data,
                                             QString terminalId);
    QCoro::Task<TaskResponse> sendTask(QString component, TaskData data, std::optional<bool> sync,
                                       QString terminalId);
    // The reference stays usable as long as the client behind m_client does.
    HttpClient& client() { return *m_client; }

private:
    std::shared_ptr<HttpClient> m_client;
};
