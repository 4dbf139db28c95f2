/*
 * Sends requests through Qt's network manager and an ordered chain of interceptors. The options
 * pass each onRequest in turn, send() puts them on the wire and builds an answer, and the answer
 * passes each onResponse in the same order. A failure in any of these steps goes to the onError
 * handlers, again from the first, until one returns an answer; otherwise the last failure is
 * thrown. Time-outs come from a single timer per exchange, armed anew as the exchange moves on.
 */
#include "support/libs/rest/http_client.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

#include <QCoro/QCoroNetworkReply>

#include "support/app/service_registry.h"
#include "support/libs/records/bounded_json.h"
#include "support/utils/delete_later.h"

namespace {
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Keeps list order and duplicate names: ("a b", "1&2") then ("c", "") gives a%20b=1%262&c=. A
// space becomes %20, not '+'.
QByteArray formEncoded(const QList<QPair<QString, QString>>& fields) {
    // Every reserved character is escaped: a password may hold '+', '&' or '='.
    QByteArray out;
    for (const auto& [k, v] : fields) {
        // Even an empty pair adds '=', so `out` is empty only before the first pair.
        if (!out.isEmpty()) out += '&';
        out += QUrl::toPercentEncoding(k) + '=' + QUrl::toPercentEncoding(v);
    }
    return out;
}
}  // namespace

QByteArray RequestBody::bytes() const {
    switch (kind) {
        case Kind::None:
            return {};
        case Kind::Json:
            return QByteArray::fromStdString(json.dump());
        case Kind::Form:
            return formEncoded(form);
        case Kind::Raw:
            return raw;
    }
    return {};
}

// A missing body reads as "null" here, while bytes() gives no bytes for it.
QString RequestBody::text() const {
    switch (kind) {
        case Kind::None:
            return QStringLiteral("null");
        case Kind::Json:
            return jsonText(json);
        case Kind::Form:
            return QString::fromUtf8(formEncoded(form));
        case Kind::Raw:
            return QString::fromUtf8(raw);
    }
    return {};
}

// Base and path are joined as plain strings, so the slash between them must come from one of the
// two. A query already in the path is kept: "/a?x=1" with y=2 gives "/a?x=1&y=2".
QUrl RequestOptions::uri() const {
    QUrl url(baseUrl + path);
    if (!query.isEmpty()) {
        QUrlQuery q(url);
        for (const auto& [k, v] : query) q.addQueryItem(k, v);
        url.setQuery(q);
    }
    return url;
}

// The first entry with the name wins, in any letter case. An empty value is still a value; nullopt
// means there is no such header.
std::optional<QString> RequestOptions::header(const QString& name) const {
    for (const auto& [k, v] : headers) {
        if (sameName(k, name)) return v;
    }
    return std::nullopt;
}

// Replaces the value in place and keeps the old spelling of the name, so setting "accept" after
// "Accept" leaves one entry.
void RequestOptions::setHeader(const QString& name, const QString& value) {
    for (auto& h : headers) {
        if (sameName(h.first, name)) {
            h.second = value;
            return;
        }
    }
    headers.append({name, value});
}

void RequestOptions::removeHeader(const QString& name) {
    headers.removeIf([&](const QPair<QString, QString>& h) { return sameName(h.first, name); });
}

std::optional<QString> HttpResponse::header(const QString& name) const {
    for (const auto& [k, v] : headers) {
        if (sameName(k, name)) return v;
    }
    return std::nullopt;
}

HttpClientError::HttpClientError(Type type, RequestOptions request,
                                 std::optional<HttpResponse> response, QString error)
    : type(type),
      request(std::move(request)),
      response(std::move(response)),
      error(std::move(error)) {}

QString HttpClientError::typeText(Type type) {
    switch (type) {
        case Type::connectionTimeout:
            return QStringLiteral("connection timeout");
        case Type::sendTimeout:
            return QStringLiteral("send timeout");
        case Type::receiveTimeout:
            return QStringLiteral("receive timeout");
        case Type::badResponse:
            return QStringLiteral("bad response");
        case Type::cancel:
            return QStringLiteral("request cancelled");
        case Type::connectionError:
            return QStringLiteral("connection error");
        case Type::unknown:
            return QStringLiteral("unknown");
    }
    return {};
}

QString HttpClientError::toString() const {
    QString text = QStringLiteral("HttpClientError [") + typeText(type) + QStringLiteral("]: ");
    if (response) {
        // The address may hold escapes such as %20, which arg() would take for places. It goes in
        // with the last call, so nothing is searched after it.
        text += QStringLiteral("status code %1 for %2 %3")
                    .arg(response->statusCode)
                    .arg(request.method, request.fullAddress());
    } else {
        text += request.method + u' ' + request.fullAddress();
    }
    if (!error.isEmpty()) text += QStringLiteral("\nError: ") + error;
    return text;
}

QCoro::Task<void> Interceptor::onRequest(RequestOptions&) {
    co_return;
}
QCoro::Task<void> Interceptor::onResponse(HttpResponse&) {
    co_return;
}
QCoro::Task<HttpResponse> Interceptor::onError(HttpClientError error) {
    throw error;
}

// Only the holder may call this, once for each acquire(). With waiters queued, m_busy stays true
// and the lock passes straight to the first: if A releases while B and C wait, a newcomer D still
// finds it busy and queues behind C.
void AsyncQueueLock::release() {
    if (m_waiters.empty()) {
        m_busy = false;
        return;
    }
    // Hand the lock over on the next loop turn, so a long queue does not nest resumptions.
    auto next = m_waiters.front();
    m_waiters.pop_front();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
}

// The lock is held through every await inside onErrorQueued. An override must therefore not await
// a request whose failure comes back to this same interceptor: it would wait for a lock held by
// its own caller.
QCoro::Task<HttpResponse> QueuedInterceptor::onError(HttpClientError error) {
    co_await m_lock.acquire();
    // A destructor gives the lock back on return and on throw alike; without it a rethrown error
    // would leave all later failures waiting.
    struct Release {
        AsyncQueueLock& lock;
        ~Release() { lock.release(); }
    } release{m_lock};
    co_return co_await onErrorQueued(std::move(error));
}

QCoro::Task<HttpResponse> QueuedInterceptor::onErrorQueued(HttpClientError error) {
    throw error;
}

HttpClient::HttpClient() : m_nam(std::make_unique<QNetworkAccessManager>()) {}
HttpClient::~HttpClient() = default;

// The client's address and time-outs are copied into the options here, so a later change of them
// touches later requests only. The arguments come by value because the coroutine may outlive the
// caller's own objects.
QCoro::Task<HttpResponse> HttpClient::request(QString method, QString path,
                                              QList<QPair<QString, QString>> query,
                                              RequestBody body, QVariantMap extras,
                                              QString contentType) {
    RequestOptions o;
    o.method = std::move(method);
    o.baseUrl = baseUrl;
    o.path = std::move(path);
    o.query = std::move(query);
    o.body = std::move(body);
    o.extras = std::move(extras);
    o.contentType = std::move(contentType);
    o.connectTimeout = connectTimeout;
    o.sendTimeout = sendTimeout;
    o.receiveTimeout = receiveTimeout;
    co_return co_await fetch(std::move(o));
}

QCoro::Task<HttpResponse> HttpClient::fetch(RequestOptions o) {
    // A copy, so a change to the client's list during an await neither breaks the loops below nor
    // frees an interceptor in use.
    const auto chain = m_interceptors;
    // Failures are stored and handled after the try blocks, since C++ allows no co_await inside a
    // catch.
    std::optional<HttpClientError> failure;
    try {
        // A throw here skips the remaining onRequest calls and the sending, yet the error still
        // goes to every onError from the start of the chain.
        for (const auto& ic : chain) co_await ic->onRequest(o);
    } catch (const HttpClientError& e) {
        failure = e;
    } catch (const std::exception& e) {
        failure = HttpClientError(HttpClientError::Type::unknown, o, std::nullopt, errorText(e));
    }
    if (!failure) {
        try {
            HttpResponse r = co_await send(o);
            for (const auto& ic : chain) co_await ic->onResponse(r);
            co_return r;
        } catch (const HttpClientError& e) {
            failure = e;
        } catch (const std::exception& e) {
            // A foreign exception, from an onResponse too, is wrapped with the request as the
            // interceptors left it and without an answer.
            failure =
                HttpClientError(HttpClientError::Type::unknown, o, std::nullopt, errorText(e));
        }
    }
    // Each handler gets the latest failure, not the first. If the first of three throws a new
    // error and the second answers it, the third is not called, and that answer does not pass
    // through onResponse.
    for (const auto& ic : chain) {
        std::optional<HttpResponse> resolved;
        try {
            resolved = co_await ic->onError(*failure);
        } catch (const HttpClientError& e) {
            failure = e;
        } catch (const std::exception& e) {
            failure = HttpClientError(HttpClientError::Type::unknown, failure->request,
                                      failure->response, errorText(e));
        }
        if (resolved) co_return std::move(*resolved);
    }
    throw *failure;
}

namespace {
// Time-out bookkeeping of one exchange; the timer runs on the injectable scheduler. The reply's
// signals keep it alive and may still arrive after the awaiting coroutine went on (its resumption
// is queued), so once finished it arms nothing, and its timer never outlives it.
struct Exchange : std::enable_shared_from_this<Exchange> {
    std::shared_ptr<Scheduler> scheduler;
    // Becomes null by itself once Qt deletes the reply, so a late timer finds no dangling pointer.
    QPointer<QNetworkReply> reply;
    TimerHandle timer;
    bool finished = false;
    bool timedOut = false;
    // Splits the sending phase from the receiving one: afterwards upload progress is ignored and
    // download progress renews the receive limit.
    bool requestSent = false;
    bool uploading = false;
    HttpClientError::Type timeoutType = HttpClientError::Type::connectionTimeout;
    Millis timeoutUsed{0};

    ~Exchange() { timer.cancel(); }

    // Each call replaces the running timer, so a limit measures silence, not total time. With a
    // receive limit of 30 s, parts arriving 10, 35 and 60 s after the request was sent never time
    // out, as no gap exceeds 25 s.
    void arm(Millis delay, HttpClientError::Type type) {
        if (finished) return;
        timer.cancel();
        timeoutUsed = delay;
        // The callback holds a weak reference, so a pending timer does not keep the exchange
        // alive.
        timer = scheduler->singleShot(delay, [weak = weak_from_this(), type] {
            const auto self = weak.lock();
            // An answer already in whose resumption is still queued came in time.
            if (!self || (self->reply && self->reply->isFinished())) return;
            // Set before abort(), because abort() finishes the reply and send() tells a time-out
            // from another cancellation by this flag.
            self->timedOut = true;
            self->timeoutType = type;
            if (self->reply) self->reply->abort();
        });
    }

    void finish() {
        finished = true;
        timer.cancel();
    }
};
}  // namespace

QCoro::Task<HttpResponse> HttpClient::send(RequestOptions o) {
    QNetworkRequest req(o.uri());
    // Setting a raw header overwrites one of the same name, so among duplicates in the list the
    // last is sent.
    for (const auto& [k, v] : o.headers) req.setRawHeader(k.toUtf8(), v.toUtf8());
    // An explicit header wins over contentType, and contentType over the default. Raw bytes with
    // neither go out as application/json.
    if (o.body.kind != RequestBody::Kind::None && !o.header(QStringLiteral("content-type"))) {
        QString type = o.contentType;
        if (type.isEmpty()) {
            type = o.body.kind == RequestBody::Kind::Form
                       ? QStringLiteral("application/x-www-form-urlencoded")
                       : QStringLiteral("application/json");
        }
        req.setHeader(QNetworkRequest::ContentTypeHeader, type);
    }
    const QByteArray data = o.body.bytes();
    QNetworkReply* reply = m_nam->sendCustomRequest(req, o.method.toUtf8(), data);

    auto ex = std::make_shared<Exchange>();
    ex->scheduler = sl<Scheduler>();
    ex->reply = reply;
    ex->arm(o.connectTimeout, HttpClientError::Type::connectionTimeout);
    const Millis sendTimeout = o.sendTimeout, receiveTimeout = o.receiveTimeout;
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                     [ex, sendTimeout](qint64 sent, qint64 total) {
                         // Until the first body bytes leave, the connect limit keeps running; a
                         // request without a body stays under it until requestSent.
                         if (ex->requestSent || sent <= 0) return;
                         ex->uploading = sent < total;
                         ex->arm(sendTimeout, HttpClientError::Type::sendTimeout);
                     });
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [ex, receiveTimeout] {
        ex->requestSent = true;
        ex->arm(receiveTimeout, HttpClientError::Type::receiveTimeout);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [ex, receiveTimeout](qint64, qint64) {
                         if (ex->requestSent)
                             ex->arm(receiveTimeout, HttpClientError::Type::receiveTimeout);
                     });

    co_await qCoro(reply).waitForFinished();
    // Comes right after the wait, so that signals still arriving cannot start a new timer.
    ex->finish();
    // Owns the reply on every way out below, the throws included.
    LaterPtr<QNetworkReply> owner(reply);

    // Checked before the status: a reply aborted midway may already have a status code and would
    // pass for a full answer.
    if (ex->timedOut) {
        throw HttpClientError(
            ex->timeoutType, o, std::nullopt,
            QStringLiteral("The request took longer than %1 ms (%2) and was aborted.")
                .arg(ex->timeoutUsed.count())
                .arg(HttpClientError::typeText(ex->timeoutType)));
    }
    // Qt reports 4xx and 5xx as reply errors too, so the status decides: if there is one, the
    // server answered.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const auto type = reply->error() == QNetworkReply::OperationCanceledError
                              ? HttpClientError::Type::cancel
                              : HttpClientError::Type::connectionError;
        throw HttpClientError(type, o, std::nullopt, reply->errorString());
    }

    HttpResponse r;
    r.statusCode = status.toInt();
    r.statusMessage = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    for (const auto& [k, v] : reply->rawHeaderPairs()) {
        r.headers.append({QString::fromLatin1(k).toLower(), QString::fromUtf8(v)});
    }
    r.bodyBytes = reply->readAll();
    // The body decides, not the header: peers answer JSON as text/plain too. A body that is
    // not JSON stays without `json`, and a reader that needs it fails on that.
    if (!r.bodyBytes.isEmpty()) {
        auto parsed = bounded_json::tryParse(r.bodyBytes);
        if (!parsed.is_discarded()) r.json = std::move(parsed);
    }
    // Set before the status check, so the answer carried by a badResponse error knows its request
    // too.
    r.request = o;
    // Anything outside 200 to 299 is thrown, so a 304 also goes to the onError handlers, with its
    // body and headers.
    if (!r.isSuccess()) {
        throw HttpClientError(
            HttpClientError::Type::badResponse, o, r,
            QStringLiteral("The request returned an invalid status code of %1.").arg(r.statusCode));
    }
    co_return r;
}
