#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/models/app_context.h"
#include "app/models/connect.h"
#include "app/services/amqp_client.h"
#include "app/services/amqp_port_probe.h"
#include "support/utils/completer.h"
#include "support/utils/scheduler.h"

class AmqpService;
class ServiceConnectionHealth;

// What the listener needs from the terminal side of the link: the display's own terminal id,
// the paired POS terminal, configuration updates, the context resync and the place accepted
// contexts go. The terminal and app context services provide it.
class ServiceRabbitLink {
public:
    virtual ~ServiceRabbitLink() = default;
    // ServiceTerminals.terminalId
    virtual QString terminalId() const = 0;
    // terminal id of ServicePayloads.payload.payload.connection; none without pairing
    virtual std::optional<QString> pairedTerminalId() const = 0;
    // ServiceTerminals.updateConfig
    virtual void updateConfig(const TerminalConfigData& data) = 0;
    // ServiceTerminals.sendSubscribe(source "rabbit_reconnect", restartTimerOnSuccess true,
    // isShowDefaultErrors false)
    virtual QCoro::Task<void> resubscribe() = 0;
    // ServiceAppContext.setContext
    virtual void setContext(const AppContext& context) = 0;
};

// The display's live feed: opens the broker connection, declares its exchange and private
// queue, consumes, filters each message (addressing, pairing, clock, ordering) and hands
// accepted contexts on. Recovers lost consumers with a back-off and resyncs the context after
// every reconnection.
class ServiceRabbit : public std::enable_shared_from_this<ServiceRabbit> {
public:
    static inline const QString kComponentKey = QStringLiteral("guest-screen-app");
    // Why a message was dropped, as the health monitor counts it.
    static inline const QString kIgnoredAddress =
        QStringLiteral("несовпадение_terminal_или_component");
    static inline const QString kIgnoredMethod = QStringLiteral("неподдерживаемый_метод");
    static inline const QString kIgnoredPairing = QStringLiteral("несовпадение_payload_terminal");
    static inline const QString kIgnoredFuture = QStringLiteral("createdAt_из_будущего");
    static inline const QString kIgnoredOld = QStringLiteral("старое_сообщение");
    // A start that has not reached a running consumer by then is failed, naming the hung step.
    static constexpr Millis kStartDeadline{30000};
    // A connection lost sooner than this did not last: a second such loss follows the back-off.
    static constexpr Millis kSettleAfter{10000};
    // Messages all dropped by the time rules for this long mean a clock step, not stragglers.
    static constexpr Millis kClockStepAfter{30000};

    explicit ServiceRabbit(std::shared_ptr<ServiceRabbitLink> link, AmqpClientFactory factory = {});
    ~ServiceRabbit();
    ServiceRabbit(const ServiceRabbit&) = delete;
    ServiceRabbit& operator=(const ServiceRabbit&) = delete;

    QCoro::Task<void> startListen(RabbitMQConfig config);
    QCoro::Task<void> stopListen();
    QCoro::Task<void> onConnected();
    void onDisconnected();
    void onError(const AmqpError& error);
    QCoro::Task<void> recoverConnection();
    void onMessage(const QByteArray& body);
    QCoro::Task<void> onDispose();

    // Where failures of message handling are reported besides the log (error reporting).
    std::function<void(const QString& error)> errorReporter;

    bool isConnected() const { return m_isConnected; }
    std::optional<QDateTime> prevCreatedAt() const { return m_prevCreatedAt; }
    int consumerGeneration() const { return m_consumerGeneration; }
    int recoverAttempt() const { return m_recoverAttempt; }
    bool isRecovering() const { return m_isRecovering; }
    bool isContextResyncRequired() const { return m_isContextResyncRequired; }
    std::shared_ptr<AmqpService> amqp() const { return m_amqp; }
    QString routingName() const;
    // The server-named private queue of the running consumer (empty without one).
    QString queueName() const { return m_queue; }
    // What the POS clock is allowed to run ahead of ours since a lasting step was accepted.
    qint64 clockAllowanceMs() const { return m_clockAllowanceMs; }

    static AmqpConnectionSettings connectionSettings(const RabbitMQConfig& config);

    void _scheduleRecoverRetry();
    void _markContextResyncRequired();
    QCoro::Task<void> _resyncContextAfterReconnect();

private:
    void afterConnected(Completer start, std::weak_ptr<AmqpService> amqp);
    QCoro::Task<void> runConnected(Completer start, std::weak_ptr<AmqpService> amqp);
    QCoro::Task<void> stop(bool countDisconnect);
    void listen(const std::shared_ptr<AmqpClient>& client, const QString& tag, const QString& queue,
                int generation);
    void dropConsumerConnections();
    void onStreamFailed(const QString& queue, const QString& error, bool ended);
    void markLinkLost();
    void recoverAfterLoss();
    void dropConnectionForRetry();
    // A message the time rules would drop: true to drop it, false when the drops have lasted
    // long enough to take it as the new reference.
    bool dropByTimeRule(const QString& reason, const std::optional<QDateTime>& createdAt,
                        const QDateTime& now);
    std::shared_ptr<ServiceConnectionHealth> health() const;

    std::shared_ptr<ServiceRabbitLink> m_link;
    AmqpClientFactory m_factory;
    std::shared_ptr<Scheduler> m_scheduler;
    std::shared_ptr<AmqpService> m_amqp;
    std::optional<Completer> m_pendingStart;
    TimerHandle m_connectWait;
    TimerHandle m_startDeadline;
    QString m_startStep;
    TimerHandle m_settleTimer;
    bool m_settled = false;
    // Losses of connections that did not last, since the last one that did.
    int m_quickLosses = 0;
    QString m_queue;
    // Since when every message has been dropped by a time rule (none: the last one was not).
    std::optional<QDateTime> m_timeDropsSince;
    qint64 m_clockAllowanceMs = 0;
    bool m_clockSkewReported = false;

    bool m_isConnected = false;
    std::optional<QDateTime> m_prevCreatedAt;
    std::optional<RabbitMQConfig> m_rabbitMqConfig;
    bool m_isRecovering = false;
    int m_consumerGeneration = 0;
    int m_recoverAttempt = 0;
    ProbedWait m_recoverTimer;
    // The last recovery failed because nobody answered on the broker's port.
    bool m_brokerAway = false;
    bool m_isDisposed = false;
    bool m_hasStartedConsumer = false;
    bool m_isContextResyncRequired = false;
    bool m_isResyncRunning = false;
    // The current connection is up and its loss has not been handled yet: one loss is counted
    // and recovered once, whichever callback reports it first.
    bool m_linkUp = false;
    // Bumped by every stop; a recovery whose start was stopped by a newer one gives up.
    int m_linkSerial = 0;
    QList<QMetaObject::Connection> m_consumerConnections;
    // Context of the client connections: they go when this service goes.
    QObject m_guard;
};
