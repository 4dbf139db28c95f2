/*
 * Drives a single sequence of AMQP client calls twice, through the rabbitmq-c adapter and then
 * through the fake, and compares the text lines each run leaves. Signals and the results of
 * awaited calls go into one list, so the comparison covers their order as well as their content.
 * What has to be done differently for each client, such as breaking the connection or waiting for
 * signals, is passed in as callbacks, which keeps the sequence itself identical. The adapter is
 * checked against a literal list first, and the fake is then checked against the adapter.
 */
#include <QtTest>

#include "app/services/amqp_client_rabbitmq.h"
#include "fake_amqp_client.h"
#include "rabbit_test_broker.h"
#include "test_support.h"

namespace {
QString yesNo(bool v) {
    return v ? QStringLiteral("yes") : QStringLiteral("no");
}

// What a client reports while the script runs, as lines that do not depend on names the
// broker makes up.
class Recorder : public QObject {
public:
    // Written by the signal handlers and by the script alike; a line's position shows between
    // which steps a signal arrived.
    QStringList lines;
    // Set by the script once consuming has started; the handlers compare against it when a signal
    // arrives, not when they are connected.
    QString consumerTag;

    explicit Recorder(AmqpClient* client) {
        // With the recorder as context object, these connections end with it when the script
        // returns, so a later signal cannot write to a destroyed list.
        connect(client, &AmqpClient::connectionError, this, [this](const AmqpError& e) {
            lines << QStringLiteral("connectionError ") + AmqpError::kindName(e.kind());
        });
        connect(client, &AmqpClient::consumerEnded, this, [this](const QString& tag) {
            lines << QStringLiteral("consumerEnded ") +
                         (tag == consumerTag ? QStringLiteral("ours") : QStringLiteral("other"));
        });
        connect(client, &AmqpClient::consumerFailed, this,
                [this](const QString& tag, const AmqpError& e) {
                    // The expected list has no such line, so a single consumerFailed from either
                    // client fails the test.
                    lines << QStringLiteral("consumerFailed ") +
                                 (tag == consumerTag ? QStringLiteral("ours")
                                                     : QStringLiteral("other")) +
                                 u' ' + AmqpError::kindName(e.kind());
                });
    }
};

// Reduces an operation to its success or its error kind. The message text is left out, so the two
// clients may word the same failure differently. Exceptions other than AmqpError pass through and
// end the script.
template <class T>
QString outcome(QCoro::Task<T> task) {
    try {
        awaitTask(std::move(task), nullptr, 40000);
        return QStringLiteral("ok");
    } catch (const AmqpError& e) {
        return QStringLiteral("failed ") + AmqpError::kindName(e.kind());
    }
}

// How the script reaches the outside world: the real broker, or the fake's drivers.
struct Side {
    // Breaks the connection from outside, without the client's own close().
    std::function<void()> loseSocket;
    std::function<void()> beforeConflictingDeclare;
    // Lets queued reports arrive (the adapter reports from its worker thread): until `done`
    // holds, or for a while when nothing in particular is awaited.
    std::function<void(const std::function<bool()>&)> settle;
};

// Connect, consume, socket loss, declare failure, close.
QStringList runScript(AmqpClient& client, const QString& exchange, const Side& side) {
    // Connected before the first channel() call, so signals raised while connecting are recorded
    // too.
    Recorder r(&client);
    auto channel = awaitTask(client.channel(), nullptr, 40000);
    r.lines << QStringLiteral("connected ") + yesNo(client.isConnected());
    const AmqpExchangeDeclaration ex{exchange, QStringLiteral("direct"), false, true, true};
    // The line is appended only after the operation has finished, so a signal delivered during the
    // wait stands before its outcome.
    r.lines << QStringLiteral("declareExchange ") + outcome(client.declareExchange(channel, ex));
    const AmqpQueueDeclaration q{QString(), false, false, true, false};
    // Awaited directly because the returned name is needed below; a failure here throws out of the
    // script instead of becoming a line.
    const QString queue = awaitTask(client.declareQueue(channel, q));
    r.lines << QStringLiteral("bindQueue ") +
                   outcome(client.bindQueue(channel, queue, exchange, exchange));
    const AmqpConsumeOptions consume;
    r.consumerTag = awaitTask(client.consume(channel, queue, consume));
    r.lines << QStringLiteral("consuming ") + yesNo(!r.consumerTag.isEmpty());

    side.loseSocket();
    // last() needs a non-empty list, which the lines above guarantee. If another signal follows
    // consumerEnded before the check, the condition stays false and the adapter's wait runs to its
    // time limit.
    side.settle([&] { return r.lines.last().startsWith(QStringLiteral("consumerEnded")); });
    // Whatever else would come, comes now.
    side.settle([] { return false; });
    r.lines << QStringLiteral("after loss connected ") + yesNo(client.isConnected());

    // The earlier channel belonged to the lost connection; asking the same client again is what
    // makes it reconnect.
    channel = awaitTask(client.channel(), nullptr, 40000);
    r.lines << QStringLiteral("reconnected ") + yesNo(client.isConnected());
    const QString other = exchange + QStringLiteral("-flags");
    const AmqpExchangeDeclaration transient{other, QStringLiteral("direct"), false, false, false};
    r.lines << QStringLiteral("declare transient ") +
                   outcome(client.declareExchange(channel, transient));
    side.beforeConflictingDeclare();
    // Same name as the transient exchange but with the fourth value changed. A broker refuses to
    // redeclare an exchange with different properties, which closes the channel and leaves the
    // connection open.
    const AmqpExchangeDeclaration durable{other, QStringLiteral("direct"), false, true, false};
    r.lines << QStringLiteral("declare durable ") +
                   outcome(client.declareExchange(channel, durable));
    side.settle([] { return false; });
    r.lines << QStringLiteral("after channel error connected ") + yesNo(client.isConnected());

    r.lines << QStringLiteral("close ") + outcome(client.close());
    // Gives unwanted signals time to show up: the expected list has nothing between the close and
    // the final state.
    side.settle([] { return false; });
    r.lines << QStringLiteral("after close connected ") + yesNo(client.isConnected());
    return r.lines;
}
}  // namespace

// One script against the rabbitmq-c adapter on the real broker and against the fake that the
// unit tests use: both must report the same, or the unit tests prove nothing.
class TestRabbitAmqpContract : public QObject {
    Q_OBJECT
    RabbitTestBroker broker;

private Q_SLOTS:
    void initTestCase() {
        if (!broker.isConfigured()) QSKIP("no test broker in the environment (run through ctest)");
    }

    void fakeReportsWhatTheAdapterReports() {
        TestServices services;
        // The random suffix keeps runs on the same broker from meeting each other's exchanges.
        const QString exchange =
            QStringLiteral("gs-contract-%1").arg(QRandomGenerator::global()->generate());

        AmqpClientRabbitmq real(broker.settings(QStringLiteral("gs-contract")));
        Side realSide;
        realSide.loseSocket = [&] {
            broker.node({QStringLiteral("ctl"), QStringLiteral("close_all_connections"),
                         QStringLiteral("-p"), broker.vhost, QStringLiteral("contract")});
        };
        realSide.beforeConflictingDeclare = [] {};
        realSide.settle = [](const std::function<bool()>& done) {
            // Gives up quietly: what arrived is compared below.
            QElapsedTimer waited;
            // qWait runs the event loop, which delivers the reports queued by the worker thread. A
            // condition that is never true costs the full 3 seconds, and the script has three of
            // those, so this run takes at least 9 seconds.
            waited.start();
            while (!done() && waited.elapsed() < 3000) QTest::qWait(20);
        };
        const QStringList fromReal = runScript(real, exchange, realSide);

        FakeAmqpClient fake(broker.settings());
        Side fakeSide;
        fakeSide.loseSocket = [&] {
            // Only the error kind reaches the recorded lines, so this text does not affect the
            // comparison.
            fake.failConnection(AmqpError(AmqpErrorKind::connection,
                                          QStringLiteral("320 CONNECTION_FORCED - contract")));
        };
        fakeSide.beforeConflictingDeclare = [&] {
            // Set after the transient declaration, which is expected to succeed, and right before
            // the one expected to fail.
            fake.declareFailure = AmqpError(
                AmqpErrorKind::channel,
                QStringLiteral("exchange.declare: 406 PRECONDITION_FAILED - inequivalent arg"));
        };
        // Ignores the condition: one pass over the pending events replaces the timed wait.
        fakeSide.settle = [](const std::function<bool()>&) { QCoreApplication::processEvents(); };
        const QStringList fromFake = runScript(fake, exchange, fakeSide);

        // What the adapter is known to report; the fake must say the same.
        const QStringList expected{
            "connected yes",
            "declareExchange ok",
            "bindQueue ok",
            "consuming yes",
            "connectionError ConnectionException",
            "consumerEnded ours",
            "after loss connected no",
            "reconnected yes",
            "declare transient ok",
            "declare durable failed ChannelException",
            "after channel error connected yes",
            "close ok",
            "after close connected no",
        };
        // Printed before the comparisons, because a failing QCOMPARE leaves the function and the
        // second list would then go unseen.
        qInfo().noquote() << "adapter:" << fromReal.join(QStringLiteral(" | "));
        qInfo().noquote() << "fake:   " << fromFake.join(QStringLiteral(" | "));
        QCOMPARE(fromReal, expected);
        QCOMPARE(fromFake, fromReal);
    }
};

QTEST_GUILESS_MAIN(TestRabbitAmqpContract)
#include "test_rabbit_amqp_contract.moc"
