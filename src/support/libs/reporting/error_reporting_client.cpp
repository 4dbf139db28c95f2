/*
 * Captured errors become scrubbed JSON events in a bounded queue, and a single background
 * coroutine posts them to the address built from the DSN. Control runs from captureException()
 * through captureEvent(), buildEvent() and enqueue() to pump(), while the HTTP interceptor at the
 * end only adds breadcrumbs that later events pick up. init() has to come first, because events
 * captured without a parsed DSN are counted as dropped. The queue, the breadcrumbs and the pump
 * flags are shared without a lock, so captures and the pump must run on one thread.
 */
#include "support/libs/reporting/error_reporting_client.h"

#include <QRandomGenerator>
#include <QUrl>
#include <QUuid>

#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/rest/credential_mask.h"
#include "support/libs/rest/guest_data_mask.h"

namespace {
QDateTime nowUtc() {
    // Reports can be made before the clock is wired (start-up failures).
    auto& r = ServiceRegistry::instance();
    if (r.isRegistered<Scheduler>()) return r.get<Scheduler>()->now().toUTC();
    return QDateTime::currentDateTimeUtc();
}

std::string s(const QString& text) {
    return text.toStdString();
}

QString urlWithoutQuery(const QString& address) {
    QUrl url(address);
    url.setQuery(QString());
    url.setFragment(QString());
    return url.toString();
}
}  // namespace

std::optional<ReportingDsn> ReportingDsn::parse(const QString& dsn) {
    const QUrl url(dsn.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty() ||
        url.userName().isEmpty()) {
        return std::nullopt;
    }
    if (url.scheme() != u"http" && url.scheme() != u"https") return std::nullopt;
    QString path = url.path();
    const qsizetype cut = path.lastIndexOf(u'/');
    if (cut < 0) return std::nullopt;
    ReportingDsn d;
    d.scheme = url.scheme();
    d.publicKey = url.userName();
    d.host = url.host();
    // QUrl gives -1 when no port is written, and envelopeUrl() then leaves the port out.
    d.port = url.port();
    d.projectId = path.mid(cut + 1);
    d.path = path.left(cut);
    if (d.projectId.isEmpty()) return std::nullopt;
    return d;
}

QString ReportingDsn::envelopeUrl() const {
    QString base = scheme + QStringLiteral("://") + host;
    if (port > 0) base += u':' + QString::number(port);
    return base + path + QStringLiteral("/api/") + projectId + QStringLiteral("/envelope/");
}

QString ReportingDsn::authHeader(const QString& clientName) const {
    return QStringLiteral("Sentry sentry_version=7, sentry_client=") + clientName +
           QStringLiteral(", sentry_key=") + publicKey;
}

// No interceptor is added to this HttpClient. With the breadcrumb integration attached, each
// delivery would leave a breadcrumb about itself.
ErrorReportingClient::ErrorReportingClient() : m_http(std::make_unique<HttpClient>()) {}

QCoro::Task<void> ErrorReportingClient::init(ErrorReportingOptions options,
                                             std::function<void()> appRunner) {
    m_options = std::move(options);
    m_dsn = ReportingDsn::parse(m_options.dsn);
    if (m_dsn) {
        // Host and project are enough to identify the target; the public key stays out of the log.
        logI(QStringLiteral("error reporting to host[") + m_dsn->host +
             QStringLiteral("] project[") + m_dsn->projectId + u']');
    } else {
        // Without a usable DSN events are counted and dropped; the display runs on.
        logE(
            QStringLiteral("error reporting off: the DSN setting is empty or not of the form "
                           "scheme://key@host/project"));
    }
    // The runner starts whether or not the DSN parsed, and only after m_dsn is set, so errors
    // raised while it runs can already be queued.
    if (appRunner) appRunner();
    co_return;
}

void ErrorReportingClient::addBreadcrumb(ordered_json crumb) {
    // Seconds with a fraction: 1500 ms is written as 1.5. Dividing by an integer would lose the
    // milliseconds.
    crumb["timestamp"] = nowUtc().toMSecsSinceEpoch() / 1000.0;
    m_breadcrumbs.push_back(scrub(std::move(crumb)));
    while (m_breadcrumbs.size() > static_cast<size_t>(maxBreadcrumbs)) m_breadcrumbs.pop_front();
}

// A stack trace passed by the caller wins over the one held by the error. Mechanism, level and the
// handled flag keep the ReportEvent defaults.
void ErrorReportingClient::captureException(const ErrorValue& error, const QString& stackTrace) {
    ReportEvent e;
    e.exceptionType = error.typeName.isEmpty() ? QStringLiteral("Error") : error.typeName;
    e.exceptionValue = error.text;
    e.stackTrace = stackTrace.isEmpty() ? error.stackTrace : stackTrace;
    captureEvent(e);
}

// Walks the tree recursively and judges each object member by its key first, credentials before
// guest data. Only values that no key rule replaces are descended into, down to single strings,
// which are masked by their content. Booleans, nulls and numbers without a telling key come back
// unchanged.
ordered_json ErrorReportingClient::scrub(ordered_json value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            const auto guestKind = GuestDataMask::kindOf(key);
            if ((CredentialMask::isSecretField(key) || CredentialMask::isSecretHeader(key)) &&
                !it.value().is_null()) {
                it.value() = s(CredentialMask::mask);
            } else if (guestKind != GuestDataMask::Kind::none &&
                       (it.value().is_string() || it.value().is_number())) {
                // A number is masked through its text, so 12345 is handled as "12345" and the
                // field becomes a string.
                const QString text = it.value().is_string()
                                         ? QString::fromStdString(it.value().get<std::string>())
                                         : QString::fromStdString(it.value().dump());
                it.value() = s(GuestDataMask::maskValue(guestKind, text));
            } else {
                it.value() = scrub(std::move(it.value()));
            }
        }
    } else if (value.is_array()) {
        for (auto& e : value) e = scrub(std::move(e));
    } else if (value.is_string()) {
        // Guest masking works on the result of credential masking: "Bearer abcd1234" is already
        // "Bearer ***" when it gets there.
        value = s(GuestDataMask::maskText(
            CredentialMask::maskText(QString::fromStdString(value.get<std::string>()))));
    }
    return value;
}

// Breadcrumbs are copied in at the moment of capture, so those added while the event waits in the
// queue do not join it. Optional sections are left out when empty rather than sent as blanks.
ordered_json ErrorReportingClient::buildEvent(const ReportEvent& e) const {
    ordered_json ev = ordered_json::object();
    // Id128 writes 32 hex digits without braces or hyphens. pump() repeats this id in the envelope
    // header.
    ev["event_id"] = s(QUuid::createUuid().toString(QUuid::Id128));
    ev["timestamp"] = nowUtc().toMSecsSinceEpoch() / 1000.0;
    ev["platform"] = "native";
    ev["level"] = s(e.level);
    ev["release"] = s(clientName.section(u'/', 0, 0) + u'@' + clientName.section(u'/', 1));
    ordered_json ex = ordered_json::object();
    ex["type"] = s(e.exceptionType);
    ex["value"] = s(e.exceptionValue);
    ordered_json mech = ordered_json::object();
    mech["type"] = s(e.mechanismType);
    if (!e.mechanismDescription.isEmpty()) mech["description"] = s(e.mechanismDescription);
    mech["handled"] = e.handled;
    ex["mechanism"] = mech;
    ev["exception"] = ordered_json{{"values", ordered_json::array({ex})}};
    if (e.request) ev["request"] = *e.request;
    if (e.response) {
        ordered_json resp = *e.response;
        resp["type"] = "response";
        ev["contexts"] = ordered_json{{"response", resp}};
    }
    if (!e.transaction.isEmpty()) ev["transaction"] = s(e.transaction);
    if (!e.tags.isEmpty()) {
        ordered_json tags = ordered_json::object();
        // A repeated tag name keeps its last value.
        for (const auto& [k, v] : e.tags) tags[s(k)] = s(v);
        ev["tags"] = tags;
    }
    if (!e.stackTrace.isEmpty()) ev["extra"] = ordered_json{{"stack_trace", s(e.stackTrace)}};
    if (!m_breadcrumbs.empty()) {
        ordered_json values = ordered_json::array();
        for (const auto& b : m_breadcrumbs) values.push_back(b);
        ev["breadcrumbs"] = ordered_json{{"values", values}};
    }
    // Scrubbing comes last so that it also covers exception texts, tags, the stack trace and the
    // caller's request and response.
    return scrub(std::move(ev));
}

// The draw lies in [0, 1), so a rate of 0.25 keeps about a quarter of the events and 0 keeps none.
// Events sampled out here do not raise the dropped count.
void ErrorReportingClient::captureEvent(const ReportEvent& event) {
    if (m_options.sampleRate < 1.0 &&
        QRandomGenerator::global()->generateDouble() >= m_options.sampleRate)
        return;
    enqueue(buildEvent(event));
}

void ErrorReportingClient::enqueue(ordered_json event) {
    // A full queue refuses the newest event and keeps the older ones. The event being sent has
    // already left the queue and does not count towards the limit.
    if (!m_dsn || m_queue.size() >= static_cast<size_t>(maxQueue)) {
        ++m_dropped;
        return;
    }
    m_queue.push_back(std::move(event));
    if (!m_pumping) {
        // Set before the call, because pump() starts running at once and may finish and clear the
        // flag before returning; setting it afterwards would leave it stuck.
        m_pumping = true;
        pump();  // runs in the background; capture returns at once
    }
}

// At most one pump is active, guarded by m_pumping. The client must be owned by a shared_ptr, or
// weak_from_this() is empty and the timer below cannot restart the loop.
QCoro::Task<void> ErrorReportingClient::pump() {
    auto self = weak_from_this().lock();  // stay alive while an event is on the wire
    while (!m_queue.empty()) {
        const QDateTime now = nowUtc();
        // The pause also outlives an emptied queue: after a failure at 10:00:00, a capture at
        // 10:00:20 starts the pump, which sets a 40-second timer and leaves the event queued.
        if (m_pausedUntil.isValid() && now < m_pausedUntil) {
            // Resume later from a timer rather than a suspended coroutine, so nothing is
            // left hanging when the client goes.
            std::weak_ptr<ErrorReportingClient> weak = weak_from_this();
            sl<Scheduler>()->singleShot(Millis(now.msecsTo(m_pausedUntil)), [weak] {
                if (auto client = weak.lock()) client->pump();
            });
            co_return;  // m_pumping stays set until the timer restarts the pump
        }
        // Taken out before the wait, so captures made during the send can change the queue freely.
        // A failed event is not put back.
        ordered_json event = std::move(m_queue.front());
        m_queue.pop_front();

        const std::string payload = event.dump();
        ordered_json header = ordered_json::object();
        header["event_id"] = event["event_id"];
        header["sent_at"] = s(nowUtc().toString(Qt::ISODateWithMs));
        ordered_json item = ordered_json::object();
        item["type"] = "event";
        // The length is the byte count of the payload alone, without the newline added after it,
        // so the same dumped string must be measured and sent.
        item["length"] = payload.size();
        item["content_type"] = "application/json";
        RequestOptions o;
        o.method = QStringLiteral("POST");
        // m_dsn is set here, since enqueue() admits no event without it.
        o.baseUrl = m_dsn->envelopeUrl();
        o.headers.append({QStringLiteral("X-Sentry-Auth"), m_dsn->authHeader(clientName)});
        o.body.kind = RequestBody::Kind::Raw;
        o.body.raw =
            QByteArray::fromStdString(header.dump() + "\n" + item.dump() + "\n" + payload + "\n");
        o.contentType = QStringLiteral("application/x-sentry-envelope");

        bool ok = false;
        QString failure;
        // An exception escaping from here would end the coroutine with m_pumping still set, and no
        // later capture would start it again.
        try {
            co_await m_http->fetch(o);
            ok = true;
        } catch (const HttpClientError& e) {
            failure = e.response
                          ? QStringLiteral("status %1").arg(e.response->statusCode)
                          : HttpClientError::typeText(e.type) + QStringLiteral(": ") + e.error;
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (ok) {
            ++m_sent;
            m_unreachableLogged = false;
            m_pausedUntil = QDateTime();
        } else {
            ++m_dropped;
            // Counted from the end of the failed attempt, so a slow timeout does not use up the
            // pause.
            m_pausedUntil = nowUtc().addMSecs(retryPause.count());
            // A run of failures logs one line; the next delivery allows logging again.
            if (!m_unreachableLogged) {
                m_unreachableLogged = true;
                logE(QStringLiteral("error report not delivered [") + failure +
                     QStringLiteral("], pausing reports"));
            }
        }
    }
    m_pumping = false;
}

QCoro::Task<void> ErrorReportingHttpIntegration::onResponse(HttpResponse& r) {
    // The reporter is built after the HTTP clients it watches; until then nothing reports.
    auto& reg = ServiceRegistry::instance();
    if (reg.isRegistered<ErrorReportingClient>()) {
        reg.get<ErrorReportingClient>()->addBreadcrumb(
            {{"type", "http"},
             {"category", "http"},
             {"data",
              {{"method", r.request.method.toStdString()},
               {"url", urlWithoutQuery(r.request.fullAddress()).toStdString()},
               {"status_code", r.statusCode}}}});
    }
    co_return;
}

QCoro::Task<HttpResponse> ErrorReportingHttpIntegration::onError(HttpClientError e) {
    // As above: no reporter yet, nothing to report to.
    auto& reg = ServiceRegistry::instance();
    if (reg.isRegistered<ErrorReportingClient>()) {
        ordered_json data = {{"method", e.request.method.toStdString()},
                             {"url", urlWithoutQuery(e.request.fullAddress()).toStdString()}};
        // An answered request records its status; one without a response records the kind of
        // failure instead.
        if (e.response)
            data["status_code"] = e.response->statusCode;
        else
            data["reason"] = HttpClientError::typeText(e.type).toStdString();
        reg.get<ErrorReportingClient>()->addBreadcrumb(
            {{"type", "http"}, {"category", "http"}, {"level", "error"}, {"data", data}});
    }
    throw e;
}
