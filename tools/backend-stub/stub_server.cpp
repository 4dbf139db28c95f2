/*
 * Turns each HTTP request into a plain StubRequest, logs it, looks for a scripted fault and offers
 * it to the modules in the order they were added; the first one to answer wins. A "refuse" fault
 * ends the request before any module sees it. The other kinds act after the modules have run, so
 * changes to the shared state stand even when the client gets a failure or a late answer. Paths
 * under /_stub/ are neither logged nor matched against faults, so control calls still work while a
 * fault matches every path.
 */
#include "stub_server.h"

#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {
QByteArray reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 415:
            return "Unsupported Media Type";
        case 422:
            return "Unprocessable Entity";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

QString methodName(QHttpServerRequest::Method m) {
    switch (m) {
        case QHttpServerRequest::Method::Get:
            return QStringLiteral("GET");
        case QHttpServerRequest::Method::Put:
            return QStringLiteral("PUT");
        case QHttpServerRequest::Method::Post:
            return QStringLiteral("POST");
        case QHttpServerRequest::Method::Delete:
            return QStringLiteral("DELETE");
        case QHttpServerRequest::Method::Patch:
            return QStringLiteral("PATCH");
        case QHttpServerRequest::Method::Head:
            return QStringLiteral("HEAD");
        default:
            return QStringLiteral("OTHER");
    }
}

// Written by hand so an answer can also be sent late, after the handler has returned.
void writeReply(QTcpSocket* socket, const StubReply& reply) {
    // The connection stays open after an answer, so Content-Length is what tells the client where
    // the body ends. An empty content type, as from StubReply::empty, leaves that header out.
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty()) out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    out += reply.body;
    socket->write(out);
}
}  // namespace

QString StubRequest::formField(const QString& name) const {
    QByteArray text = body;
    // This must come before decoding: "a+b%2Bc" becomes "a%20b%2Bc" and then "a b+c", so a real
    // plus sent as %2B survives.
    text.replace('+', "%20");
    return QUrlQuery(QString::fromLatin1(text)).queryItemValue(name, QUrl::FullyDecoded);
}

StubReply StubReply::json(int status, const QJsonValue& value) {
    StubReply r;
    r.status = status;
    // A value that is neither an array nor an object ends up as "{}", since toObject() gives an
    // empty object for it.
    r.body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return r;
}

bool StubState::isAuthorized(const StubRequest& r) const {
    const QByteArray header = r.header("authorization");
    if (!header.startsWith("Bearer ")) return false;
    // Skips the 7 characters of "Bearer ". An unknown token and one whose expiry has been reached
    // are both refused.
    const auto it = tokens.find(QString::fromLatin1(header.mid(7)));
    return it != tokens.end() && QDateTime::currentDateTimeUtc() < it.value();
}

StubServer::StubServer(StubSettings settings) {
    m_state.settings = std::move(settings);
}

std::optional<StubFault> StubServer::takeFault(const QString& path) {
    if (path.startsWith(QStringLiteral("/_stub/"))) return std::nullopt;
    for (auto it = m_state.faults.begin(); it != m_state.faults.end(); ++it) {
        if (!path.contains(it->pathContains)) continue;
        // Copied first, because erasing the entry makes the iterator invalid. With times 2, the
        // first match leaves 1 and the second removes the fault; -1 is not counted down.
        StubFault f = *it;
        if (it->times > 0 && --it->times == 0) m_state.faults.erase(it);
        return f;
    }
    return std::nullopt;
}

bool StubServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    StubRequest r;
    r.method = methodName(request.method());
    r.path = request.url().path();
    r.query = request.query();
    // StubRequest::header looks names up in lower case, so they must be stored that way. If a name
    // is repeated, the last value stays.
    for (const auto& [k, v] : request.headers()) r.headers.insert(k.toLower(), v);
    r.body = request.body();

    if (!r.path.startsWith(QStringLiteral("/_stub/"))) {
        QJsonObject headers;
        for (auto it = r.headers.cbegin(); it != r.headers.cend(); ++it) {
            headers.insert(QString::fromLatin1(it.key()), QString::fromUtf8(it.value()));
        }
        m_state.requests.append(QJsonObject{{"method", r.method},
                                            {"path", r.path},
                                            {"query", r.query.toString(QUrl::FullyDecoded)},
                                            {"headers", headers},
                                            {"body", QString::fromUtf8(r.body)}});
    }

    const auto fault = takeFault(r.path);
    // The socket may be deleted before a timer below fires; the guard is then null and the timer
    // does nothing.
    QPointer<QTcpSocket> guard(socket);
    if (fault && fault->kind == u"refuse") {
        QTimer::singleShot(0, this, [guard] {
            if (guard) guard->abort();
        });
        return true;
    }

    std::optional<StubReply> reply;
    for (const auto& m : m_modules) {
        reply = m->handle(r, m_state);
        if (reply) break;
    }
    if (!reply) reply = StubReply::json(404, QJsonObject{{"detail", "Not Found"}});
    // A module's own abort comes before the remaining faults, so a "status" fault cannot turn it
    // into an answer.
    if (reply->abort) {
        QTimer::singleShot(0, this, [guard] {
            if (guard) guard->abort();
        });
        return true;
    }

    if (fault && fault->kind == u"status") {
        reply = StubReply::json(fault->status, QJsonObject{{"detail", "Scripted failure"}});
        if (!fault->body.isEmpty()) reply->body = fault->body;
    } else if (fault && fault->kind == u"malformed") {
        // Status 200 with a string that is cut off, so the client fails in its JSON parser and not
        // on the status.
        reply = StubReply{200, "application/json", "{\"id\": \"broken"};
    } else if (fault && fault->kind == u"text_plain") {
        // Some peers label JSON as plain text; the answer itself is unchanged.
        reply->contentType = "text/plain; charset=utf-8";
    }
    // Only the answer is late. It is copied into the timer because the local reply is gone by
    // then, and it is dropped if the client has hung up meanwhile.
    if (fault && fault->kind == u"delay") {
        QTimer::singleShot(fault->delayMs, this, [guard, answer = *reply] {
            if (guard && guard->state() == QAbstractSocket::ConnectedState)
                writeReply(guard, answer);
        });
        return true;
    }
    writeReply(socket, *reply);
    return true;
}

void StubServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket) {
    writeReply(socket, StubReply::json(404, QJsonObject{{"detail", "Not Found"}}));
}
