#pragma once

#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/amqp_client.h"
#include "support/utils/completer.h"

// A scripted AmqpClient: operations succeed at once unless the test queued a failure; the test
// drives deliveries, stream ends and connection errors by hand. Every call is written to `calls`.
// It reports what the rabbitmq-c adapter reports for the same events (the contract test runs
// one script against both).
class FakeAmqpClient : public AmqpClient {
    Q_OBJECT
public:
    explicit FakeAmqpClient(AmqpConnectionSettings settings) : settings(std::move(settings)) {}

    QCoro::Task<std::shared_ptr<AmqpChannel>> channel() override;
    QCoro::Task<void> closeChannel(std::shared_ptr<AmqpChannel> channel) override;
    QCoro::Task<void> close() override;
    QCoro::Task<void> declareExchange(std::shared_ptr<AmqpChannel> channel,
                                      AmqpExchangeDeclaration declaration) override;
    QCoro::Task<QString> declareQueue(std::shared_ptr<AmqpChannel> channel,
                                      AmqpQueueDeclaration declaration) override;
    QCoro::Task<void> bindQueue(std::shared_ptr<AmqpChannel> channel, QString queue,
                                QString exchange, QString routingKey) override;
    QCoro::Task<QString> consume(std::shared_ptr<AmqpChannel> channel, QString queue,
                                 AmqpConsumeOptions options) override;
    bool isConnected() const override { return connected; }

    // Script: the n-th channel() call fails with the n-th entry (nullopt: succeeds); when the
    // list runs out, `channelFailure` applies to every further call.
    std::deque<std::optional<AmqpError>> channelResults;
    std::optional<AmqpError> channelFailure;
    std::optional<AmqpError> closeFailure;
    std::optional<AmqpError> closeChannelFailure;
    std::optional<AmqpError> declareFailure;
    // While set, channel() waits for it: a client still connecting.
    std::optional<Completer> channelGate;
    // While set, declareQueue() waits for it: a broker that never answers a declaration.
    std::optional<Completer> declareQueueGate;

    // Drivers.
    void deliver(const QByteArray& body) { Q_EMIT delivered(lastConsumerTag, body); }
    void endConsumer() { Q_EMIT consumerEnded(lastConsumerTag); }
    void failConsumer(const AmqpError& e) { Q_EMIT consumerFailed(lastConsumerTag, e); }
    // As the broker or the network would: a channel error fails the consumers of the channel,
    // then reports; anything else takes the connection with it, reports, then ends every
    // consumer.
    void failConnection(const AmqpError& e);
    // Slots listening to deliveries: one per live consumer, not one per reconnect.
    int deliveryListeners() const { return receivers(SIGNAL(delivered(QString, QByteArray))); }

    AmqpConnectionSettings settings;
    QStringList calls;
    bool connected = false;
    int channelCalls = 0;
    QString lastConsumerTag;
    AmqpExchangeDeclaration lastExchange;
    AmqpQueueDeclaration lastQueue;
    AmqpConsumeOptions lastConsume;
    QString lastBindExchange, lastBindRoutingKey;

private:
    int m_consumers = 0;
    QStringList m_liveConsumers;
};

// Hands out FakeAmqpClients and keeps them; `setup` scripts each new one.
class FakeAmqpClientFactory {
public:
    std::function<void(FakeAmqpClient&)> setup;
    std::vector<std::shared_ptr<FakeAmqpClient>> clients;

    AmqpClientFactory factory() {
        return [this](const AmqpConnectionSettings& s) {
            auto c = std::make_shared<FakeAmqpClient>(s);
            if (setup) setup(*c);
            clients.push_back(c);
            return c;
        };
    }
    FakeAmqpClient& last() { return *clients.back(); }
};

// Collects the lines written under the "AMQP" logging category while it lives.
class AmqpLogCapture {
public:
    AmqpLogCapture();
    ~AmqpLogCapture();
    QStringList lines() const;
    bool contains(const QString& text) const;
    int count(const QString& text) const;
    void clear();
};
