/*
 * Keeps a broker connection going by reconnecting after protocol errors. connect() opens a channel
 * on the client; its failures and the client's own error signal both end in handleError(), which
 * tells the owner and may start reconnect(). That closes the old channel and client and schedules
 * the next connect(), so control runs in a loop. A budget of attempts, refilled after a long pause
 * or a connection that lasts, decides between the quick delay and the pause. Detaching breaks the
 * loop at whichever step comes next.
 */
#include "app/services/amqp_service.h"

#include <QLoggingCategory>
#include <random>

#include "support/app/service_registry.h"
#include "support/utils/run_detached.h"

Q_LOGGING_CATEGORY(lcAmqp, "AMQP")

void amqpLog(const QString& message, const std::optional<QString>& error) {
    // noquote() keeps Qt from quoting and escaping the text, so the colour sequence in the
    // connected message goes out unchanged.
    if (error)
        qCInfo(lcAmqp).noquote() << message + QStringLiteral("  ERROR: ") + *error;
    else
        qCInfo(lcAmqp).noquote() << message;
}

namespace {
QString boolText(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

// Puts eight random characters and an underscore before the name, as in "aK3xP09q_name", so that
// connections sharing a configured name can be told apart.
QString AmqpService::randomConnectionName(const QString& name) {
    static const QString alphabet =
        QStringLiteral("AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz1234567890");
    std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<int> pick(0, int(alphabet.size()) - 1);
    QString prefix;
    for (int i = 0; i < 8; ++i) prefix += alphabet.at(pick(rng));
    return prefix + u'_' + name;
}

AmqpService::AmqpService(AmqpConnectionSettings settings, const AmqpClientFactory& factory)
    : m_settings(std::move(settings)), m_scheduler(sl<Scheduler>()) {
    // Must come before the factory call, which receives these settings.
    m_settings.connectionName = randomConnectionName(m_settings.connectionName);
    m_client = factory(m_settings);
    QObject::connect(
        m_client.get(), &AmqpClient::connectionError, &m_guard,
        guarded("AmqpService.connectionError", [this](const AmqpError& e) { handleError(e); }));
}

AmqpService::~AmqpService() {
    m_pending.cancel();
    m_settle.cancel();
}

// Silences the service for good: timers stop, handlers are dropped and client signals are cut. The
// flag matters as well, because a coroutine already suspended in connect() or reconnect() cannot
// be cancelled here and checks it on resuming. The client itself is not closed.
void AmqpService::detach() {
    m_detached = true;
    m_pending.cancel();
    m_settle.cancel();
    onConnected = nullptr;
    onDisconnected = nullptr;
    onError = nullptr;
    QObject::disconnect(m_client.get(), nullptr, &m_guard, nullptr);
}

QCoro::Task<void> AmqpService::connect() {
    // Held in the coroutine frame, this keeps the service alive across the suspension even if its
    // owner lets go. It requires that a shared_ptr already owns the object.
    auto self = shared_from_this();
    auto client = m_client;
    amqpLog(QStringLiteral(" [*] AMQP запрошено подключение client[") + amqpHash(client.get()) +
            QStringLiteral("] reconnectAttempt[") + QString::number(m_reconnectAttempt) +
            QStringLiteral("] оставшийсяБюджет[") + QString::number(m_remainingBudget) + u']');
    std::shared_ptr<AmqpChannel> channel;
    std::exception_ptr failure;
    try {
        channel = co_await client->channel();
    } catch (...) {
        failure = std::current_exception();
    }
    // A detach during the wait for the channel discards the outcome: no channel is stored and no
    // failure is reported.
    if (m_detached) co_return;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const AmqpError& e) {
            handleError(e);
        } catch (...) {
            // Anything else becomes a plain error carrying its text; it is not reconnected.
            handleError(AmqpError(AmqpErrorKind::other, errorText(failure)));
        }
        co_return;
    }
    m_channel = channel;
    m_brokerAway = false;
    m_isReconnecting = false;
    // A broker that accepts and then drops us at once must work through the series and its
    // pause, not loop every few seconds on a budget that refills with every connect.
    m_settle.cancel();
    std::weak_ptr<AmqpService> weak = weak_from_this();
    m_settle = m_scheduler->singleShot(kSettleAfter, [weak] {
        auto self = weak.lock();
        if (!self || self->m_detached) return;
        self->m_remainingBudget = kBudget;
        self->m_reconnectAttempt = 0;
    });
    amqpLog(QStringLiteral("\x1b[32m AMQP client Connected channel[") + amqpHash(channel.get()) +
            u']');
    // Called last, so the handler finds the channel stored and the reconnect flag cleared.
    if (onConnected) onConnected();
}

void AmqpService::handleError(const AmqpError& error) {
    if (m_detached) return;
    // The handler may replace this connection and drop its last owner, and its own closure.
    const auto self = weak_from_this().lock();
    const auto handler = onError;
    // Passed on to the next wait by schedule(). After a failure to reach the broker, the first
    // accepted probe can shorten the wait; after another kind of error, a probe must first be
    // refused.
    m_brokerAway = error.kind() == AmqpErrorKind::connectionFailed;
    m_settle.cancel();
    amqpLog(QStringLiteral(" [*] Исключение AMQP ") + error.toString() +
                QStringLiteral(" идетПереподключение[") + boolText(m_isReconnecting) +
                QStringLiteral("] оставшийсяБюджет[") + QString::number(m_remainingBudget) + u']',
            error.toString());
    if (handler) handler(error);
    // The handler may have detached the service, so the flag is read again before a reconnect
    // starts.
    if (m_detached || !error.isProtocolError()) return;
    runDetached(reconnect());
}

// Runs step after the delay, or sooner if probes see the broker return. There is a single pending
// wait, so a new call replaces the previous one. The closure holds the service weakly and locks it
// only while step runs, so a waiting timer does not prolong its life.
void AmqpService::schedule(Millis delay, std::function<void(AmqpService&)> step) {
    std::weak_ptr<AmqpService> weak = weak_from_this();
    m_pending.start(*m_scheduler, delay, m_settings.host, m_settings.port, m_brokerAway,
                    [weak, step = std::move(step)] {
                        auto self = weak.lock();
                        if (!self || self->m_detached) return;
                        if (self->m_pending.wasCutShort()) {
                            amqpLog(QStringLiteral(
                                " [*] Брокер снова принимает подключения, ожидание прервано"));
                        }
                        step(*self);
                    });
}

QCoro::Task<void> AmqpService::reconnect() {
    auto self = shared_from_this();
    if (m_isReconnecting) {
        amqpLog(QStringLiteral(" [*] Переподключение уже выполняется, пропускаем"));
        co_return;
    }
    // Stays set through the closing and the wait, so errors raised meanwhile reach the handler but
    // start no second reconnect. The scheduled step clears it just before connect(), whose own
    // failure must be able to start the next round.
    m_isReconnecting = true;
    ++m_reconnectAttempt;
    --m_remainingBudget;
    amqpLog(QStringLiteral(" [*] Попытка переподключения[") + QString::number(m_reconnectAttempt) +
            QStringLiteral("] оставшийсяБюджет[") + QString::number(m_remainingBudget) + u']');

    // The budget was already lowered above: starting from 3, two calls leave 2 and 1 and take the
    // quick path, and the third reaches 0 and takes the pause.
    if (m_remainingBudget == 0) {
        amqpLog(QStringLiteral(" [*] Серия попыток AMQP исчерпана; повтор через 1 минуту"));
        schedule(kExhaustedPause, [](AmqpService& s) {
            s.m_remainingBudget = kBudget;
            s.m_isReconnecting = false;
            runDetached(s.connect());
        });
        co_return;
    }

    auto client = m_client;
    // The member is emptied before the suspension, so nobody picks up a channel that is being
    // closed. A failed close is only logged and does not stop the reconnect.
    if (auto channel = std::exchange(m_channel, nullptr)) {
        std::exception_ptr failure;
        try {
            co_await client->closeChannel(channel);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            amqpLog(QStringLiteral(" [*] Не удалось закрыть канал во время переподключения"),
                    errorText(failure));
        }
    }
    {
        std::exception_ptr failure;
        try {
            co_await client->close();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            amqpLog(QStringLiteral(" [*] Не удалось закрыть клиент во время переподключения"),
                    errorText(failure));
        }
    }
    if (m_detached) co_return;
    if (onDisconnected) onDisconnected();
    // onDisconnected may detach the service; without this second check, schedule() would start a
    // timer that detach() had just cancelled.
    if (m_detached) co_return;
    schedule(kQuickReconnectDelay, [](AmqpService& s) {
        s.m_isReconnecting = false;
        runDetached(s.connect());
    });
}
