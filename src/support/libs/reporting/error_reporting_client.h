#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "support/libs/records/json_serializable_model.h"
#include "support/libs/rest/http_client.h"
#include "support/libs/rest/request_exception.h"

struct ErrorReportingOptions {
    QString dsn;
    bool debug = false;
    double sampleRate = 1.0;
    double tracesSampleRate = 1.0;
};

// The parts of a DSN: scheme://public_key@host[:port][/path]/project.
struct ReportingDsn {
    QString scheme;
    QString publicKey;
    QString host;
    int port = -1;
    QString path;
    QString projectId;

    static std::optional<ReportingDsn> parse(const QString& dsn);
    QString envelopeUrl() const;
    QString authHeader(const QString& clientName) const;
};

// One event as the caller describes it; the client adds ids, time, release and breadcrumbs.
struct ReportEvent {
    QString exceptionType;
    QString exceptionValue;
    QString mechanismType = QStringLiteral("generic");
    QString mechanismDescription;
    bool handled = true;
    QString stackTrace;
    std::optional<ordered_json> request;   // url, query_string, headers, method, data
    std::optional<ordered_json> response;  // status_code, body_size, data
    QString transaction;
    QList<QPair<QString, QString>> tags;
    QString level = QStringLiteral("error");
};

// Sends captured errors to the error-reporting service over its public envelope protocol.
// Capturing never waits: events queue (bounded) and go out one at a time in the background;
// when the service cannot be reached they are dropped and counted instead of piling up.
class ErrorReportingClient : public std::enable_shared_from_this<ErrorReportingClient> {
public:
    static constexpr int maxQueue = 30;
    static constexpr int maxBreadcrumbs = 50;
    static constexpr Millis retryPause{60000};
    static inline const QString clientName = QStringLiteral("guest-screen/0.1.0");

    ErrorReportingClient();

    // Reads the DSN and the rates, then runs the application runner (which starts the UI).
    QCoro::Task<void> init(ErrorReportingOptions options,
                           std::function<void()> appRunner = nullptr);
    bool isEnabled() const { return m_dsn.has_value(); }

    void captureException(const ErrorValue& error, const QString& stackTrace = {});
    void captureEvent(const ReportEvent& event);
    void addBreadcrumb(ordered_json crumb);

    int sentCount() const { return m_sent; }
    int droppedCount() const { return m_dropped; }
    int pendingCount() const { return static_cast<int>(m_queue.size()); }
    const ErrorReportingOptions& options() const { return m_options; }

    // The event as it will be sent: credentials scrubbed everywhere.
    ordered_json buildEvent(const ReportEvent& event) const;
    static ordered_json scrub(ordered_json value);

private:
    void enqueue(ordered_json event);
    QCoro::Task<void> pump();

    ErrorReportingOptions m_options;
    std::optional<ReportingDsn> m_dsn;
    std::unique_ptr<HttpClient> m_http;
    std::deque<ordered_json> m_queue;
    std::deque<ordered_json> m_breadcrumbs;
    bool m_pumping = false;
    bool m_unreachableLogged = false;
    QDateTime m_pausedUntil;
    int m_sent = 0;
    int m_dropped = 0;
};

// The client's HTTP integration: every exchange of a REST client leaves a breadcrumb.
class ErrorReportingHttpIntegration : public Interceptor {
public:
    QCoro::Task<void> onResponse(HttpResponse& response) override;
    QCoro::Task<HttpResponse> onError(HttpClientError error) override;
};
