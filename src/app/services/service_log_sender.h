#pragma once

#include <QDateTime>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "support/libs/logger/logger.h"
#include "support/libs/records/json_serializable_model.h"
#include "support/libs/rest/http_client.h"
#include "support/utils/scheduler.h"

struct AppContext;

// Collects every log record in a bounded buffer and pushes it every five minutes to the Loki
// log server, labelled with the display's identity and the order on screen.
class ServiceLogSender : public std::enable_shared_from_this<ServiceLogSender> {
public:
    // addLog trims to 1000 before appending, so the buffer holds at most 1001 records.
    static constexpr int maxBufferedBeforeAdd = 1000;
    static constexpr int maxBufferSize = maxBufferedBeforeAdd + 1;
    static constexpr Millis sendPeriod{300 * 1000};
    static constexpr qint64 maxAgeSeconds = 86400;
    // One record is cut here, with a marker: a whole broker message must not make a push.
    static constexpr qsizetype maxRecordChars = 16 * 1024;
    // A push is split into bodies of at most this many bytes, below common server limits.
    static constexpr qsizetype maxBodyBytes = 1024 * 1024;
    static inline const QString pushPath = QStringLiteral("/loki/api/v1/push/mobile");
    static inline const QString orgId = QStringLiteral("guest-screen");

    struct Settings {
        QString baseUrl;
        QString username;
        QString password;
    };

    struct Entry {
        quint64 id = 0;  // identity: a push removes exactly the entries it sent
        LogLevel level = LogLevel::info;
        QString message;
        std::optional<QString> error;
        QDateTime time;
    };

    // What the last push attempt came to, for technicians.
    struct PushResult {
        QDateTime at;
        bool success = false;
        int statusCode = 0;  // 0: no answer (no connection, time-out)
        int sent = 0;
        QString text;
    };

    // One request of a push: its body and the records it carries (the drop report has id 0).
    struct Part {
        QByteArray body;
        std::vector<quint64> ids;
    };

    // Answers with whatever status the server gave; throws only when there was no answer.
    using Transport = std::function<QCoro::Task<HttpResponse>(RequestOptions)>;

    ServiceLogSender(std::shared_ptr<Scheduler> scheduler, Settings settings,
                     Transport transport = nullptr);
    ~ServiceLogSender();
    ServiceLogSender(const ServiceLogSender&) = delete;
    ServiceLogSender& operator=(const ServiceLogSender&) = delete;

    // From the deployment settings ("log_server/*").
    static std::shared_ptr<ServiceLogSender> fromConfig();

    void addLog(const LogRecord& record);
    // A record the logger formed, masked by the logger's one mask already.
    void addLogged(const LogRecord& record);
    void init();
    void updateTimer();
    QCoro::Task<void> sendLogs();

    ordered_json getStreamLabels() const;
    HeaderList getHeaders() const;
    // The bodies of one push, each at most maxBodyBytes (an empty batch gives one empty
    // stream). Touches no member: it runs on a worker thread.
    static std::vector<Part> buildParts(const std::vector<Entry>& batch, const ordered_json& labels,
                                        const Settings& settings);
    // `text` cut to maxRecordChars with a marker that says how long it was.
    static QString cutRecord(const QString& text);
    static QString refusedReportText(qint64 count, int status);

    // Where the labels come from; the registry's services unless a test says otherwise.
    std::function<QString()> guestIdProvider;
    std::function<std::shared_ptr<const AppContext>()> contextProvider;
    // One fleet health line added to every push (not kept in the buffer); unset: none.
    std::function<QString()> healthLine;

    const std::deque<Entry>& buffer() const { return m_buffer; }
    bool isTimerActive() const { return m_sendTimer.isActive(); }
    bool isSending() const { return m_sending; }
    // Records pushed out of the full buffer and not yet reported to the server.
    qint64 droppedUnreported() const { return m_droppedUnreported; }
    qint64 droppedTotal() const { return m_droppedTotal; }
    const std::optional<PushResult>& lastResult() const { return m_lastResult; }
    static QString droppedReportText(qint64 count);

private:
    void onSuccessLogSend(const std::vector<quint64>& ids, qint64 droppedReported);
    void onErrorLogSend(const QString& failure);
    // A batch the server will never take (a 4xx of its own): dropped and counted, not retried.
    void onRefusedLogSend(const std::vector<quint64>& ids, int status, const QString& failure);
    static bool isRefusal(int status, const QString& failure);
    void _removeOldLogs();
    void _removeLogsOlderThanAcceptableTime(const QString& text);
    std::optional<QDateTime> _parseOldestAcceptableTimestamp(const QString& text);
    // The log server's own credentials never reach a line, whatever quoted them.
    QString scrubOwnCredentials(QString text) const { return scrub(m_settings, std::move(text)); }
    static QString scrub(const Settings& settings, QString text);
    QString basicToken() const { return basicToken(m_settings); }
    static QString basicToken(const Settings& settings);

    std::shared_ptr<Scheduler> m_scheduler;
    Settings m_settings;
    Transport m_transport;
    std::unique_ptr<HttpClient> m_http;
    std::deque<Entry> m_buffer;
    quint64 m_nextId = 1;
    TimerHandle m_sendTimer;
    bool m_sending = false;
    quint64 m_inFlightLastId = 0;  // newest record of the batch on the wire
    qint64 m_droppedInFlight = 0;
    bool m_notConfiguredLogged = false;
    qint64 m_droppedUnreported = 0;
    qint64 m_droppedTotal = 0;
    std::optional<PushResult> m_lastResult;
};

// The logger output that feeds the log sender. Holds it weakly: records logged while the
// registry is torn down go nowhere instead of keeping the service alive.
class LogSenderOutput : public LogOutput {
public:
    explicit LogSenderOutput(std::weak_ptr<ServiceLogSender> sender)
        : m_sender(std::move(sender)) {}
    void output(const LogRecord& record) override;

private:
    std::weak_ptr<ServiceLogSender> m_sender;
};
