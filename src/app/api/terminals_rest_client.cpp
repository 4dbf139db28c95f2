/*
 * Sends terminal calls over HTTP as coroutines. The constructor builds one HttpClient with its
 * interceptors and base URL, and both send methods use it. Each call builds an escaped path, sends
 * its data as JSON, waits for the answer and requires a JSON object before parsing it.
 */
#include "app/api/terminals_rest_client.h"

#include <QUrl>

#include "app/api/refresh_token_interceptor.h"
#include "app/api/rest_answer.h"
#include "app/api/rest_client_auth.h"
#include "support/libs/reporting/error_reporting_client.h"
#include "support/libs/rest/compact_log_interceptor.h"
#include "support/libs/rest/http_client_builder.h"

namespace {
// Path pieces come from pairing data and typed codes: never let them reshape the path.
QString segment(const QString& piece) {
    // A slash inside a piece is escaped too, so "a/b" becomes "a%2Fb" and stays one segment. The
    // encoded result is plain ASCII, which makes the Latin-1 conversion lossless.
    return QString::fromLatin1(QUrl::toPercentEncoding(piece));
}
}  // namespace

TerminalsRestClient::TerminalsRestClient(QString baseUrl) {
    // Order: request configuration, compact log, token renewal, error-reporting integration.
    m_client = HttpClientBuilder::instanceClient(
        [baseUrl](HttpClient& c) {
            // The renewal interceptor gets a separate client without that interceptor, so a
            // repeated request cannot start another renewal.
            auto repeat = instanceRepeatClient(baseUrl);
            c.interceptors().push_back(std::make_shared<CompactLogInterceptor>());
            c.interceptors().push_back(std::make_shared<RefreshTokenInterceptor>(repeat));
            c.interceptors().push_back(std::make_shared<ErrorReportingHttpIntegration>());
        },
        configureAuthorizedRequest, 1);
    // The lambda captured its own copy, so the parameter can be moved from here.
    m_client->baseUrl = std::move(baseUrl);
}

QCoro::Task<ConnectResponse> TerminalsRestClient::sendConnect(QString component, ConnectData data,
                                                              QString terminalId) {
    const HttpResponse r = co_await m_client->request(
        QStringLiteral("PUT"),
        QStringLiteral("/api/v1/terminals/") + segment(terminalId) +
            QStringLiteral("/components/") + segment(component) + QStringLiteral("/connect"),
        {}, RequestBody::fromJson(data.toJson()), {}, QStringLiteral("application/json"));
    // A successful answer without a JSON object throws AnswerFormatError, which reaches whoever
    // awaits the task.
    co_return ConnectResponse::fromJson(requireJsonObject(r, QStringLiteral("ConnectResponse")));
}

QCoro::Task<TaskResponse> TerminalsRestClient::sendTask(QString component, TaskData data,
                                                        std::optional<bool> sync,
                                                        QString terminalId) {
    QList<QPair<QString, QString>> query;
    // An unset sync leaves the parameter out altogether, which differs from sending "false".
    if (sync)
        query.append(
            {QStringLiteral("sync"), *sync ? QStringLiteral("true") : QStringLiteral("false")});
    const HttpResponse r = co_await m_client->request(
        QStringLiteral("POST"),
        QStringLiteral("/api/v1/terminals/") + segment(terminalId) +
            QStringLiteral("/components/") + segment(component) + QStringLiteral("/tasks"),
        query, RequestBody::fromJson(data.toJson()), {}, QStringLiteral("application/json"));
    co_return TaskResponse::fromJson(requireJsonObject(r, QStringLiteral("TaskResponse")));
}
