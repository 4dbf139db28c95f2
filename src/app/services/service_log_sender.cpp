/*
 * Buffers log records and pushes them to the log server in batches over HTTP. Records enter
 * through addLog or addLogged, and a one-shot timer, first armed by init, starts sendLogs, which
 * copies the buffer, has buildParts serialise it on a worker and posts the parts in turn. Records
 * stay in m_buffer until their part is accepted or refused, and are matched by id because the
 * buffer goes on changing during a push. The ends of a push arm the timer again. Drop counters
 * carry losses over to a report line in a later batch.
 */
#include "app/services/service_log_sender.h"

#include "app/services/fleet_health.h"

#include <QCoro/QCoroFuture>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <string>
#include <unordered_set>

#include "app/models/app_context.h"
#include "app/services/service_app_context.h"
#include "app/services/service_terminals.h"
#include "configs/config.h"
#include "support/app/service_registry.h"
#include "support/libs/rest/credential_mask.h"
#include "support/utils/run_detached.h"

namespace {
// Any answer is an answer here: the sender reads the status itself.
QCoro::Task<HttpResponse> fetchAnswer(HttpClient* http, RequestOptions options) {
    // HttpClient reports some answers by throwing an error that holds the response. Unwrapping it
    // lets sendLogs judge the status; an error without a response goes on to the caller as a
    // transport failure.
    std::optional<HttpResponse> answer;
    try {
        answer = co_await http->fetch(std::move(options));
    } catch (const HttpClientError& e) {
        if (!e.response) throw;
        answer = *e.response;
    }
    co_return std::move(*answer);
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

// The push format wants nanoseconds, the clock gives milliseconds: 1700000000000 becomes
// 1700000000000000000, which still fits in 64 bits.
qint64 nanosSinceEpoch(const QDateTime& t) {
    return t.toMSecsSinceEpoch() * 1000 * 1000;
}
}  // namespace

ServiceLogSender::ServiceLogSender(std::shared_ptr<Scheduler> scheduler, Settings settings,
                                   Transport transport)
    : m_scheduler(std::move(scheduler)),
      m_settings(std::move(settings)),
      m_transport(std::move(transport)) {
    if (!m_transport) {
        m_http = std::make_unique<HttpClient>();
        // The raw pointer stays valid because the client is a member of the same sender, and
        // sendLogs holds the sender while a request runs.
        m_transport = [http = m_http.get()](RequestOptions o) {
            return fetchAnswer(http, std::move(o));
        };
    }
    // Both providers look their service up at call time, so the sender can be built before those
    // services are registered.
    guestIdProvider = [] { return sl<ServiceTerminals>()->terminalId(); };
    contextProvider = []() -> std::shared_ptr<const AppContext> {
        return sl<ServiceAppContext>()->context();
    };
}

ServiceLogSender::~ServiceLogSender() {
    m_sendTimer.cancel();
}

std::shared_ptr<ServiceLogSender> ServiceLogSender::fromConfig() {
    Settings s;
    auto& r = ServiceRegistry::instance();
    auto config = r.get<Config>();
    s.baseUrl = config->logServerBaseUrl().trimmed();
    while (s.baseUrl.endsWith(u'/')) s.baseUrl.chop(1);
    s.username = config->logServerUsername();
    s.password = config->logServerPassword();
    auto sender = std::make_shared<ServiceLogSender>(r.get<Scheduler>(), std::move(s));
    // The lambda shares ownership of the FleetHealth object, so its state lasts from one push to
    // the next.
    auto fleet = std::make_shared<FleetHealth>();
    sender->healthLine = [fleet, scheduler = r.get<Scheduler>()] {
        return fleet->next(scheduler->now());
    };
    return sender;
}

QString ServiceLogSender::basicToken(const Settings& settings) {
    return QString::fromLatin1((settings.username + u':' + settings.password).toUtf8().toBase64());
}

// Masks the password in three spellings: as it is, inside the Basic token, and percent-encoded,
// where "a b" would appear as "a%20b". An empty password is skipped, since an empty search text
// matches between all characters and would fill the text with masks.
QString ServiceLogSender::scrub(const Settings& settings, QString text) {
    if (!settings.password.isEmpty()) {
        text.replace(settings.password, CredentialMask::mask);
        text.replace(basicToken(settings), CredentialMask::mask);
        text.replace(QString::fromLatin1(QUrl::toPercentEncoding(settings.password)),
                     CredentialMask::mask);
    }
    return text;
}

// The note with the full length comes on top of the limit, so a cut record is slightly longer than
// maxRecordChars.
QString ServiceLogSender::cutRecord(const QString& text) {
    if (text.size() <= maxRecordChars) return text;
    return text.left(maxRecordChars) + QStringLiteral(" …[обрезано, всего символов ") +
           QString::number(text.size()) + u']';
}

// Masks general credentials on a copy, then joins the common path, which scrubs this sender's own
// ones.
void ServiceLogSender::addLog(const LogRecord& record) {
    LogRecord masked = record;
    masked.message = CredentialMask::maskText(record.message);
    if (record.error) masked.error = CredentialMask::maskText(*record.error);
    addLogged(masked);
}

void ServiceLogSender::addLogged(const LogRecord& record) {
    // Evicts the oldest first. The check runs before the new record is added, so the buffer can
    // reach maxBufferedBeforeAdd + 1 records.
    while (int(m_buffer.size()) > maxBufferedBeforeAdd) {
        const Entry& oldest = m_buffer.front();
        // A record already on the wire is lost only if that push fails.
        if (m_sending && oldest.id <= m_inFlightLastId)
            ++m_droppedInFlight;
        else
            ++m_droppedUnreported;
        ++m_droppedTotal;
        m_buffer.pop_front();
    }
    Entry e;
    e.id = m_nextId++;
    e.level = record.level;
    // Scrubbing must come before the cut: a cut through the middle of a password would leave a
    // piece that no longer matches and would be sent in plain text.
    e.message = cutRecord(scrubOwnCredentials(record.message));
    if (record.error) e.error = cutRecord(scrubOwnCredentials(*record.error));
    e.time = m_scheduler->now();
    m_buffer.push_back(std::move(e));
}

void ServiceLogSender::init() {
    updateTimer();
}

// Cancelling first keeps a single timer pending. The callback holds the sender weakly, so a
// waiting timer doesn't keep it alive. As the timer fires once, the next period is counted from
// the end of a push and not from its start.
void ServiceLogSender::updateTimer() {
    m_sendTimer.cancel();
    std::weak_ptr<ServiceLogSender> weak = weak_from_this();
    m_sendTimer = m_scheduler->singleShot(sendPeriod, [weak] {
        if (auto self = weak.lock()) runDetached(self->sendLogs());
    });
}

QString ServiceLogSender::droppedReportText(qint64 count) {
    return QStringLiteral(
               "[ServiceLogSender.sendLogs] Пропущено логов из-за переполнения буфера: ") +
           QString::number(count);
}

HeaderList ServiceLogSender::getHeaders() const {
    return {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
            {QStringLiteral("X-Scope-OrgID"), orgId},
            {QStringLiteral("Authorization"), QStringLiteral("Basic ") + basicToken()}};
}

// guest_id is present even when empty, while the context labels appear only when they have a
// value. sendLogs calls this before the worker starts, so the providers run on the caller's
// thread.
ordered_json ServiceLogSender::getStreamLabels() const {
    ordered_json labels = ordered_json::object();
    labels["guest_id"] = utf8(guestIdProvider ? guestIdProvider() : QString());
    const auto ctx = contextProvider ? contextProvider() : nullptr;
    if (!ctx) return labels;
    if (ctx->terminalId && !ctx->terminalId->isEmpty())
        labels["context_terminalID"] = utf8(*ctx->terminalId);
    if (ctx->order) {
        if (ctx->order->number && !ctx->order->number->isEmpty())
            labels["context_orderNum"] = utf8(*ctx->order->number);
        if (!ctx->order->id.isEmpty()) labels["context_orderId"] = utf8(ctx->order->id);
    }
    return labels;
}

QString ServiceLogSender::refusedReportText(qint64 count, int status) {
    return QStringLiteral("Сервер логов отклонил пачку код(") + QString::number(status) +
           QStringLiteral("), удалено логов: ") + QString::number(count);
}

// Splits the batch into complete JSON bodies, each with the same labels and with the ids of its
// records. It runs on a worker and so uses only its arguments, no member of the sender.
std::vector<ServiceLogSender::Part> ServiceLogSender::buildParts(const std::vector<Entry>& batch,
                                                                 const ordered_json& labels,
                                                                 const Settings& settings) {
    // Invalid UTF-8 is replaced; by default the library would throw, and one broken record would
    // stop the whole batch.
    const auto dump = [](const ordered_json& j) {
        return QByteArray::fromStdString(
            j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    };
    const QByteArray head = "{\"streams\":[{\"stream\":" + dump(labels) + ",\"values\":[";
    const QByteArray tail = "]}]}";
    std::vector<Part> parts;
    Part part;
    part.body = head;
    const auto close = [&] {
        part.body += tail;
        parts.push_back(std::move(part));
        part = Part{};
        part.body = head;
    };
    for (const auto& e : batch) {
        // Scrubbed here once more because the health line and the drop report are put into the
        // batch directly and haven't passed through addLogged.
        const QByteArray value = dump(ordered_json::array(
            {std::to_string(nanosSinceEpoch(e.time)), utf8(scrub(settings, e.message))}));
        const qsizetype comma = part.ids.empty() ? 0 : 1;
        // A record is cut long before it could fill a body alone.
        if (!part.ids.empty() &&
            part.body.size() + comma + value.size() + tail.size() > maxBodyBytes) {
            close();
        }
        if (!part.ids.empty()) part.body += ',';
        part.body += value;
        part.ids.push_back(e.id);
    }
    // An empty batch still makes one part, with no values and no ids, so sendLogs posts a request
    // even when there is nothing to log.
    if (!part.ids.empty() || parts.empty()) close();
    return parts;
}

// Runs one push from the copy of the buffer to the handling of the last answer. An accepted or
// refused part leaves the buffer at once and the loop goes on; a failure that may pass ends the
// push, and the remaining records wait for the next one.
QCoro::Task<void> ServiceLogSender::sendLogs() {
    // One push at a time; the one in flight re-arms the timer when it ends.
    if (m_sending) co_return;
    auto self = weak_from_this().lock();  // stays alive while the push is on the wire
    m_sending = true;
    // Resets the push state however the coroutine ends, or later calls would return at the top for
    // good. It is declared after self and therefore destroyed before it, while the sender still
    // exists.
    struct Done {
        ServiceLogSender* s;
        ~Done() {
            s->m_sending = false;
            s->m_droppedInFlight = 0;
        }
    } done{this};

    _removeOldLogs();
    std::vector<Entry> batch(m_buffer.begin(), m_buffer.end());
    // Taken before the extra lines are appended, so it names the newest buffered record in this
    // push. addLogged compares against it to tell whether an evicted record is on the wire.
    m_inFlightLastId = batch.empty() ? 0 : batch.back().id;
    m_droppedInFlight = 0;
    // Before the drop report, which ends the batch; only for a push that goes somewhere, as the
    // line starts the next period.
    if (healthLine && !m_settings.baseUrl.isEmpty()) {
        Entry line;
        line.message = healthLine();
        line.time = m_scheduler->now();
        batch.push_back(std::move(line));
    }
    // A snapshot, because records may be dropped while the push runs. If 5 are reported and 2 more
    // are lost meanwhile, the counter stands at 7, and taking off 5 leaves 2 for the next report.
    const qint64 droppedReported = m_droppedUnreported;
    if (droppedReported > 0) {
        Entry report;
        report.level = LogLevel::warning;
        report.message = droppedReportText(droppedReported);
        report.time = m_scheduler->now();
        batch.push_back(std::move(report));
    }

    if (m_settings.baseUrl.isEmpty()) {
        // Nothing to push to: the buffer keeps its bounds and the next attempt follows.
        if (!m_notConfiguredLogged) {
            m_notConfiguredLogged = true;
            logI(QStringLiteral("Адрес сервера логов не задан, логи не отправляются"));
        }
        m_lastResult = PushResult{m_scheduler->now(), false, 0, 0,
                                  QStringLiteral("адрес сервера логов не задан")};
        // The message above may itself reach addLogged and evict a record while m_sending is set.
        // Nothing is really on the wire here, so such a drop counts as unreported.
        m_droppedUnreported += m_droppedInFlight;
        updateTimer();
        co_return;
    }

    // Serialising up to a thousand records of 16 KB is no work for the UI thread. The batch
    // is a copy: texts are shared, never written, while the worker reads them.
    const std::vector<Part> parts = co_await QtConcurrent::run(
        &ServiceLogSender::buildParts, std::move(batch), getStreamLabels(), m_settings);

    int sent = 0;
    int lastStatus = 0;
    bool refused = false;
    int okStatus = 0;
    for (const Part& part : parts) {
        RequestOptions o;
        o.method = QStringLiteral("POST");
        o.baseUrl = m_settings.baseUrl;
        o.path = pushPath;
        o.headers = getHeaders();
        o.body.kind = RequestBody::Kind::Raw;
        o.body.raw = part.body;
        o.contentType = QStringLiteral("application/json");

        std::optional<HttpResponse> answer;
        QString thrown;
        try {
            answer = co_await m_transport(std::move(o));
        } catch (const std::exception& e) {
            thrown = errorText(e);
        } catch (...) {
            thrown = QStringLiteral("unknown error");
        }
        // No answer at all is recorded with status 0. The ids of this part and of those after it
        // stay in the buffer for the next attempt.
        if (!answer) {
            m_lastResult =
                PushResult{m_scheduler->now(), false, 0, sent, scrubOwnCredentials(thrown)};
            onErrorLogSend(thrown);
            co_return;
        }
        const int status = answer->statusCode;
        const bool carriesReport = !part.ids.empty() && part.ids.back() == 0;
        // Tests the first digit, so 200 and 204 both count as accepted.
        if (QString::number(status).startsWith(u'2')) {
            sent += int(part.ids.size());
            okStatus = status;
            // Done for each part and not at the end, so that records already accepted aren't sent
            // again if a later part fails.
            onSuccessLogSend(part.ids, carriesReport ? droppedReported : 0);
            continue;
        }
        const QString failure = QStringLiteral("Ошибка отправки логов код(") +
                                QString::number(status) + QStringLiteral(") [") +
                                answer->bodyText() + u']';
        if (!isRefusal(status, failure)) {
            m_lastResult =
                PushResult{m_scheduler->now(), false, status, sent, scrubOwnCredentials(failure)};
            onErrorLogSend(failure);
            co_return;
        }
        refused = true;
        lastStatus = status;
        m_lastResult =
            PushResult{m_scheduler->now(), false, status, sent, scrubOwnCredentials(failure)};
        // The drop report went with the refused part: its drops stay lost, and counted.
        if (carriesReport)
            m_droppedUnreported = std::max<qint64>(0, m_droppedUnreported - droppedReported);
        onRefusedLogSend(part.ids, status, failure);
    }
    // One refused part is enough to keep the whole push from being recorded as successful, even if
    // the parts after it were accepted.
    if (!refused) m_lastResult = PushResult{m_scheduler->now(), true, okStatus, sent, {}};
    if (refused && m_lastResult) m_lastResult->statusCode = lastStatus;
    m_inFlightLastId = 0;
    updateTimer();
}

// Removes by id and not by position: during the push the front may have been evicted and new
// records added at the back.
void ServiceLogSender::onSuccessLogSend(const std::vector<quint64>& ids, qint64 droppedReported) {
    const std::unordered_set<quint64> sent(ids.begin(), ids.end());
    std::erase_if(m_buffer, [&sent](const Entry& e) { return sent.count(e.id) != 0; });
    m_droppedUnreported = std::max<qint64>(0, m_droppedUnreported - droppedReported);
    // What was evicted meanwhile had been sent with this part.
    m_droppedInFlight = 0;
}

// Tells whether sending the same part again is pointless. 413 or 401 is a refusal and the part is
// given up; 302, 408, 429 and 503 are not, so the records stay for another attempt.
bool ServiceLogSender::isRefusal(int status, const QString& failure) {
    if (status < 400 || status >= 500) return false;
    // The server's own rule for old entries has its own handling; 408 and 429 ask to wait.
    if (status == 400 && failure.contains(QStringLiteral("too far behind"))) return false;
    return status != 408 && status != 429;
}

void ServiceLogSender::onRefusedLogSend(const std::vector<quint64>& ids, int status,
                                        const QString& failure) {
    const std::unordered_set<quint64> refused(ids.begin(), ids.end());
    const auto removed =
        std::erase_if(m_buffer, [&refused](const Entry& e) { return refused.count(e.id) != 0; });
    // Counts only what was still in the buffer, as evicted records were added to the total at
    // eviction. With 10 ids refused and 3 of them evicted earlier, 7 are added here and the total
    // grows by 10.
    m_droppedTotal += qint64(removed);
    m_droppedInFlight = 0;
    logE(QStringLiteral("Ошибка при отправке логов в loki [") + scrubOwnCredentials(failure) +
         u']');
    logE(refusedReportText(qint64(removed), status));
}

// Keeps the batch for the next attempt. The in-flight marks are cleared before logging, so a
// record evicted by the error message itself is counted as unreported.
void ServiceLogSender::onErrorLogSend(const QString& failure) {
    // Records of the failed batch pushed out meanwhile never reached the server.
    m_droppedUnreported += m_droppedInFlight;
    m_droppedInFlight = 0;
    m_inFlightLastId = 0;
    logE(QStringLiteral("Ошибка при отправке логов в loki [") + scrubOwnCredentials(failure) +
         u']');
    // With this answer the server names the oldest time it accepts. Records before it are removed,
    // or they would come back with each batch and fail it again.
    if (failure.contains(QStringLiteral("400")) &&
        failure.contains(QStringLiteral("too far behind"))) {
        logI(QStringLiteral("Удаляем старые логи из-за ошибки таймстемпов"));
        _removeLogsOlderThanAcceptableTime(failure);
    }
    updateTimer();
}

// Runs before the batch is copied, so expired records aren't sent. A record exactly at the age
// limit stays.
void ServiceLogSender::_removeOldLogs() {
    const QDateTime limit = m_scheduler->now().addSecs(-maxAgeSeconds);
    const auto removed =
        std::erase_if(m_buffer, [&limit](const Entry& e) { return e.time < limit; });
    if (removed > 0) logI(QStringLiteral("Удалено старых логов: ") + QString::number(removed));
}

// Gives none both when the phrase is missing and when the captured text isn't a valid time; only
// the second case is logged.
std::optional<QDateTime> ServiceLogSender::_parseOldestAcceptableTimestamp(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("oldest acceptable timestamp is: ([0-9TZ:-]+)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDateTime t = QDateTime::fromString(m.captured(1), Qt::ISODate);
    if (!t.isValid()) {
        logE(QStringLiteral("Ошибка парсинга времени из ошибки Loki: ") +
             QStringLiteral("invalid date-time [") + m.captured(1) + u']');
        return std::nullopt;
    }
    return t;
}

// Without a readable time nothing is removed. A record stamped exactly at the oldest acceptable
// time is kept.
void ServiceLogSender::_removeLogsOlderThanAcceptableTime(const QString& text) {
    const auto oldest = _parseOldestAcceptableTimestamp(text);
    if (!oldest) return;
    const auto removed =
        std::erase_if(m_buffer, [&oldest](const Entry& e) { return e.time < *oldest; });
    logI(QStringLiteral("Удалено ") + QString::number(removed) + QStringLiteral(" логов старше ") +
         oldest->toUTC().toString(Qt::ISODate));
}

// Records that arrive after the sender has gone are dropped silently, so logging can go on during
// shutdown.
void LogSenderOutput::output(const LogRecord& record) {
    if (auto sender = m_sender.lock()) sender->addLogged(record);
}
