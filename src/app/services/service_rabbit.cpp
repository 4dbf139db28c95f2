#include "app/services/service_rabbit.h"

#include "app/models/rabbit.h"
#include "app/services/amqp_client_rabbitmq.h"
#include "app/services/amqp_service.h"
#include "app/services/service_connection_health.h"
#include "configs/config.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/records/bounded_json.h"
#include "support/libs/rest/credential_mask.h"
#include "support/tools/tools_event_bus.h"
#include "support/utils/run_detached.h"

namespace {

constexpr qint64 kFutureLimitSecs = 300;
constexpr qint64 kReorderToleranceMs = 10000;
constexpr Millis kConnectedWait{2000};
// What the log keeps of a body: its head (method, terminal, time, the start of the context).
// The whole context is in the data inspector; every context update costs the log, the log
// viewer and the shipping alike, so a big order must not cost more than a small one.
constexpr qsizetype kLoggedBodyBytes = 4 * 1024;

QString dateText(const QDateTime& t) {
    return t.toString(Qt::ISODateWithMs);
}
QString dateText(const std::optional<QDateTime>& t) {
    return t ? dateText(*t) : QStringLiteral("null");
}
QString orNull(const std::optional<QString>& v) {
    return v ? *v : QStringLiteral("null");
}
QString boolText(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

constexpr int kAmqpsPort = 5671;

// "[broker] tls": true or false say so; unset, the broker's TLS port means TLS.
void applyBrokerTls(AmqpConnectionSettings& s) {
    const auto config = sl<Config>();
    const QString tls = config->value(QStringLiteral("broker/tls")).trimmed().toLower();
    if (tls == u"true") {
        s.tls = true;
    } else if (tls == u"false") {
        s.tls = false;
    } else {
        if (!tls.isEmpty())
            logE(QStringLiteral("Настройка broker/tls не true и не false value[") + tls +
                 QStringLiteral("], решает порт брокера"));
        s.tls = s.port == kAmqpsPort;
    }
    s.caFile = config->value(QStringLiteral("broker/ca_file")).trimmed();
}

}  // namespace

ServiceRabbit::ServiceRabbit(std::shared_ptr<ServiceRabbitLink> link, AmqpClientFactory factory)
    : m_link(std::move(link)),
      m_factory(factory ? std::move(factory) : AmqpClientRabbitmq::factory()),
      m_scheduler(sl<Scheduler>()) {}

ServiceRabbit::~ServiceRabbit() {
    // Nothing can be awaited here: drop the connection; the client closes it on destruction.
    m_isDisposed = true;
    m_recoverTimer.cancel();
    m_connectWait.cancel();
    m_startDeadline.cancel();
    m_settleTimer.cancel();
    if (m_amqp) m_amqp->detach();
    if (m_pendingStart && !m_pendingStart->isCompleted()) {
        m_pendingStart->completeError(
            std::make_exception_ptr(AppError(QStringLiteral("Отключено от AMQP сервера."))));
    }
}

std::shared_ptr<ServiceConnectionHealth> ServiceRabbit::health() const {
    return sl<ServiceConnectionHealth>();
}

QString ServiceRabbit::routingName() const {
    return m_link->terminalId() + u'-' + kComponentKey;
}

AmqpConnectionSettings ServiceRabbit::connectionSettings(const RabbitMQConfig& config) {
    AmqpConnectionSettings s;
    s.host = config.host;
    bool ok = false;
    const int port = config.port.toInt(&ok);
    s.port = ok ? port : 5672;
    s.virtualHost = config.vhost;
    s.user = config.user;
    s.password = config.password;
    applyBrokerTls(s);
    s.maxConnectionAttempts = 5;
    s.reconnectWaitTime = Millis(1500);
    s.brokerProbePeriod = ProbedWait::probePeriod();
    s.maxChannels = 0;
    s.maxFrameSize = 4096;
    s.heartbeatPeriod = std::chrono::seconds(5);
    s.maxMissedHeartbeats = 3;
    s.connectionName = kComponentKey;
    return s;
}

QCoro::Task<void> ServiceRabbit::startListen(RabbitMQConfig config) {
    auto self = shared_from_this();
    m_rabbitMqConfig = config;
    logI(QStringLiteral("Rabbit startListen запрошен host[") + config.host +
         QStringLiteral("] port[") + config.port + QStringLiteral("] vhost[") + config.vhost +
         QStringLiteral("] user[") + config.user + u']');
    {
        // A recovery restarts a connection whose loss is already counted.
        auto stopping = stop(!m_isRecovering);
        co_await stopping;
    }
    m_prevCreatedAt.reset();

    auto amqp = std::make_shared<AmqpService>(connectionSettings(config), m_factory);
    m_amqp = amqp;
    Completer start;
    m_pendingStart = start;
    m_startStep = QStringLiteral("подключение к брокеру");
    // A broker that takes TCP and never finishes the handshake, or a declaration nobody
    // answers, must not hold the screen for minutes: the caller's retry alert comes instead.
    m_startDeadline.cancel();
    std::weak_ptr<ServiceRabbit> weakSelf = weak_from_this();
    m_startDeadline = m_scheduler->singleShot(
        kStartDeadline, guarded("ServiceRabbit.startDeadline", [weakSelf, start]() mutable {
            auto self = weakSelf.lock();
            if (!self || start.isCompleted()) return;
            const QString text = QStringLiteral("Rabbit startListen: старт не завершился за [") +
                                 QString::number(kStartDeadline.count() / 1000) +
                                 QStringLiteral("] сек, завис шаг[") + self->m_startStep + u']';
            logE(text);
            start.completeError(std::make_exception_ptr(AppError(text)));
        }));
    std::weak_ptr<AmqpService> weakAmqp = amqp;
    amqp->onConnected = [this, start, weakAmqp] {
        m_linkUp = true;
        afterConnected(start, weakAmqp);
    };
    amqp->onDisconnected = [this, start]() mutable {
        onDisconnected();
        if (!start.isCompleted()) {
            start.completeError(
                std::make_exception_ptr(AppError(QStringLiteral("Отключено от AMQP сервера."))));
        }
    };
    amqp->onError = [this, start](const AmqpError& error) mutable {
        onError(error);
        if (!start.isCompleted()) {
            start.completeError(std::make_exception_ptr(error));
        } else if (!error.isProtocolError()) {
            // Protocol failures are reconnected by the broker connection itself; anything
            // else (missed heartbeats) has nothing behind it but us.
            recoverAfterLoss();
        }
    };
    runDetached(amqp->connect());
    co_await start;
}

// The broker gets 2 seconds after a connect before the topology is declared.
void ServiceRabbit::afterConnected(Completer start, std::weak_ptr<AmqpService> amqp) {
    m_connectWait.cancel();
    m_startStep = QStringLiteral("ожидание 2 с перед объявлением");
    std::weak_ptr<ServiceRabbit> weak = weak_from_this();
    m_connectWait = m_scheduler->singleShot(kConnectedWait, [weak, start, amqp] {
        if (auto self = weak.lock()) runDetached(self->runConnected(start, amqp));
    });
}

QCoro::Task<void> ServiceRabbit::runConnected(Completer start,
                                              std::weak_ptr<AmqpService> weakAmqp) {
    auto self = shared_from_this();
    auto amqp = weakAmqp.lock();
    if (!amqp || amqp != m_amqp || amqp->isDetached()) co_return;  // replaced meanwhile
    std::exception_ptr failure;
    try {
        auto connecting = onConnected();
        co_await connecting;
    } catch (...) {
        failure = std::current_exception();
    }
    // Stopped or replaced while declaring: the stop has settled the start already.
    if (amqp != m_amqp || amqp->isDetached()) co_return;
    if (!failure) {
        if (!start.isCompleted()) {
            m_startDeadline.cancel();
            start.complete();
        }
        co_return;
    }
    // A connection without a consumer is a lost one: it must not pass for connected. When the
    // connection reported its loss meanwhile, that loss is counted and recovered already.
    const bool alreadyLost = !m_linkUp;
    if (!alreadyLost) {
        health()->markRabbitError(errorText(failure));
        m_isConnected = false;
        markLinkLost();
        _markContextResyncRequired();
    }
    if (!start.isCompleted()) {
        m_startDeadline.cancel();
        start.completeError(failure);
    } else if (!alreadyLost) {
        // Nobody else saw this loss: the broker connection itself looks healthy.
        recoverAfterLoss();
    }
}

QCoro::Task<void> ServiceRabbit::stopListen() {
    auto stopping = stop(true);
    co_await stopping;
}

QCoro::Task<void> ServiceRabbit::stop(bool countDisconnect) {
    auto self = shared_from_this();
    logI(QStringLiteral("Rabbit stopListen запрошен isConnected[") + boolText(m_isConnected) +
         u']');
    if (countDisconnect || m_isConnected) health()->markRabbitDisconnected();
    ++m_linkSerial;
    m_connectWait.cancel();
    m_startDeadline.cancel();
    m_settleTimer.cancel();
    m_settled = false;
    m_queue.clear();
    m_linkUp = false;
    dropConsumerConnections();
    auto amqp = std::exchange(m_amqp, nullptr);
    m_isConnected = false;
    // A start still waiting for this connection can no longer succeed.
    if (m_pendingStart && !m_pendingStart->isCompleted()) {
        auto pending = *m_pendingStart;
        m_pendingStart.reset();
        pending.completeError(
            std::make_exception_ptr(AppError(QStringLiteral("Отключено от AMQP сервера."))));
    }
    // After the start above: a recovery resumed by it must leave no retry behind.
    m_recoverTimer.cancel();
    if (!amqp) co_return;
    // The old connection must not reconnect behind our back or call us any more.
    amqp->detach();
    auto client = amqp->client();
    // Closed whatever its state: a client still trying to connect stops trying now.
    std::exception_ptr failure;
    try {
        auto closing = client->close();
        co_await closing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logE(QStringLiteral("Rabbit stopListen: не удалось закрыть клиент"), errorText(failure));
}

QCoro::Task<void> ServiceRabbit::onConnected() {
    auto self = shared_from_this();
    auto amqp = m_amqp;
    if (!amqp) co_return;
    const bool resyncRequired = m_isContextResyncRequired;
    auto client = amqp->client();
    auto channel = amqp->channel();
    logI(QStringLiteral("Подключено к AMQP серверу. client: ") + amqpHash(client.get()) +
         QStringLiteral(", channel: ") + amqpHash(channel.get()));
    health()->markRabbitConnected();
    m_isConnected = true;
    m_recoverTimer.cancel();
    // The back-off starts over only once this connection has lasted: one that drops at once
    // keeps counting up the table.
    m_settled = false;
    m_settleTimer.cancel();
    std::weak_ptr<ServiceRabbit> weak = weak_from_this();
    m_settleTimer = m_scheduler->singleShot(kSettleAfter, [weak] {
        if (auto self = weak.lock()) {
            self->m_settled = true;
            self->m_quickLosses = 0;
            self->m_recoverAttempt = 0;
        }
    });

    const QString name = routingName();
    QString queue, tag;
    std::exception_ptr failure;
    try {
        if (!channel) {
            m_startStep = QStringLiteral("открытие канала");
            logI(QStringLiteral("Missing channel"));
            auto opening = client->channel();
            channel = co_await opening;
            logI(QStringLiteral("onChannel ") + amqpHash(channel.get()));
        }
        AmqpExchangeDeclaration exchange;
        exchange.name = name;
        exchange.type = QStringLiteral("direct");
        exchange.durable = true;
        exchange.autoDelete = true;
        m_startStep = QStringLiteral("объявление exchange");
        auto declaring = client->declareExchange(channel, exchange);
        co_await declaring;
        logI(QStringLiteral("onExchange Channel ") + amqpHash(channel.get()) +
             QStringLiteral(" name ") + name);

        AmqpQueueDeclaration privateQueue;
        privateQueue.exclusive = true;
        m_startStep = QStringLiteral("объявление очереди");
        auto declaringQueue = client->declareQueue(channel, privateQueue);
        queue = co_await declaringQueue;
        m_startStep = QStringLiteral("привязка очереди");
        auto binding = client->bindQueue(channel, queue, name, name);
        co_await binding;
        m_startStep = QStringLiteral("запуск consumer");
        AmqpConsumeOptions consume;
        consume.noAck = true;
        auto consuming = client->consume(channel, queue, consume);
        tag = co_await consuming;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logE(QStringLiteral("Error: ") + errorText(failure));
        std::rethrow_exception(failure);
    }
    const int generation = ++m_consumerGeneration;
    logI(QStringLiteral("onConsumer Channel ") + amqpHash(channel.get()) +
         QStringLiteral(" queue ") + queue);
    m_queue = queue;
    listen(client, tag, queue, generation);

    m_hasStartedConsumer = true;
    if (resyncRequired) {
        m_isContextResyncRequired = false;
        runDetached(_resyncContextAfterReconnect());
    }
}

void ServiceRabbit::listen(const std::shared_ptr<AmqpClient>& client, const QString& tag,
                           const QString& queue, int generation) {
    // One consumer at a time: the same client reconnects many times over.
    dropConsumerConnections();
    m_consumerConnections << QObject::connect(
        client.get(), &AmqpClient::delivered, &m_guard,
        guarded("ServiceRabbit.delivered", [this, tag](const QString& t, const QByteArray& body) {
            if (t == tag) onMessage(body);
        }));
    m_consumerConnections << QObject::connect(
        client.get(), &AmqpClient::consumerFailed, &m_guard,
        guarded("ServiceRabbit.consumerFailed",
                [this, tag, queue, generation](const QString& t, const AmqpError& e) {
                    if (t != tag || generation != m_consumerGeneration) return;
                    onStreamFailed(queue, e.toString(), false);
                }));
    m_consumerConnections << QObject::connect(
        client.get(), &AmqpClient::consumerEnded, &m_guard,
        guarded("ServiceRabbit.consumerEnded", [this, tag, queue, generation](const QString& t) {
            if (t != tag || generation != m_consumerGeneration) return;
            onStreamFailed(queue, QString(), true);
        }));
}

void ServiceRabbit::dropConsumerConnections() {
    for (const auto& c : std::as_const(m_consumerConnections)) QObject::disconnect(c);
    m_consumerConnections.clear();
}

void ServiceRabbit::onStreamFailed(const QString& queue, const QString& error, bool ended) {
    // The connection under the consumer went away and that loss is handled already: the
    // consumer's end is part of it, not a second loss.
    if (!m_linkUp) {
        logT(QStringLiteral("Rabbit consumer завершен вместе с подключением queue[") + queue +
             u']');
        return;
    }
    if (ended) {
        logI(QStringLiteral("Rabbit consumer завершен queue[") + queue + u']');
    } else {
        logE(QStringLiteral("Ошибка потока Rabbit consumer queue[") + queue + u']', error);
        health()->markRabbitError(error);
    }
    m_isConnected = false;
    markLinkLost();
    _markContextResyncRequired();
    recoverAfterLoss();
}

// Counts a loss once, whichever callback reports it first.
void ServiceRabbit::markLinkLost() {
    m_connectWait.cancel();
    m_settleTimer.cancel();
    if (!std::exchange(m_linkUp, false)) return;
    health()->markRabbitDisconnected();
}

void ServiceRabbit::onDisconnected() {
    auto client = m_amqp ? m_amqp->client() : nullptr;
    auto channel = m_amqp ? m_amqp->channel() : nullptr;
    logI(QStringLiteral("Отключено от AMQP сервера. client: ") + amqpHash(client.get()) +
         QStringLiteral(", channel: ") + amqpHash(channel.get()));
    markLinkLost();
    _markContextResyncRequired();
    m_isConnected = false;
}

void ServiceRabbit::onError(const AmqpError& error) {
    auto client = m_amqp ? m_amqp->client() : nullptr;
    auto channel = m_amqp ? m_amqp->channel() : nullptr;
    logE(QStringLiteral("An error occurred: ") + error.toString() + QStringLiteral(" client: ") +
         amqpHash(client.get()) + QStringLiteral(", channel: ") + amqpHash(channel.get()));
    health()->markRabbitError(error.toString());
    // Every error the connection reports means the connection (or its channel) is gone.
    markLinkLost();
    _markContextResyncRequired();
    m_isConnected = false;
}

void ServiceRabbit::_markContextResyncRequired() {
    // Before the first consumer the start-up subscribe fetches the context anyway.
    if (m_hasStartedConsumer) m_isContextResyncRequired = true;
}

QCoro::Task<void> ServiceRabbit::_resyncContextAfterReconnect() {
    auto self = shared_from_this();
    if (m_isResyncRunning) {
        logI(QStringLiteral("Rabbit reconnect context resync already running"));
        co_return;
    }
    m_isResyncRunning = true;
    logI(QStringLiteral("Rabbit reconnect: запрос актуального app context"));
    std::exception_ptr failure;
    try {
        auto subscribing = m_link->resubscribe();
        co_await subscribing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logE(QStringLiteral("Rabbit reconnect: не удалось обновить app context"),
             errorText(failure));
    m_isResyncRunning = false;
}

QCoro::Task<void> ServiceRabbit::recoverConnection() {
    auto self = shared_from_this();
    if (m_isDisposed || !m_rabbitMqConfig || m_isRecovering) co_return;
    m_isRecovering = true;
    logI(QStringLiteral("Rabbit recoverConnection: переподключение consumer"));
    m_prevCreatedAt.reset();
    std::exception_ptr failure;
    int serial = 0;
    try {
        auto starting = startListen(*m_rabbitMqConfig);
        serial = m_linkSerial;  // the start has stopped the old connection by now
        co_await starting;
    } catch (...) {
        failure = std::current_exception();
    }
    m_isRecovering = false;
    if (!failure) co_return;
    logE(QStringLiteral("Rabbit recoverConnection: ошибка"), errorText(failure));
    m_brokerAway = false;
    try {
        std::rethrow_exception(failure);
    } catch (const AmqpError& e) {
        m_brokerAway = e.kind() == AmqpErrorKind::connectionFailed;
    } catch (...) {
    }
    // A newer start or a stop owns the link now; retrying would tear it down.
    if (serial != m_linkSerial) co_return;
    dropConnectionForRetry();
}

// The back-off below is the one path of this recovery: the failed connection must not go on
// reconnecting by itself beside it.
void ServiceRabbit::dropConnectionForRetry() {
    if (auto amqp = m_amqp) {
        amqp->detach();
        runDetached(amqp->client()->close());
    }
    _scheduleRecoverRetry();
}

void ServiceRabbit::recoverAfterLoss() {
    // A loss is recovered at once; but when connections keep going soon after they were made (a
    // broker that accepts and then drops us), the back-off table paces the attempts instead of a
    // new connection every few seconds.
    if (m_settled || m_quickLosses++ == 0) {
        runDetached(recoverConnection());
        return;
    }
    logI(QStringLiteral("Rabbit recoverConnection: подключение продержалось меньше [") +
         QString::number(kSettleAfter.count() / 1000) + QStringLiteral("] сек, повтор по таблице"));
    dropConnectionForRetry();
}

bool ServiceRabbit::dropByTimeRule(const QString& reason, const std::optional<QDateTime>& createdAt,
                                   const QDateTime& now) {
    // A step back of our own clock must not stretch the window or freeze it.
    if (!m_timeDropsSince || *m_timeDropsSince > now) {
        m_timeDropsSince = now;
        return true;
    }
    const qint64 droppingMs = m_timeDropsSince->msecsTo(now);
    if (droppingMs < kClockStepAfter.count()) return true;
    // POS ahead of us: positive.
    const qint64 skewMs = createdAt ? now.msecsTo(*createdAt) : 0;
    const QString text =
        QStringLiteral(
            "Расхождение часов с кассой: правила времени отбрасывают все сообщения уже [") +
        QString::number(droppingMs / 1000) + QStringLiteral("] сек причина[") + reason +
        QStringLiteral("] расхождениеМс[") + QString::number(skewMs) +
        QStringLiteral("], новое сообщение принято за точку отсчета, запрашиваем контекст");
    logE(text);
    if (!std::exchange(m_clockSkewReported, true) && errorReporter) errorReporter(text);
    health()->markClockStep(skewMs, reason);
    m_clockAllowanceMs = std::max<qint64>(0, skewMs);
    m_prevCreatedAt.reset();
    m_timeDropsSince.reset();
    return false;
}

void ServiceRabbit::_scheduleRecoverRetry() {
    if (m_isDisposed || m_isConnected || m_recoverTimer.isActive()) return;
    const int n = m_recoverAttempt;
    m_recoverAttempt = n + 1;
    const int delaySec = n >= 5 ? 60 : std::min(60, 1 << (n + 1));
    logI(QStringLiteral("Rabbit recoverConnection: планируем повтор attempt[") +
         QString::number(n + 1) + QStringLiteral("] delaySec[") + QString::number(delaySec) + u']');
    std::weak_ptr<ServiceRabbit> weak = weak_from_this();
    const auto settings =
        m_rabbitMqConfig ? connectionSettings(*m_rabbitMqConfig) : AmqpConnectionSettings();
    m_recoverTimer.start(
        *m_scheduler, Millis(delaySec * 1000), settings.host, settings.port, m_brokerAway, [weak] {
            auto self = weak.lock();
            if (!self || self->m_isDisposed || self->m_isConnected) return;
            if (self->m_recoverTimer.wasCutShort()) {
                logI(QStringLiteral(
                    "Rabbit recoverConnection: брокер снова принимает подключения, повтор сейчас"));
            }
            runDetached(self->recoverConnection());
        });
}

void ServiceRabbit::onMessage(const QByteArray& body) {
    sl<ToolsEventBus>()->post(EventAppContextIncoming{});
    // Parsed once, for the masked log line and the decoding both; a body too deep or too long
    // is refused before any tree of it exists.
    const ordered_json parsed = bounded_json::tryParse(body);
    // Bodies carry the settings PIN and whatever else a peer puts in them: logged masked only.
    // Of a long one only the head is written, and only the head is masked: a big order costs
    // the log no more than a small one.
    QString shown = parsed.is_discarded()
                        ? CredentialMask::maskText(QString::fromUtf8(body.left(kLoggedBodyBytes)))
                        : CredentialMask::maskedJsonText(parsed, kLoggedBodyBytes);
    if (parsed.is_discarded() ? body.size() > kLoggedBodyBytes : shown.size() > kLoggedBodyBytes) {
        shown = shown.left(kLoggedBodyBytes) + QStringLiteral("… [обрезано, всего байт ") +
                QString::number(body.size()) + u']';
    }
    logD(QStringLiteral("Received ") + shown);
    auto monitor = health();
    monitor->markRabbitMessageReceived();
    try {
        // Not JSON: parsed again for the reader's own error text. Read in place otherwise: a
        // copy of a big order's tree costs as much as its parse.
        const RabbitMessage message = parsed.is_discarded()
                                          ? RabbitMessage::fromJson(bounded_json::parse(body))
                                          : RabbitMessage::fromJson(parsed);
        QString messageTerminalId, messageComponentKey;
        if (const auto* task = message.createTaskData()) {
            messageTerminalId = task->terminalId;
            messageComponentKey = task->componentKey;
        } else if (const auto* update = message.updateConfigData()) {
            messageTerminalId = update->terminalId;
            messageComponentKey = update->key;
        }
        const QString terminalId = m_link->terminalId();
        if (messageTerminalId != terminalId || messageComponentKey != kComponentKey) {
            logT(QStringLiteral(
                     "Игнор сообщения: не совпали terminalId или componentKey messageTerminalId[") +
                 messageTerminalId + QStringLiteral("] expectedTerminalId[") + terminalId +
                 QStringLiteral("] messageComponentKey[") + messageComponentKey +
                 QStringLiteral("] expectedComponentKey[") + kComponentKey + u']');
            monitor->markRabbitIgnored(kIgnoredAddress);
            return;
        }
        if (message.isConfigUpdate()) {
            m_link->updateConfig(message.updateConfigData()->data);
            return;
        }
        if (!message.isGsUpdateContext()) {
            logT(QStringLiteral("Игнор rabbit-сообщения с неподдерживаемым методом method[") +
                 message.method + u']');
            monitor->markRabbitIgnored(kIgnoredMethod);
            return;
        }
        const CreateTaskData& task = *message.createTaskData();
        const AppContext& context = task.payload;
        const std::optional<QString> paired = m_link->pairedTerminalId();
        if (!paired || !context.terminalId || *paired != *context.terminalId) {
            logI(QStringLiteral("Игнор сообщения от другого терминала. messageTerminalId[") +
                 messageTerminalId + QStringLiteral("] contextTerminalId[") +
                 orNull(context.terminalId) + QStringLiteral("] payloadTerminalId[") +
                 orNull(paired) + u']');
            monitor->markRabbitIgnored(kIgnoredPairing);
            return;
        }

        const QDateTime now = m_scheduler->now();
        // After an accepted clock step the POS may run that much ahead of us.
        const QDateTime futureLimit = now.addMSecs(m_clockAllowanceMs).addSecs(kFutureLimitSecs);
        if (m_prevCreatedAt && *m_prevCreatedAt > futureLimit) {
            logE(QStringLiteral("Сброс некорректного prevCreatedAt из будущего prevCreatedAt[") +
                 dateText(m_prevCreatedAt) + QStringLiteral("] now[") + dateText(now) + u']');
            m_prevCreatedAt.reset();
        }
        // A time rule set aside because every message has been dropped by one for too long.
        bool clockStepTaken = false;
        if (task.createdAt && *task.createdAt > futureLimit) {
            logE(QStringLiteral(
                     "Игнор сообщения с подозрительным createdAt из будущего newCreatedAt[") +
                 dateText(task.createdAt) + QStringLiteral("] now[") + dateText(now) + u']');
            if (dropByTimeRule(kIgnoredFuture, task.createdAt, now)) {
                monitor->markRabbitIgnored(kIgnoredFuture);
                return;
            }
            clockStepTaken = true;
        }
        if (!clockStepTaken && m_prevCreatedAt && task.createdAt &&
            *task.createdAt < *m_prevCreatedAt) {
            const qint64 delta = task.createdAt->msecsTo(*m_prevCreatedAt);
            const QString detail = QStringLiteral("prevCreatedAt[") + dateText(m_prevCreatedAt) +
                                   QStringLiteral("] newCreatedAt[") + dateText(task.createdAt) +
                                   QStringLiteral("] deltaMs[") + QString::number(delta) + u']';
            if (delta > kReorderToleranceMs) {
                logI(QStringLiteral("Игнор старого сообщения. ") + detail);
                if (dropByTimeRule(kIgnoredOld, task.createdAt, now)) {
                    monitor->markRabbitIgnored(kIgnoredOld);
                    return;
                }
                clockStepTaken = true;
            } else {
                logI(QStringLiteral("Принимаем слегка несортированное сообщение ") + detail);
            }
        }
        m_timeDropsSince.reset();
        // Our clock has caught up with the POS again: the allowance is not needed any more.
        if (!clockStepTaken && m_clockAllowanceMs > 0 && task.createdAt &&
            *task.createdAt <= now.addSecs(kFutureLimitSecs))
            m_clockAllowanceMs = 0;
        if (!task.createdAt) {
            logI(QStringLiteral("Применяем контекст без createdAt prevCreatedAt[") +
                 dateText(m_prevCreatedAt) + QStringLiteral("] contextTerminalId[") +
                 orNull(context.terminalId) + u']');
        }
        m_prevCreatedAt = task.createdAt;

        const auto& order = context.order;
        logI(QStringLiteral("Применяем app context createdAt[") + dateText(task.createdAt) +
             QStringLiteral("] currentIikoScreen[") + orNull(context.currentIikoScreen) +
             QStringLiteral("] orderOpened[") +
             (context.orderOpened ? boolText(*context.orderOpened) : QStringLiteral("null")) +
             QStringLiteral("] orderId[") + (order ? order->id : QStringLiteral("null")) +
             QStringLiteral("] orderNumber[") +
             (order ? orNull(order->number) : QStringLiteral("null")) + u']');
        m_link->setContext(context);
        monitor->markContextUpdated(task.createdAt);
        // What was dropped meanwhile is lost: ask the POS for what it shows now.
        if (clockStepTaken) runDetached(_resyncContextAfterReconnect());
    } catch (const std::exception& e) {
        const QString error = errorText(e);
        logE(QStringLiteral("Failed decode payload [") + shown + u']', error);
        monitor->markRabbitDecodeError(error);
        if (errorReporter) errorReporter(error);
    }
}

QCoro::Task<void> ServiceRabbit::onDispose() {
    auto self = shared_from_this();
    m_isDisposed = true;
    m_recoverTimer.cancel();
    auto stopping = stopListen();
    co_await stopping;
}
