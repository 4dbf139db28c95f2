#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "app/services/amqp_client_rabbitmq.h"
#include "app/services/amqp_service.h"
#include "rabbit_test_broker.h"
#include "test_support.h"

namespace {
template <class T>
AmqpError failureOf(QCoro::Task<T> task) {
    try {
        awaitTask(std::move(task));
    } catch (const AmqpError& e) {
        return e;
    }
    return AmqpError(AmqpErrorKind::other, QStringLiteral("<no failure>"));
}

// Completes when the operation does, whatever the client does meanwhile; holds no client.
QCoro::Task<void> watch(QCoro::Task<std::shared_ptr<AmqpChannel>> operation, bool* done,
                        QString* error) {
    try {
        co_await std::move(operation);
    } catch (const AmqpError& e) {
        *error = e.toString();
    }
    *done = true;
}

// Relays connections made to its own loopback port to the test broker, once it listens.
struct TcpRelay {
    QTcpServer server;
    explicit TcpRelay(quint16 target) {
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, target] {
            while (QTcpSocket* in = server.nextPendingConnection()) {
                auto* out = new QTcpSocket(in);
                QObject::connect(in, &QTcpSocket::readyRead, out,
                                 [in, out] { out->write(in->readAll()); });
                QObject::connect(out, &QTcpSocket::readyRead, in,
                                 [in, out] { in->write(out->readAll()); });
                QObject::connect(out, &QTcpSocket::disconnected, in,
                                 &QTcpSocket::disconnectFromHost);
                QObject::connect(in, &QTcpSocket::disconnected, in, &QObject::deleteLater);
                out->connectToHost(QHostAddress::LocalHost, target);
            }
        });
    }
};

QString uniqueName(const char* what) {
    return QStringLiteral("gs-it-%1-%2")
        .arg(QLatin1String(what))
        .arg(QRandomGenerator::global()->generate());
}
}  // namespace

// The rabbitmq-c adapter against the private test broker.
class TestRabbitAmqpClient : public QObject {
    Q_OBJECT
    RabbitTestBroker broker;

private Q_SLOTS:
    void initTestCase() {
        if (!broker.isConfigured()) QSKIP("no test broker in the environment (run through ctest)");
    }

    void topologyConsumeAndReceive() {
        TestServices services;
        auto settings =
            broker.settings(AmqpService::randomConnectionName(QStringLiteral("guest-screen-app")));
        auto client = std::make_shared<AmqpClientRabbitmq>(settings);
        QSignalSpy deliveries(client.get(), &AmqpClient::delivered);

        auto channel = awaitTask(client->channel());
        QVERIFY(channel);
        QVERIFY(client->isConnected());
        const QString exchange = uniqueName("ex");
        // Named declarations: g++ 12 destroys braced temporaries passed to a coroutine twice.
        const AmqpExchangeDeclaration ex{exchange, QStringLiteral("direct"), false, true, true};
        awaitTask(client->declareExchange(channel, ex));
        const AmqpQueueDeclaration q{QString(), false, false, true, false};
        const QString queue = awaitTask(client->declareQueue(channel, q));
        QVERIFY2(queue.startsWith(QStringLiteral("amq.gen-")), qPrintable(queue));
        awaitTask(client->bindQueue(channel, queue, exchange, exchange));
        const AmqpConsumeOptions consume;
        const QString tag = awaitTask(client->consume(channel, queue, consume));
        QVERIFY(!tag.isEmpty());

        RabbitTestPublisher publisher(broker);
        publisher.publish(exchange, exchange, QByteArrayLiteral("{\"n\":1}"));
        publisher.publish(exchange, QStringLiteral("other-key"), QByteArrayLiteral("{\"n\":0}"));
        publisher.publish(exchange, exchange, QByteArrayLiteral("{\"n\":2}"));
        QTRY_COMPARE_WITH_TIMEOUT(deliveries.size(), 2, 10000);
        QCOMPARE(deliveries.at(0).at(0).toString(), tag);
        QCOMPARE(deliveries.at(0).at(1).toByteArray(), QByteArrayLiteral("{\"n\":1}"));
        QCOMPARE(deliveries.at(1).at(1).toByteArray(), QByteArrayLiteral("{\"n\":2}"));

        // The broker lists the connection under its random name.
        const QString listed =
            broker.node({QStringLiteral("ctl"), QStringLiteral("list_connections"),
                         QStringLiteral("client_properties")});
        QVERIFY2(listed.contains(settings.connectionName), qPrintable(listed));

        QSignalSpy ended(client.get(), &AmqpClient::consumerEnded);
        awaitTask(client->close());
        QVERIFY(!client->isConnected());
        QTest::qWait(100);
        QCOMPARE(ended.size(), 0);  // our own close is not a stream end
    }

    // A burst that piled up while the UI thread was busy is handled one delivery per turn of
    // the event loop: whatever handling one released with deleteLater (the views a context
    // replaced) is gone before the next is handled, and the order holds.
    void burstIsHandledOneDeliveryPerLoopTurn() {
        TestServices services;
        auto client = std::make_shared<AmqpClientRabbitmq>(broker.settings());
        auto channel = awaitTask(client->channel());
        const QString exchange = uniqueName("burst");
        const AmqpExchangeDeclaration ex{exchange, QStringLiteral("direct"), false, true, true};
        awaitTask(client->declareExchange(channel, ex));
        const AmqpQueueDeclaration q{uniqueName("burst-q"), false, false, true, false};
        const QString queue = awaitTask(client->declareQueue(channel, q));
        awaitTask(client->bindQueue(channel, queue, exchange, exchange));
        const AmqpConsumeOptions consume;
        awaitTask(client->consume(channel, queue, consume));

        int alive = 0, mostAliveAtDelivery = 0;
        QList<QByteArray> bodies;
        QObject::connect(client.get(), &AmqpClient::delivered, client.get(),
                         [&](const QString&, const QByteArray& body) {
                             mostAliveAtDelivery = std::max(mostAliveAtDelivery, alive);
                             bodies << body;
                             auto* replaced = new QObject;
                             ++alive;
                             QObject::connect(replaced, &QObject::destroyed, [&alive] { --alive; });
                             replaced->deleteLater();
                         });
        constexpr int kBurst = 40;
        RabbitTestPublisher publisher(broker);
        // Blocks this thread (no event loop) until the worker has handed a whole burst over.
        const auto handedOver = [&] {
            QElapsedTimer waited;
            waited.start();
            while (client->waitingCalls() < kBurst && waited.elapsed() < 30000) QThread::msleep(2);
            return client->waitingCalls() >= kBurst;
        };
        for (int i = 0; i < kBurst; ++i)
            publisher.publish(exchange, exchange, QByteArray::number(i));
        QVERIFY(handedOver());
        QTRY_COMPARE_WITH_TIMEOUT(bodies.size(), kBurst, 10000);
        for (int i = 0; i < kBurst; ++i) QCOMPARE(bodies[i], QByteArray::number(i));
        QCOMPARE(mostAliveAtDelivery, 0);

        // Dropped while deliveries still wait for their turn: they go with it, and nothing keeps
        // the worker alive once its thread has closed the connection.
        const int workersBefore = AmqpClientRabbitmq::liveWorkers();
        for (int i = 0; i < kBurst; ++i) publisher.publish(exchange, exchange, "late");
        QVERIFY(handedOver());
        client.reset();
        QTRY_COMPARE_WITH_TIMEOUT(AmqpClientRabbitmq::liveWorkers(), workersBefore - 1, 5000);
        QCOMPARE(bodies.size(), kBurst);
    }

    void refusedLoginIsAConnectionErrorWithoutRetries() {
        TestServices services;
        auto settings = broker.settings();
        settings.password = QStringLiteral("wrong");
        settings.reconnectWaitTime = Millis(5000);
        AmqpClientRabbitmq client(settings);
        QElapsedTimer t;
        t.start();
        const AmqpError e = failureOf(client.channel());
        QCOMPARE(int(e.kind()), int(AmqpErrorKind::connection));
        QVERIFY2(e.toString().contains(QStringLiteral("ACCESS_REFUSED")), qPrintable(e.toString()));
        QVERIFY2(t.elapsed() < 5000, "a refused login is not retried");
    }

    void nothingListeningFailsAfterTheAttempts() {
        TestServices services;
        auto settings = broker.settings();
        settings.port = broker.port + 3;  // loopback, nobody there
        settings.maxConnectionAttempts = 3;
        settings.reconnectWaitTime = Millis(50);
        AmqpClientRabbitmq client(settings);
        const AmqpError e = failureOf(client.channel());
        QCOMPARE(int(e.kind()), int(AmqpErrorKind::connectionFailed));
        QVERIFY2(e.toString().contains(QStringLiteral("after 3 attempts")),
                 qPrintable(e.toString()));
        QVERIFY(e.isProtocolError());
    }

    void missingExchangeIsAChannelError() {
        TestServices services;
        AmqpClientRabbitmq client(broker.settings());
        auto channel = awaitTask(client.channel());
        AmqpExchangeDeclaration passive{uniqueName("missing")};
        passive.passive = true;
        const AmqpError e = failureOf(client.declareExchange(channel, passive));
        QCOMPARE(int(e.kind()), int(AmqpErrorKind::channel));
        QVERIFY2(e.toString().contains(QStringLiteral("NOT_FOUND")), qPrintable(e.toString()));
        // The connection itself survives a channel error.
        auto again = awaitTask(client.channel());
        const AmqpExchangeDeclaration ok{uniqueName("ok"), QStringLiteral("direct"), false, false,
                                         true};
        awaitTask(client.declareExchange(again, ok));
    }

    // A peer that accepts the socket and never answers the handshake keeps the worker inside
    // rabbitmq-c for up to 30 seconds: closing and destroying the client return regardless, and
    // the worker's late end reaches no destroyed object.
    void closingNeverWaitsForTheWorker() {
        TestServices services;
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        auto settings = broker.settings();
        settings.port = silent.serverPort();
        settings.maxConnectionAttempts = 1;
        auto client = std::make_shared<AmqpClientRabbitmq>(settings);
        bool done = false;
        QString error;
        auto pending = watch(client->channel(), &done, &error);
        QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 10000);
        QTcpSocket* peer = silent.nextPendingConnection();

        awaitTask(client->close());
        QVERIFY(!client->isConnected());
        QVERIFY(!done);  // the worker is still waiting for the handshake
        QCOMPARE(peer->state(), QAbstractSocket::ConnectedState);
        client.reset();
        QCOMPARE(peer->state(), QAbstractSocket::ConnectedState);

        peer->close();  // now the worker gives up
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY2(!error.isEmpty(), "the operation fails");
        QTest::qWait(100);
    }

    // A replaced client that is still trying to connect stops between its attempts at once.
    void closeStopsTheConnectionAttempts() {
        TestServices services;
        auto settings = broker.settings();
        settings.port = broker.port + 3;  // loopback, nobody there
        settings.maxConnectionAttempts = 5;
        settings.reconnectWaitTime = Millis(1500);
        AmqpClientRabbitmq client(settings);
        bool done = false;
        QString error;
        auto pending = watch(client.channel(), &done, &error);
        QTest::qWait(200);  // the first attempt is refused; the worker waits for the second
        QVERIFY(!done);
        awaitTask(client.close());
        // Long before the 4 remaining attempts 1.5 s apart would be through.
        QTRY_VERIFY_WITH_TIMEOUT(done, 1000);
        QVERIFY2(error.contains(QStringLiteral("client closed")), qPrintable(error));
    }

    // Between the retry table's attempts the port of a broker that was away is probed: its
    // return ends a long wait at once instead of after it.
    void brokerReturnEndsTheWaitBetweenAttempts() {
        TestServices services;
        TcpRelay relay(quint16(broker.port));
        QVERIFY(relay.server.listen(QHostAddress::LocalHost));
        const quint16 port = relay.server.serverPort();
        relay.server.close();  // nobody listens: the first attempt is refused
        auto settings = broker.settings();
        settings.port = port;
        settings.maxConnectionAttempts = 3;
        settings.reconnectWaitTime = Millis(20000);
        settings.brokerProbePeriod = Millis(200);
        AmqpClientRabbitmq client(settings);
        bool done = false;
        QString error;
        auto pending = watch(client.channel(), &done, &error);
        QTest::qWait(300);  // refused; the worker waits for its second attempt
        QVERIFY(!done);
        QVERIFY(relay.server.listen(QHostAddress::LocalHost, port));
        // Far within the 20 s wait.
        QTRY_VERIFY_WITH_TIMEOUT(done, 3000);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(client.isConnected());
        awaitTask(client.close());
    }

    // Kept last: it restarts the shared broker.
    void brokerRestartReachesServiceWhichReconnects() {
        TestServices services;
        ServiceRegistry::instance().registerSingleton<Scheduler>(std::make_shared<RealScheduler>());
        auto service = std::make_shared<AmqpService>(
            broker.settings(QStringLiteral("guest-screen-app")), AmqpClientRabbitmq::factory());
        int connected = 0, disconnected = 0;
        QStringList errors;
        service->onConnected = [&] { ++connected; };
        service->onDisconnected = [&] { ++disconnected; };
        service->onError = [&](const AmqpError& e) { errors << e.toString(); };
        service->connect();
        QTRY_COMPARE_WITH_TIMEOUT(connected, 1, 15000);

        auto client = service->client();
        auto channel = service->channel();
        const AmqpQueueDeclaration q{QString(), false, false, true, false};
        const QString queue = awaitTask(client->declareQueue(channel, q));
        const AmqpConsumeOptions consume;
        awaitTask(client->consume(channel, queue, consume));
        QSignalSpy ended(client.get(), &AmqpClient::consumerEnded);

        const QString out = broker.node({QStringLiteral("restart")});
        QVERIFY2(out.contains(QStringLiteral("up on")), qPrintable(out));
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 30000);
        QVERIFY2(errors.first().startsWith(QStringLiteral("ConnectionException")),
                 qPrintable(errors.join('\n')));
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 5000);  // after the error, in order
        QTRY_VERIFY_WITH_TIMEOUT(disconnected >= 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(connected, 2, 90000);
        QVERIFY(service->channel());
        // Counted until this connection has lasted; the refill runs on the fake clock in the
        // unit tests.
        QVERIFY(service->reconnectAttempt() > 0);
        awaitTask(client->close());
    }
};

QTEST_GUILESS_MAIN(TestRabbitAmqpClient)
#include "test_rabbit_amqp_client.moc"
