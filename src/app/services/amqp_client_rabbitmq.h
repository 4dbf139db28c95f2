#pragma once

#include <memory>

#include "app/services/amqp_client.h"

// AmqpClient on rabbitmq-c. Every rabbitmq-c call happens on one worker thread that holds
// only the connection; results come back to the owner's thread as queued calls. While
// connected the worker keeps reading frames, which is also what keeps heartbeats going.
// Closing or destroying the client never waits for that thread.
class AmqpClientRabbitmq : public AmqpClient {
    Q_OBJECT
public:
    explicit AmqpClientRabbitmq(AmqpConnectionSettings settings, QObject* parent = nullptr);
    // Lets the worker go without waiting: it closes the connection on its own thread and
    // pending operations fail.
    ~AmqpClientRabbitmq() override;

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
    bool isConnected() const override { return m_connected; }

    static AmqpClientFactory factory();
    // Workers not yet destroyed, retired ones included: each holds a connection state, so a
    // long run must not keep any beyond its thread.
    static int liveWorkers();
    // Deliveries and other word from the worker handed over and still waiting for their turn.
    int waitingCalls() const;

private:
    class Worker;
    std::shared_ptr<Worker> worker();

    const AmqpConnectionSettings m_settings;
    std::shared_ptr<Worker> m_worker;
    bool m_connected = false;
};
