#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "support/errors/app_error.h"
#include "support/utils/scheduler.h"

// What a broker connection is made with. The broker password lives here only in memory.
struct AmqpConnectionSettings {
    QString host;
    int port = 5672;
    QString virtualHost = QStringLiteral("/");
    QString user;
    QString password;
    // TLS to the broker. The peer's chain is checked against caFile (empty: the system's CA
    // store) and its certificate must name `host`.
    bool tls = false;
    QString caFile;
    // The addresses `host` stands for, tried in this order; unset: the system's resolver.
    std::function<QStringList(const QString& host)> resolveHost;
    int maxConnectionAttempts = 5;
    Millis reconnectWaitTime{1500};
    // While waiting between attempts on a broker that was away, how often its port is probed
    // to end the wait early; 0: wait it out.
    Millis brokerProbePeriod{0};
    int maxChannels = 0;
    int maxFrameSize = 4096;
    std::chrono::seconds heartbeatPeriod{5};
    int maxMissedHeartbeats = 3;
    // Sent as the "connection_name" client property.
    QString connectionName;
};

// The failure kinds the connection owner tells apart: the first four are protocol failures
// worth a reconnect, the rest are only reported.
enum class AmqpErrorKind {
    connectionFailed,  // every connection attempt failed
    connection,        // the broker closed or refused the connection, or the socket went away
    channel,           // the broker closed the channel (exchange or queue not found, ...)
    fatal,             // nothing to retry: unsupported authentication mechanism and the like
    heartbeatFailed,   // missed heartbeats
    other,
};

class AmqpError : public AppError {
public:
    AmqpError(AmqpErrorKind kind, QString message) : AppError(std::move(message)), m_kind(kind) {}

    AmqpErrorKind kind() const { return m_kind; }
    bool isProtocolError() const {
        return m_kind == AmqpErrorKind::connectionFailed || m_kind == AmqpErrorKind::connection ||
               m_kind == AmqpErrorKind::channel || m_kind == AmqpErrorKind::fatal;
    }
    static QString kindName(AmqpErrorKind kind);
    QString toString() const override {
        return kindName(m_kind) + QStringLiteral(": ") + m_message;
    }

private:
    AmqpErrorKind m_kind;
};

// A channel as the service layer sees it; its identity is what log lines print.
class AmqpChannel {
public:
    explicit AmqpChannel(int id) : m_id(id) {}
    int id() const { return m_id; }

private:
    int m_id;
};

struct AmqpExchangeDeclaration {
    QString name;
    QString type = QStringLiteral("direct");
    bool passive = false;
    bool durable = false;
    bool autoDelete = false;
    bool internal = false;
    bool noWait = false;
};

struct AmqpQueueDeclaration {
    QString name;  // empty: the server picks one
    bool passive = false;
    bool durable = false;
    bool exclusive = false;
    bool autoDelete = false;
    bool noWait = false;
};

struct AmqpConsumeOptions {
    QString consumerTag;  // empty: the server picks one
    bool noLocal = false;
    bool noAck = true;
    bool exclusive = false;
    bool noWait = false;
};

// The narrow face of an AMQP 0-9-1 client. Operations fail with AmqpError. Signals are
// emitted on the thread that owns the client (the UI thread).
class AmqpClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AmqpClient() override = default;

    // Connects first when not connected (with the settings' own attempts), then opens a channel.
    virtual QCoro::Task<std::shared_ptr<AmqpChannel>> channel() = 0;
    virtual QCoro::Task<void> closeChannel(std::shared_ptr<AmqpChannel> channel) = 0;
    // Closes the connection; consumers stopped this way do not report an end.
    virtual QCoro::Task<void> close() = 0;
    virtual QCoro::Task<void> declareExchange(std::shared_ptr<AmqpChannel> channel,
                                              AmqpExchangeDeclaration declaration) = 0;
    // Returns the queue name (the server's when the declaration left it empty).
    virtual QCoro::Task<QString> declareQueue(std::shared_ptr<AmqpChannel> channel,
                                              AmqpQueueDeclaration declaration) = 0;
    virtual QCoro::Task<void> bindQueue(std::shared_ptr<AmqpChannel> channel, QString queue,
                                        QString exchange, QString routingKey) = 0;
    // Returns the consumer tag that deliveries, failures and the end carry.
    virtual QCoro::Task<QString> consume(std::shared_ptr<AmqpChannel> channel, QString queue,
                                         AmqpConsumeOptions options) = 0;
    virtual bool isConnected() const = 0;

Q_SIGNALS:
    void delivered(const QString& consumerTag, const QByteArray& body);
    void consumerFailed(const QString& consumerTag, const AmqpError& error);
    // The broker cancelled the consumer or the connection under it went away.
    void consumerEnded(const QString& consumerTag);
    // Connection errors nobody was awaiting: the broker closing the connection, missed
    // heartbeats, a lost socket.
    void connectionError(const AmqpError& error);
};

using AmqpClientFactory = std::function<std::shared_ptr<AmqpClient>(const AmqpConnectionSettings&)>;

// Identity of an object for log lines, stable while it lives.
inline QString amqpHash(const void* object) {
    return object ? QString::number(reinterpret_cast<quintptr>(object) % 1000000007ULL)
                  : QStringLiteral("null");
}
