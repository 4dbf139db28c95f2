#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/services/amqp_client.h"
#include "app/services/amqp_port_probe.h"
#include "support/utils/scheduler.h"

// Writes one line to the diagnostic log under the name "AMQP" (a Qt logging category, not the
// application logger).
void amqpLog(const QString& message, const std::optional<QString>& error = std::nullopt);

// One broker connection for the process: connects, keeps a channel, tells its listener when the
// connection is up, down or failing, and reconnects after protocol failures within a budget of
// attempts that refills after a one-minute pause.
class AmqpService : public std::enable_shared_from_this<AmqpService> {
public:
    static constexpr int kBudget = 5;
    static constexpr Millis kQuickReconnectDelay{1500};
    static constexpr Millis kExhaustedPause{60000};
    // The budget refills only once a connection has lasted this long.
    static constexpr Millis kSettleAfter{10000};

    AmqpService(AmqpConnectionSettings settings, const AmqpClientFactory& factory);
    ~AmqpService();
    AmqpService(const AmqpService&) = delete;
    AmqpService& operator=(const AmqpService&) = delete;

    // Never fails: failures go to onError and, for protocol errors, start a reconnect.
    QCoro::Task<void> connect();

    std::shared_ptr<AmqpClient> client() const { return m_client; }
    std::shared_ptr<AmqpChannel> channel() const { return m_channel; }
    const AmqpConnectionSettings& settings() const { return m_settings; }
    int remainingBudget() const { return m_remainingBudget; }
    bool isReconnecting() const { return m_isReconnecting; }
    int reconnectAttempt() const { return m_reconnectAttempt; }

    std::function<void()> onConnected;
    std::function<void()> onDisconnected;
    std::function<void(const AmqpError&)> onError;

    // Stops reacting for good: pending reconnects are dropped and no hook runs any more. Used
    // when the listener replaces this connection by a new one.
    void detach();
    bool isDetached() const { return m_detached; }

    // 8 random characters of [A-Za-z0-9], "_", then `name`.
    static QString randomConnectionName(const QString& name);

private:
    void handleError(const AmqpError& error);
    QCoro::Task<void> reconnect();
    void schedule(Millis delay, std::function<void(AmqpService&)> step);

    AmqpConnectionSettings m_settings;
    std::shared_ptr<Scheduler> m_scheduler;
    std::shared_ptr<AmqpClient> m_client;
    std::shared_ptr<AmqpChannel> m_channel;
    int m_remainingBudget = kBudget;
    bool m_isReconnecting = false;
    int m_reconnectAttempt = 0;
    bool m_detached = false;
    // The last failure was the broker not answering at all: a probe that gets through may end
    // the wait that follows.
    bool m_brokerAway = false;
    ProbedWait m_pending;
    TimerHandle m_settle;
    // Context of the client connections: they go when this service goes.
    QObject m_guard;
};
