#include <QSignalSpy>
#include <QtTest>

#include "app/services/service_app_context.h"
#include "app/services/service_connection_health.h"
#include "app/services/service_stale_order.h"
#include "configs/config.h"
#include "support/tools/tools_event_bus.h"
#include "test_support.h"
#include "views/home/screen_home_state.h"

namespace {
AppContext withOrder(bool orderOpened = true, QStringList greetingImages = {}) {
    AppContext c;
    c.terminalId = QStringLiteral("POS-1");
    c.orderOpened = orderOpened;
    c.greetingPromoImages = greetingImages;
    Order o;
    o.id = QStringLiteral("o-1");
    o.status = QStringLiteral("New");
    c.order = o;
    return c;
}

AppContext withoutOrder() {
    AppContext c;
    c.terminalId = QStringLiteral("POS-1");
    c.orderOpened = false;
    return c;
}

// The registry as the display wires it: health monitor, bus, app context, the stale state
// attached to the health monitor, and the home screen's state over them.
struct Fixture {
    TestServices services;
    std::shared_ptr<ServiceConnectionHealth> health;
    std::shared_ptr<ServiceStaleOrder> stale;
    std::unique_ptr<ScreenHomeState> home;

    explicit Fixture(Millis delay = ServiceStaleOrder::kDefaultDelay, bool enabled = true) {
        auto& r = ServiceRegistry::instance();
        r.registerSingleton<ToolsEventBus>(std::make_shared<ToolsEventBus>());
        r.registerSingleton<ServiceAppContext>(std::make_shared<ServiceAppContext>());
        health = std::make_shared<ServiceConnectionHealth>();
        r.registerSingleton<ServiceConnectionHealth>(health);
        stale = std::make_shared<ServiceStaleOrder>(delay, enabled);
        health->setStaleOrder(stale);
        r.registerSingleton<ServiceStaleOrder>(stale);
        home = std::make_unique<ScreenHomeState>();
    }
    ~Fixture() { home.reset(); }
    FakeScheduler& clock() { return services.scheduler(); }
    void show(const AppContext& c) { sl<ServiceAppContext>()->setContext(c); }
};
}  // namespace

class TestServiceStaleOrder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The link goes down with an order on screen: nothing changes until the set time has
    // passed, then the order is shown as not current, for whatever delay is set, until a
    // context arrives.
    void appearsAfterDelayClearsOnContext_data() {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("byError");
        QTest::newRow("default, disconnect") << 60000 << false;
        QTest::newRow("default, error") << 60000 << true;
        QTest::newRow("15 s") << 15000 << false;
    }
    void appearsAfterDelayClearsOnContext() {
        QFETCH(int, delayMs);
        QFETCH(bool, byError);
        Fixture f{Millis(delayMs)};
        f.show(withOrder());
        QSignalSpy changed(f.home.get(), &ScreenHomeState::orderStaleChanged);
        if (byError)
            f.health->markRabbitError(QStringLiteral("ConnectionException: lost"));
        else
            f.health->markRabbitDisconnected();
        f.clock().advance(Millis(delayMs - 1));
        QVERIFY(!f.home->orderStale());
        QVERIFY(!f.stale->isOverdue());
        QCOMPARE(changed.size(), 0);
        f.clock().advance(Millis(1));
        QVERIFY(f.home->orderStale());
        QVERIFY(f.stale->isOrderStale());
        QCOMPARE(f.stale->cause(), QStringLiteral("нет связи с брокером"));
        QCOMPARE(changed.size(), 1);
        QVERIFY(f.services.logContains(QStringLiteral("причина[нет связи с брокером]")));

        // The link comes back but the resync has not delivered yet: still not current.
        f.health->markRabbitConnected();
        QVERIFY(f.home->orderStale());
        QCOMPARE(f.stale->cause(), QStringLiteral("связь восстановлена, контекст не получен"));
        f.show(withOrder());
        QVERIFY(!f.home->orderStale());
        QVERIFY(!f.stale->isOverdue());
        QVERIFY(f.stale->cause().isEmpty());
        QVERIFY(changed.size() >= 2);
        // Link up and a context in: nothing is pending any more.
        f.clock().advance(Millis(10 * delayMs));
        QVERIFY(!f.home->orderStale());
    }

    // A context that arrives while the link is still down (the subscription timer's subscribe)
    // makes the order current; it ages again from then on.
    void contextDuringOutageRestartsTheWait() {
        Fixture f;
        f.show(withOrder());
        f.health->markRabbitDisconnected();
        f.clock().advance(Millis(40000));
        f.show(withOrder());
        f.clock().advance(Millis(59000));
        QVERIFY(!f.home->orderStale());
        f.clock().advance(Millis(1000));
        QVERIFY(f.home->orderStale());
        // Further losses while waiting neither restart the wait nor clear the state.
        f.health->markRabbitError(QStringLiteral("again"));
        f.health->markRabbitDisconnected();
        QVERIFY(f.home->orderStale());
    }

    // Only an order on the working layout is dimmed: an idle carousel, a context without an
    // order and the switch turned off show nothing of it.
    void onlyAnOrderOnScreen_data() {
        QTest::addColumn<int>("shown");  // 0 order, 1 no order, 2 idle carousel, 3 none
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("stale");
        QTest::newRow("order") << 0 << true << true;
        QTest::newRow("no order") << 1 << true << false;
        QTest::newRow("idle carousel") << 2 << true << false;
        QTest::newRow("no context") << 3 << true << false;
        QTest::newRow("switched off") << 0 << false << false;
    }
    void onlyAnOrderOnScreen() {
        QFETCH(int, shown);
        QFETCH(bool, enabled);
        QFETCH(bool, stale);
        Fixture f{ServiceStaleOrder::kDefaultDelay, enabled};
        if (shown == 0) f.show(withOrder());
        if (shown == 1) f.show(withoutOrder());
        if (shown == 2) f.show(withOrder(false, {QStringLiteral("http://127.0.0.1/a.png")}));
        f.health->markRabbitDisconnected();
        f.clock().advance(Millis(3600 * 1000));
        QCOMPARE(f.home->orderStale(), stale);
        QCOMPARE(f.stale->isOverdue(), enabled);
    }

    // Settings: the delay in seconds and the off switch; a value that is not a number keeps
    // the default and says so.
    void readsSettings_data() {
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("complaint");
        QTest::newRow("unset") << QString() << QString() << 60000 << true << false;
        QTest::newRow("90 s, on") << "90"
                                  << "true" << 90000 << true << false;
        QTest::newRow("off") << ""
                             << "false" << 60000 << false << false;
        QTest::newRow("not a number") << "soon"
                                      << "" << 60000 << true << true;
        QTest::newRow("zero") << "0"
                              << "" << 60000 << true << true;
    }
    void readsSettings() {
        QFETCH(QString, seconds);
        QFETCH(QString, state);
        QFETCH(int, delayMs);
        QFETCH(bool, enabled);
        QFETCH(bool, complaint);
        TestServices services;
        auto config = std::make_shared<MapConfig>();
        config->values.insert(QStringLiteral("link/stale_order_after_seconds"), seconds);
        config->values.insert(QStringLiteral("link/stale_order_state"), state);
        ServiceRegistry::instance().registerSingleton<Config>(config);
        const auto stale = ServiceStaleOrder::fromConfig();
        QCOMPARE(stale->delay(), Millis(delayMs));
        QCOMPARE(stale->isEnabled(), enabled);
        QCOMPARE(services.logContains(QStringLiteral("link/stale_order_after_seconds")), complaint);
    }
};

QTEST_MAIN(TestServiceStaleOrder)
#include "test_service_stale_order.moc"
