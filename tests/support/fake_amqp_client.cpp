/*
 * Plays the broker in memory, so connection logic can be tested without a network. Each broker
 * operation notes its name, then waits on a gate, throws a scripted failure or succeeds, as far as
 * it has such a script. consume() remembers the tags it hands out as live; failConnection()
 * reports on them and close() drops them silently. AmqpLogCapture stands apart: it swaps the
 * process-wide Qt message handler and sets the AMQP lines aside.
 */
#include "fake_amqp_client.h"

#include <QLoggingCategory>

QCoro::Task<std::shared_ptr<AmqpChannel>> FakeAmqpClient::channel() {
    // Counted before the gate, so a call that is still waiting shows up too.
    ++channelCalls;
    calls << QStringLiteral("channel");
    if (channelGate) {
        // A copy, because the test may clear the optional while this coroutine is suspended.
        auto gate = *channelGate;
        co_await gate;
    }
    // Read after the gate, so a failure set during the wait still applies.
    std::optional<AmqpError> failure = channelFailure;
    if (!channelResults.empty()) {
        failure = channelResults.front();
        channelResults.pop_front();
    }
    if (failure) throw *failure;
    connected = true;
    co_return std::make_shared<AmqpChannel>(1);
}

QCoro::Task<void> FakeAmqpClient::closeChannel(std::shared_ptr<AmqpChannel>) {
    calls << QStringLiteral("closeChannel");
    if (closeChannelFailure) throw *closeChannelFailure;
    co_return;
}

void FakeAmqpClient::failConnection(const AmqpError& e) {
    // Emptied before any signal goes out: a slot that consumes again adds its tag to a fresh list,
    // and a second failure does not report the same consumers twice.
    const QStringList consumers = std::exchange(m_liveConsumers, {});
    if (e.kind() == AmqpErrorKind::channel) {
        for (const auto& tag : consumers) Q_EMIT consumerFailed(tag, e);
        Q_EMIT connectionError(e);
        return;
    }
    // Cleared before the signals, so a slot that asks isConnected() gets false.
    connected = false;
    Q_EMIT connectionError(e);
    for (const auto& tag : consumers) Q_EMIT consumerEnded(tag);
}

QCoro::Task<void> FakeAmqpClient::close() {
    calls << QStringLiteral("close");
    connected = false;
    // Consumers stopped by our own close report no end.
    m_liveConsumers.clear();
    // Thrown last: the client counts as closed even when close() fails.
    if (closeFailure) throw *closeFailure;
    co_return;
}

QCoro::Task<void> FakeAmqpClient::declareExchange(std::shared_ptr<AmqpChannel>,
                                                  AmqpExchangeDeclaration declaration) {
    calls << QStringLiteral("declareExchange");
    // Stored before the failure check, so a test can look at a refused declaration.
    lastExchange = declaration;
    if (declareFailure) throw *declareFailure;
    co_return;
}

QCoro::Task<QString> FakeAmqpClient::declareQueue(std::shared_ptr<AmqpChannel>,
                                                  AmqpQueueDeclaration declaration) {
    calls << QStringLiteral("declareQueue");
    lastQueue = declaration;
    if (declareQueueGate) {
        auto gate = *declareQueueGate;
        co_await gate;
    }
    co_return QStringLiteral("amq.gen-fake");
}

QCoro::Task<void> FakeAmqpClient::bindQueue(std::shared_ptr<AmqpChannel>, QString, QString exchange,
                                            QString routingKey) {
    calls << QStringLiteral("bindQueue");
    lastBindExchange = exchange;
    lastBindRoutingKey = routingKey;
    co_return;
}

QCoro::Task<QString> FakeAmqpClient::consume(std::shared_ptr<AmqpChannel>, QString,
                                             AmqpConsumeOptions options) {
    calls << QStringLiteral("consume");
    lastConsume = options;
    // The counter is not reset by close(), so a tag is not used twice within one client.
    lastConsumerTag = QStringLiteral("ctag-%1").arg(++m_consumers);
    m_liveConsumers << lastConsumerTag;
    // A copy: g++ 12 moves from a member named in co_return.
    co_return QString(lastConsumerTag);
}

namespace {
// Shared by the process, because a message handler is a plain function and carries no object.
QStringList& captured() {
    static QStringList lines;
    return lines;
}
// There is one slot, so only one AmqpLogCapture may live at a time; a second would save
// captureHandler here, which would then forward to itself.
QtMessageHandler previousHandler = nullptr;

void captureHandler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (ctx.category && qstrcmp(ctx.category, "AMQP") == 0) {
        captured() << msg;
        return;
    }
    if (previousHandler) previousHandler(type, ctx, msg);
}
}  // namespace

AmqpLogCapture::AmqpLogCapture() {
    captured().clear();
    previousHandler = qInstallMessageHandler(captureHandler);
}

AmqpLogCapture::~AmqpLogCapture() {
    qInstallMessageHandler(previousHandler);
}

QStringList AmqpLogCapture::lines() const {
    return captured();
}

bool AmqpLogCapture::contains(const QString& text) const {
    return count(text) > 0;
}

int AmqpLogCapture::count(const QString& text) const {
    // Counts lines, not occurrences: a line that holds the text twice adds 1.
    int n = 0;
    for (const auto& l : captured()) n += l.contains(text) ? 1 : 0;
    return n;
}

void AmqpLogCapture::clear() {
    captured().clear();
}
