#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "support/errors/app_error.h"
#include "support/libs/records/json_serializable_model.h"
#include "support/utils/scheduler.h"

class QNetworkAccessManager;

using HeaderList = QList<QPair<QString, QString>>;

// Body of an outgoing request: nothing, a JSON value, form fields (in order) or raw bytes.
struct RequestBody {
    enum class Kind { None, Json, Form, Raw };
    Kind kind = Kind::None;
    ordered_json json;
    QList<QPair<QString, QString>> form;
    QByteArray raw;

    static RequestBody fromJson(ordered_json j) {
        RequestBody b;
        b.kind = Kind::Json;
        b.json = std::move(j);
        return b;
    }
    static RequestBody fromForm(QList<QPair<QString, QString>> fields) {
        RequestBody b;
        b.kind = Kind::Form;
        b.form = std::move(fields);
        return b;
    }
    QByteArray bytes() const;
    // JSON text for a JSON value, url-encoded fields for a form, the raw text otherwise.
    QString text() const;
};

// Everything about one outgoing request; interceptors may change it before it leaves.
struct RequestOptions {
    QString method = QStringLiteral("GET");
    QString baseUrl;
    QString path;
    QList<QPair<QString, QString>> query;
    HeaderList headers;
    QVariantMap extras;
    RequestBody body;
    QString contentType;
    Millis connectTimeout{30000};
    Millis sendTimeout{30000};
    Millis receiveTimeout{30000};

    QUrl uri() const;
    // The full address as the log and the reports write it.
    QString fullAddress() const { return uri().toString(QUrl::FullyEncoded); }
    std::optional<QString> header(const QString& name) const;
    void setHeader(const QString& name, const QString& value);
    void removeHeader(const QString& name);
};

// An HTTP answer, with the request that produced it.
struct HttpResponse {
    int statusCode = 0;
    QString statusMessage;
    HeaderList headers;  // names lower-case, in arrival order
    QByteArray bodyBytes;
    std::optional<ordered_json> json;  // set when the body is JSON text
    RequestOptions request;

    QString bodyText() const { return QString::fromUtf8(bodyBytes); }
    std::optional<QString> header(const QString& name) const;
    bool isSuccess() const { return statusCode >= 200 && statusCode < 300; }
};

// Failure of the HTTP client itself; carries the answer when the server gave an error status.
class HttpClientError : public AppError {
public:
    enum class Type {
        connectionTimeout,
        sendTimeout,
        receiveTimeout,
        badResponse,
        cancel,
        connectionError,
        unknown
    };

    HttpClientError(Type type, RequestOptions request, std::optional<HttpResponse> response,
                    QString error);

    QString toString() const override;
    static QString typeText(Type type);

    Type type;
    RequestOptions request;
    std::optional<HttpResponse> response;
    // Text form of the underlying error (the transport's message or the cause).
    QString error;
};

// One link of a client's chain. A failure is passed on by throwing (the same or another
// HttpClientError) and resolved by returning an answer.
class Interceptor {
public:
    virtual ~Interceptor() = default;
    virtual QCoro::Task<void> onRequest(RequestOptions& options);
    virtual QCoro::Task<void> onResponse(HttpResponse& response);
    virtual QCoro::Task<HttpResponse> onError(HttpClientError error);
};

// Lets coroutines through one at a time, in arrival order.
class AsyncQueueLock {
public:
    struct Awaiter {
        AsyncQueueLock* lock;
        bool await_ready() {
            if (!lock->m_busy) {
                lock->m_busy = true;
                return true;
            }
            return false;
        }
        void await_suspend(std::coroutine_handle<> h) { lock->m_waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    Awaiter acquire() { return Awaiter{this}; }
    void release();
    bool isBusy() const { return m_busy; }

private:
    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};

// Error interceptor whose failures are handled one after another.
class QueuedInterceptor : public Interceptor {
public:
    QCoro::Task<HttpResponse> onError(HttpClientError error) final;

protected:
    virtual QCoro::Task<HttpResponse> onErrorQueued(HttpClientError error);

private:
    AsyncQueueLock m_lock;
};

// An HTTP client with time-outs and an ordered chain of interceptors.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    Millis connectTimeout{30000};
    Millis sendTimeout{30000};
    Millis receiveTimeout{30000};
    QString baseUrl;

    std::vector<std::shared_ptr<Interceptor>>& interceptors() { return m_interceptors; }

    // A request through the whole chain; fails with HttpClientError.
    QCoro::Task<HttpResponse> request(QString method, QString path,
                                      QList<QPair<QString, QString>> query = {},
                                      RequestBody body = {}, QVariantMap extras = {},
                                      QString contentType = {});
    QCoro::Task<HttpResponse> fetch(RequestOptions options);

private:
    QCoro::Task<HttpResponse> send(RequestOptions options);

    std::unique_ptr<QNetworkAccessManager> m_nam;
    std::vector<std::shared_ptr<Interceptor>> m_interceptors;
};
