/*
 * Checks that an exception thrown inside a callback stops neither the program nor later callbacks,
 * and that it is logged and reported exactly once. One data-driven test takes the name of an entry
 * point, drives a throwing callback through it at least twice, then reads the log lines and the
 * reporter's counters. The callback throws on its first call only, so one log line and one
 * captured event are expected whichever way it was called. The services and the reporter have to
 * be registered before any callback runs.
 */
#include <QtTest>

#include "support/libs/reporting/error_reporting_client.h"
#include "support/tools/tools_event_bus.h"
#include "support/utils/run_detached.h"
#include "support/utils/utils_timer.h"
#include "test_support.h"

namespace {
struct EventTick {};

// Throws on its first call only, so the test sees whether later calls still arrive.
struct Tick {
    int calls = 0;
    void operator()() {
        // The counter goes up before the throw, so the failing call counts too, and calls >= 2
        // means that one call came after the failure.
        if (++calls == 1) throw AppError(QStringLiteral("boom from a callback"));
    }
};

// The exception arises inside the coroutine body, so it is kept in the task instead of leaving
// this call, and runDetached has to bring it out.
QCoro::Task<void> throwingTask(Tick* tick) {
    (*tick)();
    co_return;
}
}  // namespace

class TestGuardedEntries : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void poked(int n);

private Q_SLOTS:
    void throwingEntryIsLoggedReportedAndTheNextOneRuns_data() {
        QTest::addColumn<QString>("entry");
        QTest::newRow("fake-clock timer") << QStringLiteral("fakeTimer");
        QTest::newRow("real timer") << QStringLiteral("realTimer");
        QTest::newRow("event bus") << QStringLiteral("eventBus");
        QTest::newRow("queued signal") << QStringLiteral("signal");
        QTest::newRow("detached task") << QStringLiteral("task");
    }

    void throwingEntryIsLoggedReportedAndTheNextOneRuns() {
        QFETCH(QString, entry);
        TestServices services;
        // No DSN: the reporter counts every captured event as dropped, which is what we read.
        auto reporter = std::make_shared<ErrorReportingClient>();
        ServiceRegistry::instance().registerSingleton<ErrorReportingClient>(reporter);
        Tick tick;

        if (entry == u"fakeTimer") {
            UtilsTimer timer(services.schedulerPtr(), Millis(1000), [&](UtilsTimer&) { tick(); });
            timer.start();
            // With a 1000 ms period, 2500 ms reaches the ticks at 1000 and 2000: one throws, one
            // succeeds.
            services.scheduler().advance(Millis(2500));
        } else if (entry == u"realTimer") {
            RealScheduler real;
            TimerHandle h = real.periodic(Millis(1), [&] { tick(); });
            QTRY_VERIFY_WITH_TIMEOUT(tick.calls >= 2, 5000);
            h.cancel();
        } else if (entry == u"eventBus") {
            ToolsEventBus bus;
            int later = 0;
            bus.subscribe<EventTick>([&](const EventTick&) { tick(); });
            bus.subscribe<EventTick>([&](const EventTick&) { ++later; });
            bus.post(EventTick{});
            QCOMPARE(later, 1);  // the failing subscriber does not starve the next one
            bus.post(EventTick{});
            QCOMPARE(later, 2);
        } else if (entry == u"signal") {
            QObject receiver;
            QObject::connect(this, &TestGuardedEntries::poked, &receiver,
                             guarded("test.slot", [&](int) { tick(); }), Qt::QueuedConnection);
            Q_EMIT poked(1);
            Q_EMIT poked(2);
            // Queued slots run only when the event loop does, and this macro spins it while
            // waiting.
            QTRY_COMPARE(tick.calls, 2);
        } else {
            runDetached(throwingTask(&tick));
            runDetached(throwingTask(&tick));
        }

        QVERIFY2(tick.calls >= 2, qPrintable(QString::number(tick.calls)));
        const QStringList lines = services.logLines();
        const auto unhandled =
            lines.filter(QStringLiteral("Unhandled error: boom from a callback"));
        QCOMPARE(unhandled.size(), 1);
        QVERIFY2(unhandled.first().contains(QStringLiteral(" [E] ")),
                 qPrintable(unhandled.first()));
        QCOMPARE(reporter->droppedCount() + reporter->pendingCount() + reporter->sentCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestGuardedEntries)
#include "test_guarded_entries.moc"
