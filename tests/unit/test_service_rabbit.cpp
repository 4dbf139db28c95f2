#include <QtTest>
#include <algorithm>

#include "app/models/rabbit.h"
#include "app/services/amqp_service.h"
#include "app/services/service_connection_health.h"
#include "app/services/service_rabbit.h"
#include "fake_amqp_client.h"
#include "fake_port_probe.h"
#include "fake_rabbit_link.h"
#include "support/tools/tools_event_bus.h"
#include "test_support.h"

namespace {
constexpr int kNone = INT_MIN;  // "no createdAt" / "no prevCreatedAt" in the tables

RabbitMQConfig brokerConfig() {
    RabbitMQConfig c;
    c.user = QStringLiteral("display");
    c.password = QStringLiteral("secret-pass");
    c.vhost = QStringLiteral("pos");
    c.host = QStringLiteral("127.0.0.1");
    c.port = QStringLiteral("5673");
    return c;
}

AmqpError lost() {
    return AmqpError(AmqpErrorKind::connection, QStringLiteral("320 CONNECTION_FORCED"));
}
AmqpError refused() {
    return AmqpError(AmqpErrorKind::connectionFailed, QStringLiteral("refused"));
}

// A context message as the POS plug-in publishes it; createdAt relative to `base` in seconds.
QByteArray contextMessage(const QDateTime& base, int createdAtSecs,
                          const QString& posTerminal = QStringLiteral("POS-1"),
                          const QString& displayTerminal = QStringLiteral("display-1"),
                          const QString& componentKey = QStringLiteral("guest-screen-app"),
                          const QString& innerMethod = QStringLiteral("gs_update_context")) {
    ordered_json context = ordered_json::object();
    context["terminalId"] = posTerminal.toStdString();
    context["currentIikoScreen"] = "OrderEditScreen";
    context["orderOpened"] = false;
    ordered_json data = ordered_json::object();
    data["id"] = "task-1";
    data["terminal_id"] = displayTerminal.toStdString();
    data["component_key"] = componentKey.toStdString();
    data["relative_expiration"] = 60;
    data["method"] = innerMethod.toStdString();
    data["payload"] = context;
    if (createdAtSecs != kNone)
        data["created_at"] = base.addSecs(createdAtSecs).toString(Qt::ISODateWithMs).toStdString();
    ordered_json m = ordered_json::object();
    m["method"] = "create_task";
    m["data"] = data;
    return QByteArray::fromStdString(m.dump());
}

struct Fixture {
    TestServices services;
    std::shared_ptr<FakeRabbitLink> link = std::make_shared<FakeRabbitLink>();
    FakeAmqpClientFactory clients;
    std::shared_ptr<ServiceConnectionHealth> health;
    std::shared_ptr<ServiceRabbit> rabbit;

    Fixture() {
        auto& r = ServiceRegistry::instance();
        r.registerLazySingleton<ServiceConnectionHealth>(
            [] { return std::make_shared<ServiceConnectionHealth>(); });
        health = r.get<ServiceConnectionHealth>();
        rabbit = std::make_shared<ServiceRabbit>(link, clients.factory());
    }
    ~Fixture() {
        if (rabbit) awaitTask(rabbit->onDispose(), &services.scheduler());
    }
    FakeScheduler& clock() { return services.scheduler(); }

    // startListen through the 2-second wait; returns whether it completed.
    bool start() {
        bool done = false;
        auto run = [](std::shared_ptr<ServiceRabbit> r, bool* flag) -> QCoro::Task<void> {
            auto starting = r->startListen(brokerConfig());
            co_await starting;
            *flag = true;
        };
        run(rabbit, &done);
        clock().advance(Millis(2000));
        return done;
    }
    // Runs the clock in small steps until `done` holds or `limit` has passed; returns the time
    // it took.
    Millis runUntil(const std::function<bool()>& done, Millis limit = Millis(600000)) {
        Millis waited{0};
        while (!done() && waited < limit) {
            clock().advance(Millis(100));
            waited += Millis(100);
        }
        return waited;
    }
    int logCount(const QString& text) const {
        int n = 0;
        for (const auto& l : services.logLines()) n += l.contains(text) ? 1 : 0;
        return n;
    }
};
}  // namespace

class TestServiceRabbit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The program's registry for rules that read a service, tables included; a test with a
    // fixture of its own wires it again, and a fresh one follows every test.
    void initTestCase() { m_services = std::make_unique<TestServices>(); }
    void cleanup() {
        m_services.reset();
        m_services = std::make_unique<TestServices>();
    }
    void startDeclaresTopologyAfterTwoSeconds() {
        Fixture f;
        bool done = false;
        auto run = [](std::shared_ptr<ServiceRabbit> r, bool* flag) -> QCoro::Task<void> {
            auto starting = r->startListen(brokerConfig());
            co_await starting;
            *flag = true;
        };
        run(f.rabbit, &done);
        auto& client = f.clients.last();
        QCOMPARE(client.calls, QStringList{"channel"});
        f.clock().advance(Millis(1999));
        QVERIFY(!done);
        QCOMPARE(client.calls.size(), 1);
        f.clock().advance(Millis(1));
        QVERIFY(done);
        QCOMPARE(client.calls, (QStringList{"channel", "declareExchange", "declareQueue",
                                            "bindQueue", "consume"}));

        const QString routing = QStringLiteral("display-1-guest-screen-app");
        QCOMPARE(client.lastExchange.name, routing);
        QCOMPARE(client.lastExchange.type, QStringLiteral("direct"));
        QVERIFY(!client.lastExchange.passive && client.lastExchange.durable &&
                client.lastExchange.autoDelete);
        QVERIFY(!client.lastExchange.internal && !client.lastExchange.noWait);
        QVERIFY(client.lastQueue.name.isEmpty());
        QVERIFY(!client.lastQueue.durable && client.lastQueue.exclusive &&
                !client.lastQueue.autoDelete);
        QCOMPARE(client.lastBindExchange, routing);
        QCOMPARE(client.lastBindRoutingKey, routing);
        QVERIFY(client.lastConsume.noAck && client.lastConsume.consumerTag.isEmpty());
        QVERIFY(!client.lastConsume.exclusive && !client.lastConsume.noLocal);

        const auto& s = client.settings;
        QCOMPARE(s.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(s.port, 5673);
        QCOMPARE(s.virtualHost, QStringLiteral("pos"));
        QCOMPARE(s.maxFrameSize, 4096);
        QCOMPARE(s.maxChannels, 0);
        QCOMPARE(int(s.heartbeatPeriod.count()), 5);
        QCOMPARE(s.maxConnectionAttempts, 5);
        QVERIFY(s.connectionName.endsWith(QStringLiteral("_guest-screen-app")));

        QVERIFY(f.rabbit->isConnected());
        QVERIFY(f.health->isRabbitConnectedNow());
        QVERIFY(f.services.logContains(QStringLiteral(
            "Rabbit startListen запрошен host[127.0.0.1] port[5673] vhost[pos] user[display]")));
        QVERIFY(!f.services.logLines().join('\n').contains(QStringLiteral("secret-pass")));
        QVERIFY(f.services.logContains(QStringLiteral("onExchange Channel ")));
        QVERIFY(f.services.logContains(QStringLiteral("onConsumer Channel ")));
        QCOMPARE(f.link->resubscribes, 0);  // the first connection needs no resync
    }

    void portThatIsNotANumberFallsBackTo5672() {
        RabbitMQConfig c = brokerConfig();
        c.port = QStringLiteral("amqp");
        QCOMPARE(ServiceRabbit::connectionSettings(c).port, 5672);
    }

    void brokerTlsFollowsTheSettingElseThePort_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("tls");
        QTest::newRow("unset, amqps port") << QString() << "5671" << true;
        QTest::newRow("unset, amqp port") << QString() << "5672" << false;
        QTest::newRow("forced on") << "true"
                                   << "5672" << true;
        QTest::newRow("forced off on 5671") << "false"
                                            << "5671" << false;
        QTest::newRow("written loosely") << " TRUE "
                                         << "5672" << true;
        QTest::newRow("nonsense: the port decides") << "yes"
                                                    << "5671" << true;
    }
    void brokerTlsFollowsTheSettingElseThePort() {
        QFETCH(QString, setting);
        QFETCH(QString, port);
        QFETCH(bool, tls);
        auto config = std::make_shared<MapConfig>();
        config->values.insert(QStringLiteral("broker/tls"), setting);
        config->values.insert(QStringLiteral("broker/ca_file"), QStringLiteral(" /etc/gs/ca.pem "));
        TestServices services(config);
        RabbitMQConfig c = brokerConfig();
        c.port = port;
        const AmqpConnectionSettings s = ServiceRabbit::connectionSettings(c);
        QCOMPARE(s.tls, tls);
        QCOMPARE(s.caFile, QStringLiteral("/etc/gs/ca.pem"));
        QCOMPARE(services.logContains(QStringLiteral("Настройка broker/tls не true и не false")),
                 setting == u"yes");
    }

    void firstConnectionFailureFailsStart() {
        Fixture f;
        f.clients.setup = [](FakeAmqpClient& c) { c.channelFailure = refused(); };
        QVERIFY_THROWS_EXCEPTION(AmqpError,
                                 awaitTask(f.rabbit->startListen(brokerConfig()), &f.clock()));
        QVERIFY(!f.rabbit->isConnected());
        QVERIFY(f.services.logContains(
            QStringLiteral("An error occurred: ConnectionFailedException: refused")));
    }

    // Several losses before the next consumer start still mean one resync.
    void reconnectResyncsOnceAfterSeveralLosses() {
        Fixture f;
        QVERIFY(f.start());
        auto& client = f.clients.last();
        client.channelResults = {refused(), refused(), std::nullopt};
        client.failConnection(lost());  // loss 1: the broker connection reconnects by itself
        QVERIFY(!f.rabbit->isConnected());
        QVERIFY(f.rabbit->isContextResyncRequired());
        f.clock().advance(Millis(1500));  // fails again: loss 2
        f.clock().advance(Millis(1500));  // fails again: loss 3
        f.clock().advance(Millis(1500));  // connects
        QCOMPARE(f.link->resubscribes, 0);
        f.clock().advance(Millis(2000));  // the 2-second wait, then the consumer and one resync
        QVERIFY(f.rabbit->isConnected());
        QCOMPARE(f.link->resubscribes, 1);
        QCOMPARE(f.rabbit->consumerGeneration(), 2);
        QVERIFY(!f.rabbit->isContextResyncRequired());
        QVERIFY(f.services.logContains(
            QStringLiteral("Rabbit reconnect: запрос актуального app context")));
        QCOMPARE(f.clients.clients.size(), size_t(1));  // the same connection object reconnected
    }

    void resyncAlreadyRunningIsSkippedAndFailureOnlyLogged() {
        Fixture f;
        QVERIFY(f.start());
        f.link->resubscribeGate = Completer();
        f.link->resubscribeFailure = AppError(QStringLiteral("no answer"));
        f.clients.last().failConnection(lost());
        f.clock().advance(Millis(1500 + 2000));
        QCOMPARE(f.link->resubscribes, 1);
        f.clients.last().failConnection(lost());
        f.clock().advance(Millis(1500 + 2000));
        QCOMPARE(f.link->resubscribes, 1);
        QVERIFY(f.services.logContains(
            QStringLiteral("Rabbit reconnect context resync already running")));
        auto gate = *f.link->resubscribeGate;
        f.link->resubscribeGate.reset();
        gate.complete();
        QVERIFY(f.services.logContains(
            QStringLiteral("Rabbit reconnect: не удалось обновить app context")));
        QVERIFY(f.rabbit->isConnected());
    }

    void consumerEndRecoversWithBackoff() {
        Fixture f;
        QVERIFY(f.start());
        f.clock().advance(ServiceRabbit::kSettleAfter);  // a connection that lasted
        f.clients.setup = [](FakeAmqpClient& c) { c.channelFailure = refused(); };
        f.clients.last().endConsumer();
        QVERIFY2(
            f.services.logContains(QStringLiteral("Rabbit consumer завершен queue[amq.gen-fake]")),
            qPrintable(f.services.logLines().join(QChar(10))));
        QVERIFY(f.services.logContains(
            QStringLiteral("Rabbit recoverConnection: переподключение consumer")));
        QCOMPARE(f.clients.clients.size(), size_t(2));

        const int delays[] = {2, 4, 8, 16, 32, 60, 60};
        for (int i = 0; i < 7; ++i) {
            const QString line =
                QStringLiteral(
                    "Rabbit recoverConnection: планируем повтор attempt[%1] delaySec[%2]")
                    .arg(i + 1)
                    .arg(delays[i]);
            QVERIFY2(f.services.logContains(line), qPrintable(line));
            const size_t before = f.clients.clients.size();
            f.clock().advance(Millis(delays[i] * 1000 - 1));
            QCOMPARE(f.clients.clients.size(), before);
            f.clock().advance(Millis(1));
            QCOMPARE(f.clients.clients.size(), before + 1);
        }
        // A connection that succeeds resets the series.
        f.clients.setup = nullptr;
        f.clock().advance(Millis(60000));
        f.clock().advance(Millis(2000));
        QVERIFY(f.rabbit->isConnected());
        QVERIFY(f.rabbit->recoverAttempt() > 0);  // not before it has lasted
        f.clock().advance(ServiceRabbit::kSettleAfter);
        QCOMPARE(f.rabbit->recoverAttempt(), 0);
        QCOMPARE(f.link->resubscribes, 1);
        f.clients.setup = [](FakeAmqpClient& c) { c.channelFailure = refused(); };
        f.clients.last().endConsumer();
        QCOMPARE(f.logCount(QStringLiteral("планируем повтор attempt[1] delaySec[2]")), 2);
    }

    void staleConsumerCallbacksAreIgnored() {
        Fixture f;
        QVERIFY(f.start());
        auto& client = f.clients.last();
        client.failConnection(lost());
        f.clock().advance(Millis(1500 + 2000));  // consumer generation 2 on the same client
        QCOMPARE(f.rabbit->consumerGeneration(), 2);
        const QString current = client.lastConsumerTag;
        client.lastConsumerTag = QStringLiteral("ctag-1");  // the first consumer ends late
        client.endConsumer();
        client.failConsumer(lost());
        QVERIFY(f.rabbit->isConnected());
        QCOMPARE(f.clients.clients.size(), size_t(1));
        client.lastConsumerTag = current;
        client.failConsumer(lost());
        QVERIFY(f.services.logContains(
            QStringLiteral("Ошибка потока Rabbit consumer queue[amq.gen-fake]")));
        QCOMPARE(f.clients.clients.size(), size_t(2));
    }

    void stopListenCountsDisconnectEvenWhenIdle() {
        Fixture f;
        awaitTask(f.rabbit->stopListen(), &f.clock());
        QVERIFY(f.services.logContains(
            QStringLiteral("Rabbit stopListen запрошен isConnected[false]")));
        QVERIFY(f.start());
        awaitTask(f.rabbit->stopListen(), &f.clock());
        QVERIFY(
            f.services.logContains(QStringLiteral("Rabbit stopListen запрошен isConnected[true]")));
        QVERIFY(f.clients.last().calls.endsWith(QStringLiteral("close")));
        f.health->logWindowSummary();
        QVERIFY(f.services.logContains(QStringLiteral("rabbitПодключения[1] rabbitОтключения[3]")));
        // The closed connection reconnects no more.
        f.clients.last().failConnection(lost());
        f.clock().advance(Millis(120000));
        QCOMPARE(f.clients.last().channelCalls, 1);
    }

    void messageFilters_data() {
        QTest::addColumn<int>("prevSecs");     // createdAt of an earlier applied message, or kNone
        QTest::addColumn<QByteArray>("body");  // built against the fixture's clock
        QTest::addColumn<bool>("paired");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("reason");     // ignore reason counted, or empty
        QTest::addColumn<int>("prevAfterSecs");  // prevCreatedAt afterwards, or kNone
        QTest::addColumn<QString>("logLine");

        const QDateTime t = FakeScheduler().now();
        const QString none;
        QTest::newRow("fresh") << kNone << contextMessage(t, 0) << true << true << none << 0
                               << QStringLiteral("Применяем app context createdAt[") +
                                      t.toString(Qt::ISODateWithMs) +
                                      QStringLiteral(
                                          "] currentIikoScreen[OrderEditScreen] orderOpened[false] "
                                          "orderId[null] orderNumber[null]");
        QTest::newRow("other display")
            << kNone << contextMessage(t, 0, "POS-1", "display-2") << true << false
            << "несовпадение_terminal_или_component" << kNone
            << "messageTerminalId[display-2] expectedTerminalId[display-1]";
        QTest::newRow("other component")
            << kNone << contextMessage(t, 0, "POS-1", "display-1", "kitchen-app") << true << false
            << "несовпадение_terminal_или_component" << kNone
            << "messageComponentKey[kitchen-app] expectedComponentKey[guest-screen-app]";
        QTest::newRow("unknown kind")
            << kNone << QByteArray(R"({"method":"ping","data":{"terminal_id":"display-1"}})")
            << true << false << "несовпадение_terminal_или_component" << kNone
            << "messageTerminalId[] expectedTerminalId[display-1]";
        QTest::newRow("other inner method")
            << kNone << contextMessage(t, 0, "POS-1", "display-1", "guest-screen-app", "gs_other")
            << true << false << "неподдерживаемый_метод" << kNone
            << "Игнор rabbit-сообщения с неподдерживаемым методом method[create_task]";
        QTest::newRow("other POS terminal") << kNone << contextMessage(t, 0, "POS-2") << true
                                            << false << "несовпадение_payload_terminal" << kNone
                                            << "contextTerminalId[POS-2] payloadTerminalId[POS-1]";
        QTest::newRow("not paired")
            << kNone << contextMessage(t, 0) << false << false << "несовпадение_payload_terminal"
            << kNone << "payloadTerminalId[null]";
        QTest::newRow("5 s older") << 0 << contextMessage(t, -5) << true << true << none << -5
                                   << "Принимаем слегка несортированное сообщение prevCreatedAt[";
        QTest::newRow("10 s older")
            << 0 << contextMessage(t, -10) << true << true << none << -10 << "deltaMs[10000]";
        QTest::newRow("11 s older")
            << 0 << contextMessage(t, -11) << true << false << "старое_сообщение" << 0
            << "Игнор старого сообщения. prevCreatedAt[";
        QTest::newRow("same time")
            << 0 << contextMessage(t, 0) << true << true << none << 0 << "Применяем app context";
        QTest::newRow("6 min ahead")
            << kNone << contextMessage(t, 360) << true << false << "createdAt_из_будущего" << kNone
            << "Игнор сообщения с подозрительным createdAt из будущего newCreatedAt[";
        QTest::newRow("4 min ahead") << kNone << contextMessage(t, 240) << true << true << none
                                     << 240 << "Применяем app context";
        QTest::newRow("no createdAt")
            << 0 << contextMessage(t, kNone) << true << true << none << kNone
            << "Применяем контекст без createdAt prevCreatedAt[" + t.toString(Qt::ISODateWithMs) +
                   "] contextTerminalId[POS-1]";
    }

    void messageFilters() {
        QFETCH(int, prevSecs);
        QFETCH(QByteArray, body);
        QFETCH(bool, paired);
        QFETCH(bool, applied);
        QFETCH(QString, reason);
        QFETCH(int, prevAfterSecs);
        QFETCH(QString, logLine);
        Fixture f;
        const QDateTime t = f.clock().now();
        if (prevSecs != kNone) {
            f.rabbit->onMessage(contextMessage(t, prevSecs));
            QCOMPARE(f.link->contexts.size(), 1);
        }
        if (!paired) f.link->paired.reset();
        const qsizetype before = f.link->contexts.size();
        f.rabbit->onMessage(body);
        QCOMPARE(f.link->contexts.size() - before, applied ? 1 : 0);
        if (!reason.isEmpty())
            QCOMPARE(f.health->ignoredByReason().count(reason), 1);
        else
            QVERIFY(f.health->ignoredByReason().isEmpty());
        const auto prev = f.rabbit->prevCreatedAt();
        if (prevAfterSecs == kNone)
            QVERIFY(!prev);
        else
            QCOMPARE(prev, std::optional<QDateTime>(t.addSecs(prevAfterSecs)));
        QVERIFY2(f.services.logContains(logLine), qPrintable(f.services.logLines().join('\n')));
        QCOMPARE(f.health->rabbitDecodeErrors(), 0);
    }

    void missingCreatedAtClearsOrdering() {
        Fixture f;
        const QDateTime t = f.clock().now();
        f.rabbit->onMessage(contextMessage(t, 0));
        f.rabbit->onMessage(contextMessage(t, kNone));
        f.rabbit->onMessage(
            contextMessage(t, -3600));  // an hour older, yet nothing to compare with
        QCOMPARE(f.link->contexts.size(), 3);
        QCOMPARE(f.rabbit->prevCreatedAt(), std::optional<QDateTime>(t.addSecs(-3600)));
    }

    // After the local clock was set back, a prevCreatedAt far ahead is dropped and the next
    // message is judged by the future check alone.
    void futurePrevCreatedAtIsCleared() {
        Fixture f;
        const QDateTime t = f.clock().now();
        f.rabbit->onMessage(contextMessage(t, 240));
        f.clock().setNow(t.addSecs(-600));  // prev is now 14 minutes ahead
        f.rabbit->onMessage(contextMessage(t, -3600));
        QCOMPARE(f.link->contexts.size(), 2);
        QVERIFY(f.services.logContains(
            QStringLiteral("Сброс некорректного prevCreatedAt из будущего prevCreatedAt[") +
            t.addSecs(240).toString(Qt::ISODateWithMs)));
        QCOMPARE(f.rabbit->prevCreatedAt(), std::optional<QDateTime>(t.addSecs(-3600)));
        // 10 minutes ahead of the clock that was set back: rejected as from the future.
        f.rabbit->onMessage(contextMessage(t, 0));
        QCOMPARE(f.link->contexts.size(), 2);
    }

    void configUpdateForThisDisplay() {
        Fixture f;
        const QDateTime t = f.clock().now();
        f.rabbit->onMessage(contextMessage(t, 0));
        f.rabbit->onMessage(QByteArray(
            R"({"method":"update_config","data":{"terminal_id":"display-1","key":"guest-screen-app","data":{"session_timeout_minutes":10,"settings_pin":"4321"}}})"));
        QCOMPARE(f.link->configUpdates.size(), 1);
        QCOMPARE(f.link->configUpdates[0].sessionTimeoutMinutes, std::optional<qint64>(10));
        QCOMPARE(f.link->configUpdates[0].settingsPin,
                 std::optional<QString>(QStringLiteral("4321")));
        QCOMPARE(f.rabbit->prevCreatedAt(), std::optional<QDateTime>(t));
        f.rabbit->onMessage(QByteArray(
            R"({"method":"update_config","data":{"terminal_id":"display-9","key":"guest-screen-app","data":{}}})"));
        QCOMPARE(f.link->configUpdates.size(), 1);
    }

    // The screens start their next frame while an update is read: its arrival is announced
    // before it is decoded and applied.
    void arrivalIsAnnouncedBeforeTheContextIsApplied() {
        Fixture f;
        QList<qsizetype> appliedAtArrival;
        auto bus = sl<ToolsEventBus>();
        auto subscription = bus->subscribe<EventAppContextIncoming>(
            [&](const EventAppContextIncoming&) { appliedAtArrival << f.link->contexts.size(); });
        f.rabbit->onMessage(contextMessage(f.clock().now(), 0));
        bus->unsubscribe(subscription);
        QCOMPARE(appliedAtArrival, QList<qsizetype>{0});
        QCOMPARE(f.link->contexts.size(), 1);
    }

    void malformedBodiesAreDroppedAndCounted_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not json") << QByteArray("{not json");
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("data null") << QByteArray(R"({"method":"create_task","data":null})");
        QTest::newRow("no payload")
            << QByteArray(R"({"method":"create_task","data":{"terminal_id":"display-1"}})");
        QTest::newRow("bad date") << QByteArray(
            R"({"method":"create_task","data":{"terminal_id":"display-1","component_key":"guest-screen-app","method":"gs_update_context","payload":{},"created_at":"yesterday"}})");
        QTest::newRow("invalid utf8") << QByteArray("{\"method\":\"\xff\xfe\",\"data\":{}}");
        // Nested far beyond any real payload: refused before a tree of it exists, so nothing
        // that copies, masks or logs it can run out of stack.
        const int deep = 100000;
        QTest::newRow("lists 100000 deep") << QByteArray(deep, '[') + QByteArray(deep, ']');
        QTest::newRow("payload 100000 deep")
            << QByteArray(
                   R"({"method":"create_task","data":{"terminal_id":"display-1","component_key":"guest-screen-app","method":"gs_update_context","payload":{"x":)") +
                   QByteArray(deep, '[') + QByteArray(deep, ']') + QByteArray("}}}");
        QTest::newRow("65 levels") << QByteArray(
            R"({"method":"create_task","data":{"terminal_id":"display-1","component_key":"guest-screen-app","method":"gs_update_context","payload":{"x":)" +
            QByteArray(62, '[') + QByteArray(62, ']') + "}}}");
    }

    void malformedBodiesAreDroppedAndCounted() {
        QFETCH(QByteArray, body);
        Fixture f;
        std::vector<QString> reported;
        f.rabbit->errorReporter = [&](const QString& e) { reported.push_back(e); };
        f.rabbit->onMessage(body);
        QCOMPARE(f.link->contexts.size(), 0);
        QCOMPARE(f.health->rabbitDecodeErrors(), 1);
        QCOMPARE(reported.size(), size_t(1));
        QVERIFY(f.services.logContains(QStringLiteral("Failed decode payload [")));
        f.rabbit->onMessage(contextMessage(f.clock().now(), 0));
        QCOMPARE(f.link->contexts.size(), 1);
    }

    // A declaration that fails on a reconnect leaves a connection without a consumer: it is a
    // loss like any other and ends with a consumer again, through the back-off when needed.
    void failedDeclarationOnReconnectIsALoss_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("failingRestarts");  // recovery starts that fail the same way
        const int channel = int(AmqpErrorKind::channel), socket = int(AmqpErrorKind::connection);
        QTest::newRow("channel error 406") << channel << 0;
        QTest::newRow("socket error mid-declaration") << socket << 0;
        QTest::newRow("channel error 403, twice") << channel << 1;
    }
    void failedDeclarationOnReconnectIsALoss() {
        QFETCH(int, kind);
        QFETCH(int, failingRestarts);
        Fixture f;
        QVERIFY(f.start());
        const AmqpError failure(AmqpErrorKind(kind), QStringLiteral("exchange.declare: refused"));
        auto& first = f.clients.last();
        first.declareFailure = failure;
        int failing = failingRestarts;
        f.clients.setup = [&](FakeAmqpClient& c) {
            if (failing-- > 0) c.declareFailure = failure;
        };
        first.failConnection(lost());
        f.clock().advance(Millis(1500 + 2000));  // reconnected, waited, declaration failed
        QVERIFY(f.services.logContains(QStringLiteral("Error: ")));
        QCOMPARE(f.clients.clients.size(), size_t(2));  // restarted at once
        if (failingRestarts > 0) {
            f.clock().advance(Millis(2000));  // the restart's declaration fails too
            QVERIFY(!f.rabbit->isConnected());
            QVERIFY(!f.health->isRabbitConnectedNow());
            QVERIFY(
                f.services.logContains(QStringLiteral("планируем повтор attempt[1] delaySec[2]")));
        }
        f.runUntil([&] { return f.rabbit->isConnected() && f.link->resubscribes > 0; },
                   Millis(60000));
        QVERIFY(f.rabbit->isConnected());
        QVERIFY(f.health->isRabbitConnectedNow());
        QCOMPARE(f.link->resubscribes, 1);
        QCOMPARE(f.clients.clients.size(), size_t(2 + failingRestarts));
        QVERIFY(f.clients.last().calls.endsWith(QStringLiteral("consume")));
        f.clients.last().deliver(contextMessage(f.clock().now(), 0));
        QCOMPARE(f.link->contexts.size(), 1);
        // Every client left behind was closed.
        for (size_t i = 0; i + 1 < f.clients.clients.size(); ++i)
            QVERIFY(f.clients.clients[i]->calls.contains(QStringLiteral("close")));
    }

    // A loss during the 2-second wait: the wait is dropped; a protocol loss is reconnected by
    // the broker connection, a missed heartbeat by a restart.
    void lossDuringConnectWait_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("clients");
        QTest::newRow("socket lost") << int(AmqpErrorKind::connection) << 1;
        QTest::newRow("heartbeat missed") << int(AmqpErrorKind::heartbeatFailed) << 2;
    }
    void lossDuringConnectWait() {
        QFETCH(int, kind);
        QFETCH(int, clients);
        Fixture f;
        QVERIFY(f.start());
        auto& client = f.clients.last();
        client.failConnection(lost());
        f.clock().advance(Millis(1500 + 1000));  // reconnected, halfway through the wait
        const int declaredBefore = int(client.calls.count(QStringLiteral("declareExchange")));
        client.failConnection(AmqpError(AmqpErrorKind(kind), QStringLiteral("lost in the wait")));
        QVERIFY(!f.rabbit->isConnected());
        f.runUntil([&] { return f.rabbit->isConnected(); }, Millis(30000));
        QVERIFY(f.rabbit->isConnected());
        QCOMPARE(f.clients.clients.size(), size_t(clients));
        // Nothing was declared on the connection that went away during its wait.
        if (clients == 1)
            QCOMPARE(int(client.calls.count(QStringLiteral("declareExchange"))),
                     declaredBefore + 1);
        else
            QCOMPARE(int(client.calls.count(QStringLiteral("declareExchange"))), declaredBefore);
        QCOMPARE(f.rabbit->consumerGeneration(), 2);
        f.clock().advance(Millis(120000));
        QCOMPARE(f.rabbit->consumerGeneration(), 2);
        QCOMPARE(f.link->resubscribes, 1);
    }

    // The adapter reports a lost socket as a connection error and then the consumer's end: that
    // is one loss, reconnected once, counted once.
    void oneLossOneRecoveryPathCountedOnce_data() {
        QTest::addColumn<int>("outageMs");
        QTest::addColumn<int>("appliedWithinMs");  // after the broker's return
        QTest::newRow("1 s") << 1000 << 3000;
        // The quick series (4 attempts 1.5 s apart) is spent after 6 s; the next attempt comes
        // after the one-minute pause, at 66 s. At worst the broker returns as a pause begins.
        QTest::newRow("60 s") << 60000 << 6000 + 2000;
        QTest::newRow("10 min") << 600000 << 60000 + 2000;
    }
    void oneLossOneRecoveryPathCountedOnce() {
        QFETCH(int, outageMs);
        QFETCH(int, appliedWithinMs);
        Fixture f;
        QVERIFY(f.start());
        f.health->logWindowSummary();  // counts from here
        auto& client = f.clients.last();
        client.channelFailure = refused();
        client.failConnection(lost());
        f.clock().advance(Millis(outageMs));
        client.channelFailure.reset();  // the broker is back
        const Millis took = f.runUntil([&] { return f.link->resubscribes > 0; });
        QVERIFY2(took <= Millis(appliedWithinMs), qPrintable(QString::number(took.count())));
        QVERIFY(f.rabbit->isConnected());
        QCOMPARE(f.clients.clients.size(), size_t(1));
        QCOMPARE(f.logCount(QStringLiteral("Rabbit recoverConnection")), 0);
        QCOMPARE(f.health->rabbitDisconnects(), 1);
        QCOMPARE(f.link->resubscribes, 1);
        QCOMPARE(f.rabbit->consumerGeneration(), 2);
        QVERIFY(f.health->isRabbitConnectedNow());
    }

    // With the port probe, the waits between attempts end once the broker's port accepts
    // again: after an outage of any length the resync starts within one probe period and the
    // 2-second wait. The retry table still paces the AMQP attempts, and the probe knocks once
    // per period, nothing more. Rows: the loss the broker connection reconnects itself, and a
    // missed heartbeat, which restarts the connection through the recovery back-off.
    void probeEndsLongWaits_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("outageMs");
        for (const auto& [name, kind] : {std::pair{"lost", AmqpErrorKind::connection},
                                         std::pair{"heartbeat", AmqpErrorKind::heartbeatFailed}}) {
            for (int outage : {1000, 60000, 600000, 3 * 3600 * 1000})
                QTest::addRow("%s %d s", name, outage / 1000) << int(kind) << outage;
        }
    }
    void probeEndsLongWaits() {
        QFETCH(int, kind);
        QFETCH(int, outageMs);
        AmqpLogCapture amqpLog;
        Fixture f;
        auto probe = std::make_shared<FakePortProbe>();
        ServiceRegistry::instance().registerSingleton<AmqpPortProbe>(probe);
        bool brokerDown = false;
        f.clients.setup = [&brokerDown](FakeAmqpClient& c) {
            if (brokerDown) c.channelFailure = refused();
        };
        QVERIFY(f.start());
        auto setDown = [&](bool down) {
            brokerDown = down;
            probe->accepting = !down;
            for (auto& c : f.clients.clients) {
                if (down)
                    c->channelFailure = refused();
                else
                    c->channelFailure.reset();
            }
        };
        setDown(true);
        f.clients.last().failConnection(
            AmqpError(AmqpErrorKind(kind), QStringLiteral("broker went away")));
        f.clock().advance(Millis(outageMs));
        QVERIFY(!f.rabbit->isConnected());
        // Not hammered: one probe per period at most.
        const int period = int(ProbedWait::kDefaultProbePeriod.count());
        QVERIFY2(probe->probes <= outageMs / period + 1,
                 qPrintable(QString::number(probe->probes)));
        if (probe->probes > 0) {
            QCOMPARE(probe->lastPort, 5673);
            QCOMPARE(probe->lastHost, QStringLiteral("127.0.0.1"));
        }
        setDown(false);
        const Millis took = f.runUntil([&] { return f.link->resubscribes > 0; });
        // A probe period, the random spread of the fleet's return, the 2-second wait before
        // declaring, one clock step.
        QVERIFY2(took <= Millis(period + ProbedWait::kMaxReturnJitter.count() + 2000 + 100),
                 qPrintable(QString::number(took.count())));
        QVERIFY(f.rabbit->isConnected());
        QCOMPARE(f.link->resubscribes, 1);
        // The broker connection's long pause was cut short, and it says so (the recovery
        // back-off shows it in the timing above).
        if (outageMs >= 600000 && kind == int(AmqpErrorKind::connection)) {
            QVERIFY(amqpLog.contains(
                QStringLiteral(" [*] Брокер снова принимает подключения, ожидание прервано")));
        }
        f.clock().advance(Millis(600000));
        QCOMPARE(f.link->resubscribes, 1);
    }

    // The probe's period comes from the settings; anything unusable (text, a tight loop) falls
    // back to the default with a log line, so a typo never hammers a broker or stops probing.
    void probePeriodSetting_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("periodMs");
        QTest::addColumn<bool>("complaint");
        QTest::newRow("unset") << "" << 500 << false;
        QTest::newRow("2 s") << "2000" << 2000 << false;
        QTest::newRow("text") << "fast" << 500 << true;
        QTest::newRow("too short") << "20" << 500 << true;
    }
    void probePeriodSetting() {
        QFETCH(QString, value);
        QFETCH(int, periodMs);
        QFETCH(bool, complaint);
        TestServices services;
        auto config = std::make_shared<MapConfig>();
        config->values.insert(QStringLiteral("link/broker_probe_interval_ms"), value);
        ServiceRegistry::instance().registerSingleton<Config>(config);
        QCOMPARE(ProbedWait::probePeriod(), Millis(periodMs));
        QCOMPARE(services.logContains(QStringLiteral("link/broker_probe_interval_ms")), complaint);
    }

    // A broker that answers on its port but refuses us (wrong login, no permission) keeps the
    // whole wait: the probe must not turn the back-off into a stream of attempts.
    void probeKeepsWaitWhenBrokerRefuses() {
        Fixture f;
        auto probe = std::make_shared<FakePortProbe>();
        probe->accepting = true;
        ServiceRegistry::instance().registerSingleton<AmqpPortProbe>(probe);
        const AmqpError accessRefused(AmqpErrorKind::connection,
                                      QStringLiteral("403 ACCESS_REFUSED"));
        f.clients.setup = [&](FakeAmqpClient& c) { c.channelFailure = accessRefused; };
        bool failed = false;
        auto run = [](std::shared_ptr<ServiceRabbit> r, bool* flag) -> QCoro::Task<void> {
            try {
                auto starting = r->startListen(brokerConfig());
                co_await starting;
            } catch (const AppError&) {
                *flag = true;
            }
        };
        run(f.rabbit, &failed);
        QVERIFY(failed);
        f.clock().advance(Millis(10 * 60000));
        int attempts = 0;
        for (auto& c : f.clients.clients) attempts += c->channelCalls;
        // Per 90 s cycle: one series of 5 attempts (4 quick ones, then the one-minute pause).
        QVERIFY2(attempts <= 5 * (10 * 60 / 66 + 2), qPrintable(QString::number(attempts)));
        QVERIFY(probe->probes > 0);
        QVERIFY(!f.rabbit->isConnected());
    }

    // A replaced client is closed even while it is still trying to connect, so its worker
    // stops at once instead of trying on beside its successor.
    void replacedClientStopsTrying() {
        Fixture f;
        f.clients.setup = [](FakeAmqpClient& c) { c.channelGate = Completer(); };
        bool failed = false;
        auto run = [](std::shared_ptr<ServiceRabbit> r, bool* flag) -> QCoro::Task<void> {
            try {
                auto starting = r->startListen(brokerConfig());
                co_await starting;
            } catch (const AppError&) {
                *flag = true;
            }
        };
        run(f.rabbit, &failed);
        auto& slow = f.clients.last();
        f.clients.setup = nullptr;
        QVERIFY(f.start());
        QVERIFY(failed);
        QVERIFY(slow.calls.contains(QStringLiteral("close")));
        // Its connect comes through late: it declares nothing and tells nobody.
        auto gate = *slow.channelGate;
        slow.channelGate.reset();
        gate.complete();
        f.clock().advance(Millis(120000));
        QCOMPARE(slow.calls.count(QStringLiteral("declareExchange")), 0);
        QCOMPARE(f.clients.clients.size(), size_t(2));
        QVERIFY(f.rabbit->isConnected());
        QCOMPARE(f.rabbit->consumerGeneration(), 1);
    }

    // A start that replaces a recovery still waiting for its own start: the recovery gives up
    // instead of tearing the new start down with a retry.
    void newStartOutlivesStaleRecovery() {
        Fixture f;
        QVERIFY(f.start());
        f.clients.last().endConsumer();  // recovery starts; its start waits the 2 seconds
        QCOMPARE(f.clients.clients.size(), size_t(2));
        QVERIFY(f.rabbit->isRecovering());
        f.clock().advance(Millis(500));
        QVERIFY(f.start());  // pairing meanwhile: a new start
        QCOMPARE(f.clients.clients.size(), size_t(3));
        f.clock().advance(Millis(120000));
        QCOMPARE(f.clients.clients.size(), size_t(3));
        QVERIFY(f.rabbit->isConnected());
        QCOMPARE(f.logCount(QStringLiteral("планируем повтор")), 0);
        f.clients.last().deliver(contextMessage(f.clock().now(), 0));
        QCOMPARE(f.link->contexts.size(), 1);
    }

    // The same client reconnects again and again; it keeps one set of listeners.
    void reconnectsDoNotPileUpListeners() {
        Fixture f;
        QVERIFY(f.start());
        auto& client = f.clients.last();
        for (int i = 0; i < 3; ++i) {
            client.failConnection(lost());
            f.clock().advance(Millis(1500 + 2000));
            QVERIFY(f.rabbit->isConnected());
        }
        QCOMPARE(f.clients.clients.size(), size_t(1));
        QCOMPARE(client.deliveryListeners(), 1);
        client.deliver(contextMessage(f.clock().now(), 0));
        QCOMPARE(f.link->contexts.size(), 1);
        awaitTask(f.rabbit->stopListen(), &f.clock());
        QCOMPARE(client.deliveryListeners(), 0);
    }

    // Message bodies reach the log only through the credential mask.
    // The bound itself: 64 levels are read, 65 are not.
    void depthBound() {
        Fixture f;
        auto nested = [](int levels) {
            // The envelope, its data and the payload are three levels of their own.
            return QByteArray(
                       R"({"method":"create_task","data":{"terminal_id":"display-1","component_key":"guest-screen-app","method":"gs_update_context","payload":{"terminalId":"POS-1","x":)") +
                   QByteArray(levels - 3, '[') + QByteArray(levels - 3, ']') + QByteArray("}}}");
        };
        f.rabbit->onMessage(nested(64));
        QCOMPARE(f.link->contexts.size(), 1);
        QCOMPARE(f.health->rabbitDecodeErrors(), 0);
        f.rabbit->onMessage(nested(65));
        QCOMPARE(f.link->contexts.size(), 1);
        QCOMPARE(f.health->rabbitDecodeErrors(), 1);
        QVERIFY(f.services.logContains(QStringLiteral("JSON nested deeper than 64 levels")));
    }

    // POS and display clocks stepped apart, every way round. Single stragglers are still
    // dropped; but when every message has been dropped by a time rule for 30 s, the newest is
    // taken as the new reference (logged as an error and reported once, shown on the health
    // panel) and the context is asked for again. The display follows again within a minute.
    void clockStepHeals_data() {
        QTest::addColumn<int>("posOffsetMin");      // POS clock minus true time after the step
        QTest::addColumn<int>("displayOffsetMin");  // our clock minus true time after the step
        QTest::addColumn<bool>("dropsFirst");
        QTest::newRow("POS clock back 15 min") << -15 << 0 << true;
        QTest::newRow("POS clock ahead 15 min") << 15 << 0 << true;
        QTest::newRow("display clock 15 min behind") << 0 << -15 << true;
        QTest::newRow("display clock 15 min ahead") << 0 << 15 << false;
        QTest::newRow("POS clock back 3 days") << -3 * 24 * 60 << 0 << true;
    }
    void clockStepHeals() {
        QFETCH(int, posOffsetMin);
        QFETCH(int, displayOffsetMin);
        QFETCH(bool, dropsFirst);
        Fixture f;
        std::vector<QString> reported;
        f.rabbit->errorReporter = [&](const QString& e) { reported.push_back(e); };
        QVERIFY(f.start());
        qint64 posOffsetMs = 0, displayOffsetMs = 0;
        auto trueNow = [&] { return f.clock().now().addMSecs(-displayOffsetMs); };
        auto publish = [&] {
            f.rabbit->onMessage(contextMessage(trueNow().addMSecs(posOffsetMs), 0));
        };
        for (int i = 0; i < 5; ++i) {
            publish();
            f.clock().advance(Millis(2000));
        }
        QCOMPARE(f.link->contexts.size(), 5);

        posOffsetMs = qint64(posOffsetMin) * 60000;
        displayOffsetMs = qint64(displayOffsetMin) * 60000;
        f.clock().setNow(f.clock().now().addMSecs(displayOffsetMs));
        const int resubscribesBefore = f.link->resubscribes;
        Millis healed{-1};
        for (Millis t{0}; t <= Millis(90000); t += Millis(2000)) {
            const auto before = f.link->contexts.size();
            publish();
            if (f.link->contexts.size() > before && healed.count() < 0) healed = t;
            f.clock().advance(Millis(2000));
        }
        QVERIFY2(healed.count() >= 0, "never followed the POS again");
        QVERIFY2(healed <= Millis(60000), qPrintable(QString::number(healed.count())));
        const QString skew = QStringLiteral("Расхождение часов с кассой");
        if (!dropsFirst) {
            QCOMPARE(healed, Millis(0));
            QCOMPARE(f.logCount(skew), 0);
            return;
        }
        QVERIFY2(healed >= ServiceRabbit::kClockStepAfter,
                 qPrintable(QString::number(healed.count())));
        // Every message after the healing one was applied as well.
        QCOMPARE(f.link->contexts.size(), size_t(5 + 1 + (90000 - healed.count()) / 2000));
        QCOMPARE(f.logCount(skew), 1);
        QCOMPARE(reported.size(), size_t(1));
        QVERIFY(reported.front().contains(skew));
        QVERIFY(f.health->lastClockStep().has_value());
        QCOMPARE(f.link->resubscribes, resubscribesBefore + 1);

        // The rules still hold for a single straggler in the new order of things.
        const auto before = f.link->contexts.size();
        f.rabbit->onMessage(contextMessage(trueNow().addMSecs(posOffsetMs), -13));
        QCOMPARE(f.link->contexts.size(), before);
        publish();
        QCOMPARE(f.link->contexts.size(), before + 1);
    }

    // A broker that takes every connection and drops it a second later: the attempts slow down
    // along the tables (the broker connection's series and pause for a dropped connection, the
    // recovery back-off for missed heartbeats) instead of a new connection every few seconds.
    void flappingBrokerBacksOff_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("maxConnects");
        QTest::newRow("dropped by the broker") << int(AmqpErrorKind::connection) << 50;
        QTest::newRow("missed heartbeats") << int(AmqpErrorKind::heartbeatFailed) << 16;
    }
    void flappingBrokerBacksOff() {
        QFETCH(int, kind);
        QFETCH(int, maxConnects);
        AmqpLogCapture amqpLog;
        Fixture f;
        QVERIFY(f.start());
        Millis upFor{0};
        for (Millis t{0}; t < Millis(600000); t += Millis(100)) {
            upFor = f.rabbit->isConnected() ? upFor + Millis(100) : Millis(0);
            if (upFor >= Millis(1000)) {
                f.clients.last().failConnection(
                    AmqpError(AmqpErrorKind(kind), QStringLiteral("dropped")));
                upFor = Millis(0);
            }
            f.clock().advance(Millis(100));
        }
        const qint64 connects = f.health->rabbitConnects();
        // Looping at once would connect every 4.5 s: some 130 times in these ten minutes.
        QVERIFY2(connects <= maxConnects, qPrintable(QString::number(connects)));
        QVERIFY2(connects >= 5, qPrintable(QString::number(connects)));
        if (kind == int(AmqpErrorKind::connection)) {
            QVERIFY(amqpLog.contains(
                QStringLiteral(" [*] Попытка переподключения[5] оставшийсяБюджет[0]")));
            QVERIFY(amqpLog.contains(
                QStringLiteral(" [*] Серия попыток AMQP исчерпана; повтор через 1 минуту")));
        } else {
            const int delays[] = {2, 4, 8, 16, 32, 60};
            for (int i = 0; i < 6; ++i) {
                const QString line = QStringLiteral("планируем повтор attempt[%1] delaySec[%2]")
                                         .arg(i + 1)
                                         .arg(delays[i]);
                QVERIFY2(f.services.logContains(line), qPrintable(line));
            }
        }
        // Once the broker keeps a connection, the next loss starts from the top again.
        f.clock().advance(Millis(120000));
        QVERIFY(f.rabbit->isConnected());
        f.clock().advance(ServiceRabbit::kSettleAfter);
        QCOMPARE(f.rabbit->recoverAttempt(), 0);
        QCOMPARE(f.rabbit->amqp()->remainingBudget(), AmqpService::kBudget);
    }

    // The first start has 30 s: a broker that never finishes the handshake or never answers a
    // declaration fails it with the step that hung, and the caller's retry alert comes up.
    void startHasADeadline_data() {
        QTest::addColumn<bool>("hangHandshake");
        QTest::addColumn<QString>("step");
        QTest::newRow("handshake") << true << QStringLiteral("подключение к брокеру");
        QTest::newRow("queue declaration") << false << QStringLiteral("объявление очереди");
    }
    void startHasADeadline() {
        QFETCH(bool, hangHandshake);
        QFETCH(QString, step);
        Fixture f;
        f.clients.setup = [&](FakeAmqpClient& c) {
            if (hangHandshake)
                c.channelGate = Completer();
            else
                c.declareQueueGate = Completer();
        };
        std::optional<QString> failure;
        auto run = [](std::shared_ptr<ServiceRabbit> r,
                      std::optional<QString>* out) -> QCoro::Task<void> {
            try {
                auto starting = r->startListen(brokerConfig());
                co_await starting;
                *out = QString();
            } catch (const AppError& e) {
                *out = e.toString();
            }
        };
        run(f.rabbit, &failure);
        f.clock().advance(ServiceRabbit::kStartDeadline - Millis(1));
        QVERIFY(!failure);
        f.clock().advance(Millis(1));
        QVERIFY(failure.has_value());
        const QString expected =
            QStringLiteral("Rabbit startListen: старт не завершился за [30] сек, завис шаг[") +
            step + u']';
        QCOMPARE(*failure, expected);
        QVERIFY(f.services.logContains(expected));
    }

    // After the probe sees the broker back, each display waits a random part of a second, so a
    // fleet does not arrive in one instant; never longer.
    void returnIsSpreadOverASecond() {
        TestServices services;
        auto probe = std::make_shared<FakePortProbe>();
        ServiceRegistry::instance().registerSingleton<AmqpPortProbe>(probe);
        auto& clock = services.scheduler();
        std::vector<std::unique_ptr<ProbedWait>> waits;
        std::vector<qint64> firedAt;
        const QDateTime start = clock.now();
        for (int i = 0; i < 20; ++i) {
            waits.push_back(std::make_unique<ProbedWait>());
            waits.back()->start(clock, Millis(60000), QStringLiteral("127.0.0.1"), 5672, true,
                                [&] { firedAt.push_back(start.msecsTo(clock.now())); });
        }
        clock.advance(Millis(2000));
        QVERIFY(firedAt.empty());
        probe->accepting = true;
        const qint64 back = start.msecsTo(clock.now());
        clock.advance(ProbedWait::kDefaultProbePeriod + ProbedWait::kMaxReturnJitter);
        QCOMPARE(firedAt.size(), size_t(20));
        const auto [lo, hi] = std::minmax_element(firedAt.begin(), firedAt.end());
        QVERIFY(*lo >= back);
        QVERIFY2(*hi <= back + ProbedWait::kDefaultProbePeriod.count() +
                            ProbedWait::kMaxReturnJitter.count(),
                 qPrintable(QString::number(*hi - back)));
        QVERIFY2(*hi - *lo >= 100, "all displays would connect in one instant");
        for (const auto& w : waits) QVERIFY(w->wasCutShort());
    }

    void loggedBodiesAreMasked_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("update_config")
            << QByteArray(
                   R"({"method":"update_config","data":{"terminal_id":"display-1","key":"guest-screen-app","data":{"session_timeout_minutes":10,"settings_pin":"4321"}}})")
            << QStringLiteral("Received ");
        QTest::newRow("broken update_config")
            << QByteArray(
                   R"({"method":"update_config","data":{"settings_pin":"4321","password":"hunter2")")
            << QStringLiteral("Failed decode payload [");
        QTest::newRow("undecodable with secrets")
            << QByteArray(
                   R"({"method":"create_task","data":{"terminal_id":"display-1","password":"hunter2","settings_pin":4321}})")
            << QStringLiteral("Failed decode payload [");
        QTest::newRow("long update_config, written only as far as a line keeps")
            << QByteArray(
                   R"({"method":"update_config","data":{"terminal_id":"display-1","key":"guest-screen-app","data":{"settings_pin":"4321","note":")") +
                   QByteArray(100000, 'y') + QByteArray(R"(","password":"hunter2"}}})")
            << QStringLiteral("… [обрезано, всего байт ");
        QTest::newRow("too deep, secrets first")
            << QByteArray(
                   R"({"method":"update_config","password":"hunter2","settings_pin":"4321","data":)") +
                   QByteArray(100000, '[') + QByteArray(100000, ']') + QByteArray("}")
            << QStringLiteral("Failed decode payload [");
    }
    void loggedBodiesAreMasked() {
        QFETCH(QByteArray, body);
        QFETCH(QString, logLine);
        Fixture f;
        f.rabbit->onMessage(body);
        const QString log = f.services.logLines().join(QChar(10));
        QVERIFY2(f.services.logContains(logLine), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("4321")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("hunter2")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("settings_pin")), qPrintable(log));
    }

private:
    std::unique_ptr<TestServices> m_services;

private Q_SLOTS:
    void cleanupTestCase() { m_services.reset(); }
};

QTEST_GUILESS_MAIN(TestServiceRabbit)
#include "test_service_rabbit.moc"
