#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include "app/models/rabbit.h"
#include "app/services/amqp_client_rabbitmq.h"
#include "app/services/service_app_context.h"
#include "app/services/service_connection_health.h"
#include "app/services/service_rabbit.h"
#include "fake_rabbit_link.h"
#include "rabbit_test_broker.h"
#include "test_support.h"

namespace {
QByteArray contextMessage(const QString& display, const QDateTime& createdAt,
                          const QString& screen) {
    ordered_json context = ordered_json::object();
    context["terminalId"] = "POS-1";
    context["currentIikoScreen"] = screen.toStdString();
    context["orderOpened"] = true;
    ordered_json data = ordered_json::object();
    data["id"] = "task";
    data["terminal_id"] = display.toStdString();
    data["component_key"] = "guest-screen-app";
    data["relative_expiration"] = 60;
    data["method"] = "gs_update_context";
    data["payload"] = context;
    data["created_at"] = createdAt.toString(Qt::ISODateWithMs).toStdString();
    ordered_json m = ordered_json::object();
    m["method"] = "create_task";
    m["data"] = data;
    return QByteArray::fromStdString(m.dump());
}
// Accepted contexts go on to the real app context service, which posts the change event. A
// resubscribe answers with `latest`, as the POS plug-in answers with what it shows now.
struct AppContextLink : FakeRabbitLink {
    std::optional<AppContext> latest;
    void setContext(const AppContext& context) override {
        FakeRabbitLink::setContext(context);
        sl<ServiceAppContext>()->setContext(context);
    }
    QCoro::Task<void> resubscribe() override {
        auto subscribing = FakeRabbitLink::resubscribe();
        co_await subscribing;
        if (latest) setContext(*latest);
    }
};

AppContext screenContext(const QString& screen) {
    AppContext c;
    c.terminalId = QStringLiteral("POS-1");
    c.currentIikoScreen = screen;
    return c;
}
}  // namespace

// The live update listener on the real adapter against the private test broker.
class TestRabbitServiceRabbit : public QObject {
    Q_OBJECT
    RabbitTestBroker broker;

    struct Setup {
        TestServices services;
        std::shared_ptr<ToolsEventBus> bus = std::make_shared<ToolsEventBus>();
        std::shared_ptr<AppContextLink> link = std::make_shared<AppContextLink>();
        std::shared_ptr<ServiceConnectionHealth> health;
        std::shared_ptr<ServiceRabbit> rabbit;
        int clientsMade = 0;
        int events = 0;
        std::shared_ptr<EventBusSubscriber> subscription;

        explicit Setup(const QString& display) {
            auto& r = ServiceRegistry::instance();
            r.registerSingleton<Scheduler>(std::make_shared<RealScheduler>());
            r.registerLazySingleton<ServiceConnectionHealth>(
                [] { return std::make_shared<ServiceConnectionHealth>(); });
            health = r.get<ServiceConnectionHealth>();
            r.registerSingleton<ToolsEventBus>(bus);
            r.registerLazySingleton<ServiceAppContext>(
                [] { return std::make_shared<ServiceAppContext>(); });
            link->displayTerminalId = display;
            subscription = bus->subscribe<EventAppContextChanged>(
                [this](const EventAppContextChanged&) { ++events; });
            rabbit =
                std::make_shared<ServiceRabbit>(link, [this](const AmqpConnectionSettings& cs) {
                    ++clientsMade;
                    return AmqpClientRabbitmq::factory()(cs);
                });
        }
        ~Setup() { awaitTask(rabbit->onDispose()); }
    };

    RabbitMQConfig config() const {
        RabbitMQConfig c;
        c.host = broker.host;
        c.port = QString::number(broker.port);
        c.vhost = broker.vhost;
        c.user = broker.user;
        c.password = broker.password;
        return c;
    }

    static QString uniqueDisplay() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    QString ctl(const QStringList& args) const {
        return broker.node(QStringList{QStringLiteral("ctl")} + args);
    }
    void setConfigurePermission(const QString& pattern) const {
        ctl({QStringLiteral("set_permissions"), QStringLiteral("-p"), broker.vhost, broker.user,
             pattern, QStringLiteral(".*"), QStringLiteral(".*")});
    }

    // Publishes a context as the POS does and waits until it is the one applied.
    void publishLive(Setup& s, const QString& screen, int contextsAfter) {
        RabbitTestPublisher pos(broker);
        const QString routing = s.rabbit->routingName();
        pos.publish(
            routing, routing,
            contextMessage(s.link->displayTerminalId, QDateTime::currentDateTimeUtc(), screen));
        QTRY_COMPARE_WITH_TIMEOUT(s.link->contexts.size(), contextsAfter, 10000);
        QCOMPARE(s.link->contexts.last().currentIikoScreen, std::optional<QString>(screen));
    }

private Q_SLOTS:
    void initTestCase() {
        if (!broker.isConfigured()) QSKIP("no test broker in the environment (run through ctest)");
    }

    void publishedContextIsApplied() {
        Setup s(uniqueDisplay());
        awaitTask(s.rabbit->startListen(config()), nullptr, 30000);
        QVERIFY(s.rabbit->isConnected());
        RabbitTestPublisher pos(broker);
        const QString routing = s.rabbit->routingName();
        pos.publish(routing, routing,
                    contextMessage(s.link->displayTerminalId, QDateTime::currentDateTimeUtc(),
                                   QStringLiteral("OrderEditScreen")));
        QTRY_COMPARE_WITH_TIMEOUT(s.link->contexts.size(), 1, 10000);
        QCOMPARE(s.events, 1);
        QCOMPARE(s.link->contexts.first().currentIikoScreen,
                 std::optional<QString>(QStringLiteral("OrderEditScreen")));
        QCOMPARE(s.link->resubscribes, 0);
    }

    // 10 000 messages with a few broken ones among them: every good one handled in order, the
    // broken ones counted, and the last context is the one in force.
    void floodWithMalformedBodies() {
        Setup s(uniqueDisplay());
        awaitTask(s.rabbit->startListen(config()), nullptr, 30000);
        RabbitTestPublisher pos(broker);
        const QString routing = s.rabbit->routingName();
        const QDateTime base = QDateTime::currentDateTimeUtc().addSecs(-60);
        constexpr int total = 10000;
        int malformed = 0;
        for (int i = 0; i < total; ++i) {
            if (i % 1000 == 500) {
                pos.publish(routing, routing,
                            QByteArrayLiteral("{\"method\":\"create_task\",\"data\":"));
                ++malformed;
                continue;
            }
            const QString screen =
                i == total - 1 ? QStringLiteral("LAST") : QStringLiteral("S%1").arg(i);
            pos.publish(routing, routing,
                        contextMessage(s.link->displayTerminalId, base.addMSecs(i), screen));
        }
        QTRY_COMPARE_WITH_TIMEOUT(s.health->rabbitMessages(), qint64(total), 120000);
        QCOMPARE(s.health->rabbitDecodeErrors(), qint64(malformed));
        QCOMPARE(s.link->contexts.size(), total - malformed);
        QCOMPARE(s.events, total - malformed);
        QCOMPARE(s.link->contexts.last().currentIikoScreen,
                 std::optional<QString>(QStringLiteral("LAST")));
        QVERIFY(s.health->ignoredByReason().isEmpty());
        QVERIFY(s.rabbit->isConnected());
    }

    // The broker deletes the display's queue under it (a technician, a policy, a node going
    // away). It cancels the consumer and, asked to, says so: the display treats that as a lost
    // connection, runs a consumer on a new queue and asks for the context again, while
    // heartbeats alone would have kept the dead link looking healthy.
    void deletedQueueIsRecovered() {
        Setup s(uniqueDisplay());
        s.link->latest = screenContext(QStringLiteral("Resynced"));
        awaitTask(s.rabbit->startListen(config()), nullptr, 30000);
        const QString queue = s.rabbit->queueName();
        QVERIFY(!queue.isEmpty());
        const QString out =
            ctl({QStringLiteral("delete_queue"), QStringLiteral("-p"), broker.vhost, queue});
        QElapsedTimer sinceDeleted;
        sinceDeleted.start();
        QTRY_VERIFY2_WITH_TIMEOUT(s.rabbit->isConnected() && !s.link->contexts.isEmpty(),
                                  qPrintable(out + s.services.logLines().join(QChar(10))), 15000);
        qInfo("queue deleted -> consumer back and context resynced: %lld ms",
              sinceDeleted.elapsed());
        QVERIFY(s.rabbit->queueName() != queue);
        QCOMPARE(s.link->contexts.last().currentIikoScreen,
                 std::optional<QString>(QStringLiteral("Resynced")));
        QVERIFY(s.services.logContains(QStringLiteral("Rabbit consumer завершен queue[") + queue));
        QCOMPARE(s.link->resubscribes, 1);
        publishLive(s, QStringLiteral("Live"), 2);
    }

    // A body nested 100 000 deep, then an ordinary context, over the real broker: the body is a
    // decode error, refused before anything copies, masks or logs its tree; the context after it
    // is applied and the consumer runs on.
    void deepBodyThenContext() {
        Setup s(uniqueDisplay());
        awaitTask(s.rabbit->startListen(config()), nullptr, 30000);
        {
            RabbitTestPublisher pos(broker);
            const QString routing = s.rabbit->routingName();
            pos.publish(routing, routing, QByteArray(100000, '[') + QByteArray(100000, ']'));
        }
        publishLive(s, QStringLiteral("AfterDeep"), 1);
        QCOMPARE(s.health->rabbitDecodeErrors(), qint64(1));
        QVERIFY(s.services.logContains(QStringLiteral("JSON nested deeper than 64 levels")));
        // The log line quoting the body is bounded.
        for (const auto& line : s.services.logLines())
            QVERIFY2(line.size() < 20 * 1024, qPrintable(QString::number(line.size())));
        QVERIFY(s.rabbit->isConnected());
    }

    // The broker refuses the declaration on a reconnect (403 while the display may not configure
    // anything): the connection without a consumer counts as lost and is restarted until the
    // consumer runs again, and the context is resynced.
    void declarationRefusedOnReconnect() {
        Setup s(uniqueDisplay());
        s.link->latest = screenContext(QStringLiteral("Resynced"));
        awaitTask(s.rabbit->startListen(config()), nullptr, 30000);
        struct Restore {
            const TestRabbitServiceRabbit* test;
            ~Restore() { test->setConfigurePermission(QStringLiteral(".*")); }
        } restore{this};
        setConfigurePermission(QStringLiteral("^$"));
        ctl({QStringLiteral("close_all_connections"), QStringLiteral("-p"), broker.vhost,
             QStringLiteral("declaration test")});
        QTRY_VERIFY_WITH_TIMEOUT(s.services.logContains(QStringLiteral("ACCESS_REFUSED")), 30000);
        QVERIFY(!s.rabbit->isConnected());
        QVERIFY(!s.health->isRabbitConnectedNow());
        setConfigurePermission(QStringLiteral(".*"));
        QTRY_VERIFY_WITH_TIMEOUT(s.rabbit->isConnected() && s.link->resubscribes == 1, 60000);
        QVERIFY(s.health->isRabbitConnectedNow());
        QTRY_COMPARE_WITH_TIMEOUT(s.link->contexts.size(), 1, 10000);
        QCOMPARE(s.link->contexts.last().currentIikoScreen,
                 std::optional<QString>(QStringLiteral("Resynced")));

        RabbitTestPublisher pos(broker);
        const QString routing = s.rabbit->routingName();
        pos.publish(routing, routing,
                    contextMessage(s.link->displayTerminalId, QDateTime::currentDateTimeUtc(),
                                   QStringLiteral("Live")));
        QTRY_COMPARE_WITH_TIMEOUT(s.link->contexts.size(), 2, 10000);
        QCOMPARE(s.link->resubscribes, 1);
    }

    // The broker stopped for about a second: the broker connection reconnects by itself (one
    // recovery path, one client), the loss is counted once, and the latest context is applied
    // soon after the broker is back. Longer outages run on the fake clock in the unit tests.
    void shortOutageOneRecoveryPath() {
        Setup s(uniqueDisplay());
        s.link->latest = screenContext(QStringLiteral("Latest"));
        awaitTask(s.rabbit->startListen(config()), nullptr, 30000);
        s.health->logWindowSummary();  // counts from here
        const QString stopped = ctl({QStringLiteral("stop_app")});
        QVERIFY(QTest::qWaitFor([&] { return !s.rabbit->isConnected(); }, 10000));
        QTest::qWait(1000);
        const QString started = ctl({QStringLiteral("start_app")});
        QElapsedTimer sinceReturn;
        sinceReturn.start();
        // At most one connection attempt interval (1.5 s), the 2-second wait and the resync;
        // the benchmark measures the real figure.
        QTRY_VERIFY2_WITH_TIMEOUT(!s.link->contexts.isEmpty(),
                                  qPrintable(stopped + started + s.services.logLines().join('\n')),
                                  10000);
        qInfo("broker back -> latest context applied: %lld ms", sinceReturn.elapsed());
        QCOMPARE(s.link->contexts.last().currentIikoScreen,
                 std::optional<QString>(QStringLiteral("Latest")));
        QVERIFY(s.rabbit->isConnected());
        QCOMPARE(s.clientsMade, 1);
        QVERIFY(!s.services.logContains(QStringLiteral("Rabbit recoverConnection")));
        QCOMPARE(s.health->rabbitDisconnects(), 1);
        QCOMPARE(s.link->resubscribes, 1);
    }

    // Kept last: it restarts the shared broker.
    void brokerRestartReconnectsAndResyncs() {
        Setup s(uniqueDisplay());
        awaitTask(s.rabbit->startListen(config()), nullptr, 30000);
        QCOMPARE(s.link->resubscribes, 0);
        const QString out = broker.node({QStringLiteral("restart")});
        QVERIFY2(out.contains(QStringLiteral("up on")), qPrintable(out));
        QTRY_VERIFY_WITH_TIMEOUT(s.rabbit->isConnected(), 120000);
        QTRY_COMPARE_WITH_TIMEOUT(s.link->resubscribes, 1, 10000);
        QVERIFY(s.services.logContains(
            QStringLiteral("Rabbit reconnect: запрос актуального app context")));

        RabbitTestPublisher pos(broker);
        const QString routing = s.rabbit->routingName();
        pos.publish(routing, routing,
                    contextMessage(s.link->displayTerminalId, QDateTime::currentDateTimeUtc(),
                                   QStringLiteral("AfterRestart")));
        QTRY_COMPARE_WITH_TIMEOUT(s.link->contexts.size(), 1, 10000);
        QCOMPARE(s.link->contexts.first().currentIikoScreen,
                 std::optional<QString>(QStringLiteral("AfterRestart")));
    }
};

QTEST_GUILESS_MAIN(TestRabbitServiceRabbit)
#include "test_rabbit_service_rabbit.moc"
