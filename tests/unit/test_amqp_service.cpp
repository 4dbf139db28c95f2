/*
 * Follows an AMQP connection through connecting, failing, delayed retries and recovery, with a
 * fake client in place of a broker. The service gets its client from the factory, and the test
 * reaches the same client through last() to script failures, inject errors and count channel
 * requests. Outcomes are read from the callbacks counted in Hooks, from captured log lines and
 * from the service's own counters. Retries wait on the fake scheduler in TestServices, so they run
 * only when a test advances it.
 */
#include <QtTest>

#include "app/services/amqp_service.h"
#include "fake_amqp_client.h"
#include "test_support.h"

namespace {
// The kind matters: connectionFailed is one of those that start a reconnect, as the table in
// errorKindsDecideReconnect_data shows.
AmqpError refused() {
    return AmqpError(AmqpErrorKind::connectionFailed, QStringLiteral("refused"));
}

// The connection name is only the base. The service puts a random prefix in front of it before the
// settings reach the client.
AmqpConnectionSettings settings() {
    AmqpConnectionSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.connectionName = QStringLiteral("guest-screen-app");
    return s;
}

// Counts the service's callbacks. The lambdas hold a pointer to this object, so it must not be
// moved or copied elsewhere once attached.
struct Hooks {
    int connected = 0, disconnected = 0;
    QStringList errors;
    void attach(AmqpService& s) {
        s.onConnected = [this] { ++connected; };
        s.onDisconnected = [this] { ++disconnected; };
        s.onError = [this](const AmqpError& e) { errors << e.toString(); };
    }
};

// Builds the line logged for an attempt. The budget shown already has that attempt taken off, so
// the first one out of five reads attempt 1, budget 4.
QString attemptLine(int attempt, int budget) {
    return QStringLiteral(" [*] Попытка переподключения[%1] оставшийсяБюджет[%2]")
        .arg(attempt)
        .arg(budget);
}
}  // namespace

class TestAmqpService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectionNameIsRandomAndSentToClient() {
        TestServices services;
        const QString a = AmqpService::randomConnectionName(QStringLiteral("guest-screen-app"));
        const QString b = AmqpService::randomConnectionName(QStringLiteral("guest-screen-app"));
        const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9]{8}_guest-screen-app$"));
        QVERIFY2(shape.match(a).hasMatch(), qPrintable(a));
        QVERIFY2(shape.match(b).hasMatch(), qPrintable(b));
        // The names share their suffix, so only the eight random characters in front are compared.
        QVERIFY(a.left(8) != b.left(8));

        FakeAmqpClientFactory factory;
        auto service = std::make_shared<AmqpService>(settings(), factory.factory());
        // The client can be inspected before connect is called, because the service asks the
        // factory for it during construction.
        QVERIFY(shape.match(factory.last().settings.connectionName).hasMatch());
        QCOMPARE(service->remainingBudget(), 5);
        QCOMPARE(service->reconnectAttempt(), 0);
        QVERIFY(!service->isReconnecting());
        QCOMPARE(factory.last().channelCalls, 0);  // creating does not connect
    }

    void successfulConnectKeepsChannelAndTellsListener() {
        TestServices services;
        AmqpLogCapture log;
        FakeAmqpClientFactory factory;
        auto service = std::make_shared<AmqpService>(settings(), factory.factory());
        Hooks hooks;
        hooks.attach(*service);
        service->connect();
        QCOMPARE(hooks.connected, 1);
        QVERIFY(service->channel());
        // The line carries a hash of the client and the next one a hash of the channel, so the
        // test proves that these very objects were logged. The escape sequence is part of the
        // logged text and has to match too.
        QVERIFY(log.contains(QStringLiteral(" [*] AMQP запрошено подключение client[") +
                             amqpHash(service->client().get()) +
                             QStringLiteral("] reconnectAttempt[0] оставшийсяБюджет[5]")));
        QVERIFY(log.contains(QStringLiteral("\x1b[32m AMQP client Connected channel[") +
                             amqpHash(service->channel().get()) + u']'));
    }

    // Four quick attempts 1.5 s apart, the fifth waits a minute, then a fresh series with the
    // attempt number still counting.
    void failingReconnectSeries() {
        TestServices services;
        AmqpLogCapture log;
        FakeAmqpClientFactory factory;
        // Has to be set before the service is constructed, since that is when the client is made.
        // The failure is permanent: every channel request in this test is refused.
        factory.setup = [](FakeAmqpClient& c) { c.channelFailure = refused(); };
        auto service = std::make_shared<AmqpService>(settings(), factory.factory());
        Hooks hooks;
        hooks.attach(*service);
        auto& client = factory.last();
        auto& clock = services.scheduler();

        // The first failure is handled inside connect itself, so attempt 1 is logged and the
        // disconnect reported before the clock moves.
        service->connect();  // fails: attempt 1
        QCOMPARE(client.channelCalls, 1);
        QVERIFY(log.contains(attemptLine(1, 4)));
        QCOMPARE(hooks.disconnected, 1);
        QVERIFY(service->isReconnecting());
        for (int attempt = 2; attempt <= 4; ++attempt) {
            // One millisecond before the delay is over nothing may happen; the next one triggers
            // the request. Attempt 3, for example, leaves a budget of 5 - 3 = 2.
            clock.advance(Millis(1499));
            QCOMPARE(client.channelCalls, attempt - 1);
            clock.advance(Millis(1));
            QCOMPARE(client.channelCalls, attempt);
            QVERIFY2(log.contains(attemptLine(attempt, 5 - attempt)),
                     qPrintable(log.lines().join('\n')));
        }
        QCOMPARE(hooks.disconnected, 4);
        clock.advance(Millis(1500));  // fifth attempt: budget spent
        QCOMPARE(client.channelCalls, 5);
        QVERIFY(log.contains(attemptLine(5, 0)));
        QVERIFY(log.contains(
            QStringLiteral(" [*] Серия попыток AMQP исчерпана; повтор через 1 минуту")));
        QCOMPARE(hooks.disconnected, 4);  // the pause closes nothing
        QVERIFY(service->isReconnecting());

        // During the pause further errors are skipped.
        client.failConnection(AmqpError(AmqpErrorKind::connection, QStringLiteral("again")));
        QVERIFY(log.contains(QStringLiteral(" [*] Переподключение уже выполняется, пропускаем")));
        clock.advance(Millis(59999));
        QCOMPARE(client.channelCalls, 5);
        clock.advance(Millis(1));
        QCOMPARE(client.channelCalls, 6);
        // After the pause the budget is back at 5 while the attempt number stays at 5. The sixth
        // failure therefore logs attempt 6 with budget 4.
        QVERIFY(log.contains(QStringLiteral("reconnectAttempt[5] оставшийсяБюджет[5]")));
        QVERIFY(log.contains(attemptLine(6, 4)));
        QCOMPARE(hooks.connected, 0);
        // Six refused channel requests plus the one error injected during the pause.
        QCOMPARE(hooks.errors.size(), 7);
        // Failures 1 to 4 and 6 each close the client. The fifth only starts the pause, so six
        // failures give five closes.
        QCOMPARE(client.calls.count(QStringLiteral("close")), 5);
    }

    void successResetsBudget() {
        TestServices services;
        AmqpLogCapture log;
        FakeAmqpClientFactory factory;
        factory.setup = [](FakeAmqpClient& c) {
            // The results are used up in order, one per channel request: three refusals, then an
            // empty optional that stands for success.
            c.channelResults = {refused(), refused(), refused(), std::nullopt};
        };
        auto service = std::make_shared<AmqpService>(settings(), factory.factory());
        Hooks hooks;
        hooks.attach(*service);
        service->connect();
        // The first request fails at once and the retries follow at 1500, 3000 and 4500 ms. The
        // last of them is the fourth request, the one that succeeds.
        services.scheduler().advance(Millis(3 * 1500));
        QCOMPARE(hooks.connected, 1);
        QVERIFY(!service->isReconnecting());
        // The budget refills once the connection has lasted, not on the connect itself: a
        // broker that accepts and drops at once works through the series and its pause.
        QCOMPARE(service->reconnectAttempt(), 3);
        // Three failures took the budget from 5 to 2, and the successful connect leaves both
        // counters as they were.
        QCOMPARE(service->remainingBudget(), 2);
        services.scheduler().advance(AmqpService::kSettleAfter);
        QCOMPARE(service->reconnectAttempt(), 0);
        QCOMPARE(service->remainingBudget(), 5);

        // The first series already logged attempt 1 with budget 4. Without clearing, the check
        // below would pass on that old line.
        log.clear();
        factory.last().failConnection(
            AmqpError(AmqpErrorKind::connection, QStringLiteral("closed")));
        QVERIFY2(log.contains(attemptLine(1, 4)), qPrintable(log.lines().join('\n')));
        // The order counts: the channel is closed before the client that it belongs to.
        QCOMPARE(factory.last().calls.mid(factory.last().calls.size() - 2),
                 (QStringList{"closeChannel", "close"}));
    }

    // Heartbeat and other errors are reported and logged but leave the connection alone; the
    // remaining kinds start a reconnect.
    void errorKindsDecideReconnect_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("reconnects");
        QTest::newRow("connection failed") << int(AmqpErrorKind::connectionFailed) << true;
        QTest::newRow("connection") << int(AmqpErrorKind::connection) << true;
        QTest::newRow("channel") << int(AmqpErrorKind::channel) << true;
        QTest::newRow("fatal") << int(AmqpErrorKind::fatal) << true;
        QTest::newRow("heartbeat") << int(AmqpErrorKind::heartbeatFailed) << false;
        QTest::newRow("other") << int(AmqpErrorKind::other) << false;
    }

    void errorKindsDecideReconnect() {
        QFETCH(int, kind);
        QFETCH(bool, reconnects);
        TestServices services;
        AmqpLogCapture log;
        FakeAmqpClientFactory factory;
        auto service = std::make_shared<AmqpService>(settings(), factory.factory());
        Hooks hooks;
        hooks.attach(*service);
        service->connect();
        const AmqpError error(AmqpErrorKind(kind), QStringLiteral("boom"));
        factory.last().failConnection(error);
        QCOMPARE(hooks.errors, QStringList{error.toString()});
        // This line is written before the reconnect begins, so it shows no reconnect running and a
        // full budget of 5 even for the kinds that start one.
        QVERIFY(log.contains(QStringLiteral(" [*] Исключение AMQP ") + error.toString() +
                             QStringLiteral(" идетПереподключение[false] оставшийсяБюджет[5]")));
        QCOMPARE(log.contains(attemptLine(1, 4)), reconnects);
        QCOMPARE(hooks.disconnected, reconnects ? 1 : 0);
        services.scheduler().advance(Millis(1500));
        // Two requests are the original connect plus one retry after 1500 ms. Without a reconnect
        // the count stays at one.
        QCOMPARE(factory.last().channelCalls, reconnects ? 2 : 1);
    }

    // A close that fails must not stop the reconnect: the failure is logged, the channel is still
    // let go and the retry runs on time.
    void closeFailuresAreLoggedAndReconnectGoesOn() {
        TestServices services;
        AmqpLogCapture log;
        FakeAmqpClientFactory factory;
        auto service = std::make_shared<AmqpService>(settings(), factory.factory());
        Hooks hooks;
        hooks.attach(*service);
        service->connect();
        auto& client = factory.last();
        client.closeChannelFailure = AmqpError(AmqpErrorKind::other, QStringLiteral("ch"));
        client.closeFailure = AmqpError(AmqpErrorKind::other, QStringLiteral("cl"));
        // The first error starts the reconnect and runs into both failing closes. The second
        // arrives while that reconnect is pending and is skipped, so the attempt, the skip and the
        // disconnect are each counted once.
        client.failConnection(AmqpError(AmqpErrorKind::connection, QStringLiteral("x")));
        client.failConnection(AmqpError(AmqpErrorKind::connection, QStringLiteral("y")));
        QVERIFY(
            log.contains(QStringLiteral(" [*] Не удалось закрыть канал во время переподключения")));
        QVERIFY(log.contains(
            QStringLiteral(" [*] Не удалось закрыть клиент во время переподключения")));
        QCOMPARE(log.count(QStringLiteral(" [*] Попытка переподключения[")), 1);
        QCOMPARE(log.count(QStringLiteral(" [*] Переподключение уже выполняется, пропускаем")), 1);
        QCOMPARE(hooks.disconnected, 1);
        QVERIFY(!service->channel());
        services.scheduler().advance(Millis(1500));
        // One connect from the start of the test and one from the retry.
        QCOMPARE(hooks.connected, 2);
    }

    void detachedServiceStopsReacting() {
        TestServices services;
        FakeAmqpClientFactory factory;
        factory.setup = [](FakeAmqpClient& c) { c.channelFailure = refused(); };
        auto service = std::make_shared<AmqpService>(settings(), factory.factory());
        Hooks hooks;
        hooks.attach(*service);
        service->connect();
        QCOMPARE(factory.last().channelCalls, 1);
        // Called while the retry from the failed connect is still pending, so detaching has to
        // cancel or disarm it as well.
        service->detach();
        // Two minutes cover both the 1.5 s retry delay and the one-minute pause, so a surviving
        // timer of either kind would show up as another channel request.
        services.scheduler().advance(Millis(120000));
        QCOMPARE(factory.last().channelCalls, 1);
        factory.last().failConnection(refused());
        // The single error is the one from the failed connect. The error raised after detaching
        // must not reach the listener.
        QCOMPARE(hooks.errors.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAmqpService)
#include "test_amqp_service.moc"
