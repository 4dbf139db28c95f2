/*
 * Checks two pieces of shared plumbing: a registry that hands out objects by type, and an event
 * bus that delivers by type. The registry tests compare pointers and count constructions to tell
 * the lifetimes apart, and drive a timer made by a factory with a manual clock. The bus tests
 * count deliveries, including those affected by a handler that changes the subscriptions while an
 * event is being delivered.
 */
#include <QtTest>

#include "support/app/service_registry.h"
#include "support/tools/tools_event_bus.h"
#include "support/utils/utils_timer.h"
#include "test_support.h"

namespace {
// Counts constructions so that a test can tell when an object was built. The count is static and
// outlives the objects, so lifetimes() sets it to 0 first.
struct Counter {
    static inline int made = 0;
    Counter() { ++made; }
};
struct EventBase {};
struct EventDerived : EventBase {};
struct EventOther {};
}  // namespace

class TestRegistryBus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lifetimes() {
        ServiceRegistry r;
        Counter::made = 0;
        auto eager = std::make_shared<int>(7);
        r.registerSingleton<int>(eager);
        r.registerLazySingleton<Counter>([] { return std::make_shared<Counter>(); });
        r.registerFactory<QString>([] { return std::make_shared<QString>(QStringLiteral("x")); });

        QCOMPARE(r.get<int>(), eager);
        QCOMPARE(Counter::made, 0);  // lazy: nothing built before the first lookup
        auto first = r.get<Counter>();
        QCOMPARE(r.get<Counter>(), first);
        QCOMPARE(Counter::made, 1);
        // Both results live until the end of the expression, so different addresses do mean two
        // objects and not reused memory.
        QVERIFY(r.get<QString>() != r.get<QString>());
    }

    void factoryWithTwoParameters() {
        TestServices services;
        int ticks = 0;
        auto& r = ServiceRegistry::instance();
        r.registerFactoryParam<UtilsTimer, Millis, UtilsTimer::Callback>(
            [&](Millis p, UtilsTimer::Callback cb) {
                auto t = std::make_shared<UtilsTimer>(services.schedulerPtr(), p, std::move(cb));
                t->start();
                return t;
            });
        auto a =
            r.get<UtilsTimer>(Millis(1000), UtilsTimer::Callback([&](UtilsTimer&) { ++ticks; }));
        auto b = r.get<UtilsTimer>(Millis(1000), UtilsTimer::Callback([](UtilsTimer&) {}));
        QVERIFY(a != b);
        // The one-second timer fires at 1000, 2000 and 3000 ms, so 3500 gives three ticks with
        // half a period to spare.
        services.scheduler().advance(Millis(3500));
        QCOMPARE(ticks, 3);
        a->cancel();
        services.scheduler().advance(Millis(5000));
        QCOMPARE(ticks, 3);
    }

    // Goes from unknown to registered and back, and expects the lookup after unregister() to fail
    // like the first one did.
    void unregisteredTypeAndUnregister() {
        ServiceRegistry r;
        QVERIFY(!r.isRegistered<Counter>());
        try {
            r.get<Counter>();
            QFAIL("lookup of an unregistered type must fail");
        } catch (const ServiceNotRegisteredError& e) {
            // The message has to name the missing type, so the log tells which registration was
            // forgotten.
            QVERIFY2(e.toString().contains(QStringLiteral("Counter")), qPrintable(e.toString()));
        }
        r.registerLazySingleton<Counter>([] { return std::make_shared<Counter>(); });
        QVERIFY(r.isRegistered<Counter>());
        r.unregister<Counter>();
        QVERIFY(!r.isRegistered<Counter>());
        QVERIFY_THROWS_EXCEPTION(ServiceNotRegisteredError, r.get<Counter>());
    }

    void busDeliversExactTypeOnly() {
        ToolsEventBus bus;
        int base = 0, derived = 0;
        bus.subscribe<EventBase>([&](const EventBase&) { ++base; });
        bus.subscribe<EventDerived>([&](const EventDerived&) { ++derived; });
        // The handler for the base type stays silent, because delivery goes by the exact type
        // posted and not by inheritance.
        bus.post(EventDerived{});
        QCOMPARE(base, 0);
        QCOMPARE(derived, 1);
        bus.post(EventOther{});  // nobody listens: nothing happens
        bus.post(EventBase{});
        QCOMPARE(base, 1);
    }

    void busChangesDuringPostCountFromNextPost() {
        ToolsEventBus bus;
        QStringList seen;
        // Declared before subscribing because the handler uses it by reference; it is filled by
        // the time the first event is posted.
        std::shared_ptr<EventBusSubscriber> self;
        self = bus.subscribe<EventOther>([&](const EventOther&) {
            seen << QStringLiteral("self");
            self->unsubscribe();
            bus.subscribe<EventOther>([&](const EventOther&) { seen << QStringLiteral("late"); });
        });
        bus.subscribe<EventOther>([&](const EventOther&) { seen << QStringLiteral("second"); });
        // The first handler removes itself and adds another in mid-delivery. The second must still
        // be reached and the new one must wait, so the next post gives "second" and then "late".
        bus.post(EventOther{});
        QCOMPARE(seen, (QStringList{"self", "second"}));
        seen.clear();
        bus.post(EventOther{});
        QCOMPARE(seen, (QStringList{"second", "late"}));
    }
};

QTEST_GUILESS_MAIN(TestRegistryBus)
#include "test_registry_bus.moc"
