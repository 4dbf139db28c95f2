#include <QElapsedTimer>
#include <QUuid>
#include <QtTest>

#include "app/services/amqp_port_probe.h"
#include "app/services/service_app_context.h"
#include "app/services/service_connection_health.h"
#include "app/services/service_rabbit.h"
#include "app/services/service_stale_order.h"
#include "fake_port_probe.h"
#include "fake_rabbit_link.h"
#include "rabbit_test_broker.h"
#include "test_support.h"

namespace {
QByteArray orderMessage(const QString& display, const QDateTime& createdAt) {
    ordered_json context = ordered_json::object();
    context["terminalId"] = "POS-1";
    context["currentIikoScreen"] = "OrderEditScreen";
    context["orderOpened"] = true;
    context["order"] = {{"id", "o-1"}, {"status", "New"}, {"orderItems", ordered_json::array()}};
    ordered_json data = ordered_json::object();
    data["id"] = "task";
    data["terminal_id"] = display.toStdString();
    data["component_key"] = "guest-screen-app";
    data["relative_expiration"] = 60;
    data["method"] = "gs_update_context";
    data["payload"] = context;
    data["created_at"] = createdAt.toString(Qt::ISODateWithMs).toStdString();
    return QByteArray::fromStdString(
        ordered_json{{"method", "create_task"}, {"data", data}}.dump());
}

// Accepted contexts go to the real app context service; the resync answers with the order as
// the POS shows it now.
struct OrderLink : FakeRabbitLink {
    void setContext(const AppContext& context) override {
        FakeRabbitLink::setContext(context);
        sl<ServiceAppContext>()->setContext(context);
    }
    QCoro::Task<void> resubscribe() override {
        auto subscribing = FakeRabbitLink::resubscribe();
        co_await subscribing;
        AppContext latest = contexts.isEmpty() ? AppContext() : contexts.last();
        latest.currentIikoScreen = QStringLiteral("Resynced");
        setContext(latest);
    }
};
}  // namespace

// The "updating" state over an order, on the fake clock, with the link lost for real: the
// private test broker's application is stopped and started again.
class TestRabbitStaleOrder : public QObject {
    Q_OBJECT
    RabbitTestBroker broker;

    RabbitMQConfig config() const {
        RabbitMQConfig c;
        c.host = broker.host;
        c.port = QString::number(broker.port);
        c.vhost = broker.vhost;
        c.user = broker.user;
        c.password = broker.password;
        return c;
    }
    QString ctl(const QString& command) const {
        return broker.node({QStringLiteral("ctl"), command});
    }
    // Real I/O with the fake clock standing still, or running `speed` times faster.
    static bool pump(FakeScheduler& clock, const std::function<bool()>& done, int timeoutMs,
                     int speed = 0) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            clock.advance(Millis(5 * speed));
        }
        return done();
    }
    // One answer of a probe, real or fake: accepted, refused, or no answer (-1).
    static int probeOnce(AmqpPortProbe& probe, const RabbitTestBroker& b) {
        int answers = 0;
        bool accepted = false;
        probe.probe(b.host, b.port, [&](bool a) {
            ++answers;
            accepted = a;
        });
        QElapsedTimer t;
        t.start();
        while (answers == 0 && t.elapsed() < 3000) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (answers != 1) return -1;
        return accepted ? 1 : 0;
    }

private Q_SLOTS:
    void initTestCase() {
        if (!broker.isConfigured()) QSKIP("no test broker in the environment (run through ctest)");
    }

    void lostLinkDimsOrderUntilContextArrives() {
        TestServices services;
        auto& clock = services.scheduler();
        auto& r = ServiceRegistry::instance();
        auto bus = std::make_shared<ToolsEventBus>();
        r.registerSingleton<ToolsEventBus>(bus);
        r.registerSingleton<ServiceAppContext>(std::make_shared<ServiceAppContext>());
        auto health = std::make_shared<ServiceConnectionHealth>();
        r.registerSingleton<ServiceConnectionHealth>(health);
        auto stale = std::make_shared<ServiceStaleOrder>(Millis(60000));
        health->setStaleOrder(stale);
        auto realProbe = std::make_shared<AmqpPortProbeTcp>();
        r.registerSingleton<AmqpPortProbe>(realProbe);
        FakePortProbe fakeProbe;
        auto link = std::make_shared<OrderLink>();
        link->displayTerminalId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto rabbit = std::make_shared<ServiceRabbit>(link);
        struct Cleanup {
            const TestRabbitStaleOrder* test;
            std::shared_ptr<ServiceRabbit> rabbit;
            FakeScheduler* clock;
            ~Cleanup() {
                test->ctl(QStringLiteral("start_app"));
                awaitTask(rabbit->onDispose(), clock);
            }
        } cleanup{this, rabbit, &clock};

        // Connected (the 2-second wait runs on the fake clock), an order on screen.
        awaitTask(rabbit->startListen(config()), &clock, 30000, 10);
        RabbitTestPublisher pos(broker);
        const QString routing = rabbit->routingName();
        pos.publish(routing, routing,
                    orderMessage(link->displayTerminalId, clock.now().addSecs(-1)));
        QVERIFY(pump(
            clock, [&] { return link->contexts.size() == 1; }, 10000));
        QVERIFY(sl<ServiceAppContext>()->context()->order);
        QVERIFY(!stale->isOverdue());

        // The probe, real and fake, while the broker is up.
        fakeProbe.accepting = true;
        QCOMPARE(probeOnce(*realProbe, broker), 1);
        QCOMPARE(probeOnce(fakeProbe, broker), 1);

        // The broker goes away: the loss is seen with the fake clock standing still.
        ctl(QStringLiteral("stop_app"));
        QVERIFY(pump(
            clock, [&] { return !rabbit->isConnected(); }, 20000));
        QVERIFY(stale->isLinkDown());
        fakeProbe.accepting = false;
        QCOMPARE(probeOnce(*realProbe, broker), 0);
        QCOMPARE(probeOnce(fakeProbe, broker), 0);

        clock.advance(Millis(59000));
        QVERIFY(!stale->isOverdue());
        QVERIFY(!stale->isOrderStale());
        clock.advance(Millis(1000));
        QVERIFY(stale->isOrderStale());
        QCOMPARE(stale->cause(), QStringLiteral("нет связи с брокером"));
        // Lines stay: the order itself is still the one on screen.
        QVERIFY(sl<ServiceAppContext>()->context()->order);

        // Back: the probe notices, the link reconnects, the resync brings the context and the
        // state clears.
        const QString started = ctl(QStringLiteral("start_app"));
        QVERIFY2(pump(
                     clock, [&] { return link->resubscribes == 1 && link->contexts.size() == 2; },
                     90000, 20),
                 qPrintable(started + services.logLines().join('\n')));
        QCOMPARE(link->contexts.last().currentIikoScreen,
                 std::optional<QString>(QStringLiteral("Resynced")));
        QVERIFY(!stale->isOverdue());
        QVERIFY(!stale->isOrderStale());
        QVERIFY(rabbit->isConnected());
        QVERIFY(!stale->isLinkDown());

        // And live messages flow again.
        RabbitTestPublisher posAgain(broker);
        posAgain.publish(routing, routing, orderMessage(link->displayTerminalId, clock.now()));
        QVERIFY(pump(
            clock, [&] { return link->contexts.size() == 3; }, 10000));
    }
};

QTEST_GUILESS_MAIN(TestRabbitStaleOrder)
#include "test_rabbit_stale_order.moc"
