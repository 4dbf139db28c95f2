/*
 * Exercises a PIN check that counts wrong entries in a row and, after the fifth, refuses every
 * entry for a time. Each test builds a Guarded, which joins a guard to a fake scheduler, to PIN
 * strings the test can change and to preferences storage. Entries go in through check, time passes
 * by advancing the scheduler, and results are read from the guard, the recorded lock changes and
 * the log. The count and the lock are kept in storage, so a test can build a second guard over the
 * same data and see what it picks up.
 */
#include <QtTest>

#include "app/services/settings_pin_guard.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"

namespace {
using Result = SettingsPinGuard::Result;

// A PIN no log line may ever show.
const QString kPin = QStringLiteral("918273");

// The guard is declared last and therefore destroyed first, while the services and the strings its
// callbacks read still exist. Those callbacks capture this, so a Guarded has to stay where it was
// built.
struct Guarded {
    TestServices services;
    QString pin = kPin;
    QString defaultPin;
    // Belongs to the fixture and not to the guard, so the changes from before and after a restart
    // end up in one list.
    QList<bool> lockChanges;
    std::unique_ptr<SettingsPinGuard> guard;

    // Storage has to finish loading before start, because the guard is handed that storage and
    // takes its kept count and lock from it.
    Guarded() {
        awaitTask(sl<ToolsStorage>()->init());
        start();
    }
    // A new guard over the same preferences, as after a restart of the display.
    void start() {
        // Assigning alone would build the new guard while the old one is still alive, and both
        // would share one scheduler and one storage.
        guard.reset();
        guard = std::make_unique<SettingsPinGuard>(
            services.schedulerPtr(), [this] { return pin; }, [this] { return defaultPin; },
            sl<ToolsStorage>());
        // Attached after construction, so nothing the constructor might report lands in
        // lockChanges.
        guard->setOnLockChanged([this](bool locked) { lockChanges << locked; });
    }
    void restart() {
        // Timers of the old process die with it.
        guard.reset();
        start();
    }
    // Every entry must come back as rejected, including the fifth one, which starts the lock.
    // Calling this during a lock fails, since check then answers locked. A failed QCOMPARE returns
    // only from this helper, so the calling test still runs on.
    void wrong(int times) {
        for (int i = 0; i < times; ++i)
            QCOMPARE(guard->check(QStringLiteral("000000")), Result::rejected);
    }
    // Looks for kPin only; other PINs that a test sets are not searched for. A failure prints the
    // offending line.
    void noPinLogged() const {
        for (const auto& line : services.logLines())
            QVERIFY2(!lineShowsNumber(line, kPin), qPrintable(line));
    }
};
}  // namespace

class TestSettingsPinGuard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The result travels as an int and is cast back in the test, so the enum needs no meta-type
    // declaration.
    void wholePinMustMatch_data() {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<int>("result");
        QTest::newRow("four digits") << "1234"
                                     << "1234" << int(Result::accepted);
        QTest::newRow("six digits") << "123456"
                                    << "123456" << int(Result::accepted);
        // The entry is the first four digits of the PIN, so a comparison over the shorter length
        // would wrongly accept it. The next row checks the opposite case.
        QTest::newRow("long PIN, short entry") << "123456"
                                               << "1234" << int(Result::rejected);
        QTest::newRow("short PIN, long entry") << "1234"
                                               << "12345" << int(Result::rejected);
        QTest::newRow("one digit off") << "1234"
                                       << "1235" << int(Result::rejected);
        QTest::newRow("empty entry") << "1234"
                                     << "" << int(Result::rejected);
        QTest::newRow("empty entry, empty PIN") << ""
                                                << "" << int(Result::rejected);
    }
    void wholePinMustMatch() {
        QFETCH(QString, pin);
        QFETCH(QString, entered);
        QFETCH(int, result);
        Guarded g;
        g.pin = pin;
        QCOMPARE(g.guard->check(entered), Result(result));
    }

    void fiveWrongLockForThirtySeconds() {
        Guarded g;
        g.wrong(4);
        QVERIFY(!g.guard->isLocked());
        QCOMPARE(g.guard->wrongInRow(), 4);
        g.wrong(1);
        QVERIFY(g.guard->isLocked());
        // Exactly one entry: the four wrong PINs before the lock reported no change.
        QCOMPARE(g.lockChanges, QList<bool>{true});
        QCOMPARE(g.guard->lockRemaining(), Millis(30000));
        QVERIFY(
            g.services.logContains(QStringLiteral("Ввод PIN настроек заблокирован секунд[30] "
                                                  "неверныхПодряд[5] блокировкаПодряд[1]")));

        // While locked even the right PIN is refused and nothing is counted.
        QCOMPARE(g.guard->check(kPin), Result::locked);
        QCOMPARE(g.guard->check(QStringLiteral("111111")), Result::locked);
        // The two advances pin down the boundary: still locked at 29999 ms, open at 30000 ms.
        g.services.scheduler().advance(Millis(29999));
        QVERIFY(g.guard->isLocked());
        QCOMPARE(g.guard->check(kPin), Result::locked);
        g.services.scheduler().advance(Millis(1));
        QVERIFY(!g.guard->isLocked());
        // The extra parentheses keep the preprocessor from splitting the macro arguments at the
        // comma inside the braces.
        QCOMPARE(g.lockChanges, (QList<bool>{true, false}));
        QCOMPARE(g.guard->check(kPin), Result::accepted);
        g.noPinLogged();
    }

    void eachFurtherLockDoublesUntilARightPin() {
        Guarded g;
        auto& clock = g.services.scheduler();
        // Each lock is twice the one before. Inside a round four wrong PINs do not lock and the
        // fifth does, so the count starts from zero once a lock has ended, while the number of
        // locks in a row carries on.
        for (const int seconds : {30, 60, 120, 240}) {
            g.wrong(4);
            QVERIFY(!g.guard->isLocked());
            g.wrong(1);
            QCOMPARE(g.guard->lockRemaining(), Millis(seconds * 1000));
            QVERIFY(g.services.logContains(
                QStringLiteral("Ввод PIN настроек заблокирован секунд[%1]").arg(seconds)));
            clock.advance(Millis(seconds * 1000));
            QVERIFY(!g.guard->isLocked());
        }
        // The right PIN ends the series: the next lock is 30 s again and not 480 s.
        QCOMPARE(g.guard->check(kPin), Result::accepted);
        g.wrong(5);
        QCOMPARE(g.guard->lockRemaining(), Millis(30000));
        g.noPinLogged();
    }

    void rightPinResetsTheCount() {
        Guarded g;
        g.wrong(4);
        QCOMPARE(g.guard->check(kPin), Result::accepted);
        QCOMPARE(g.guard->wrongInRow(), 0);
        // Eight wrong PINs have been entered by now, but only four since the right one, so there
        // is no lock.
        g.wrong(4);
        QVERIFY(!g.guard->isLocked());
        // Empty entries are no guesses.
        for (int i = 0; i < 10; ++i) QCOMPARE(g.guard->check(QString()), Result::rejected);
        // Ten counted entries would have been enough for a lock. The count stays at 4, so an empty
        // entry neither raises nor clears it.
        QVERIFY(!g.guard->isLocked());
        QCOMPARE(g.guard->wrongInRow(), 4);
    }

    void longestLockIsCapped() {
        Guarded g;
        auto& clock = g.services.scheduler();
        Millis previous(0);
        // Unlimited doubling would reach 30000 × 2^17 = 3932160000 ms at the 18th lock, beyond a
        // signed 32-bit integer. The comparison with the previous lock would catch a value that
        // wrapped round to something smaller.
        for (int lock = 0; lock < 40; ++lock) {
            g.wrong(5);
            const Millis remaining = g.guard->lockRemaining();
            QVERIFY(remaining >= previous);
            QVERIFY(remaining <= SettingsPinGuard::longestLock);
            previous = remaining;
            // The lock must have run out before the next round, or wrong would get locked instead
            // of rejected.
            clock.advance(remaining);
        }
        // Shows that the cap is really reached, which the upper bound in the loop alone does not
        // prove.
        QCOMPARE(previous, SettingsPinGuard::longestLock);
    }

    // The PIN in force is read at every check: a configuration update applies at once.
    void pinIsReadAtEachCheck() {
        // One guard serves the whole test. Its PIN callback returns the field g.pin, so an
        // assignment is enough to change both the check and the mask.
        Guarded g;
        QCOMPARE(g.guard->check(kPin), Result::accepted);
        g.pin = QStringLiteral("4321");
        QCOMPARE(g.guard->check(kPin), Result::rejected);
        QCOMPARE(g.guard->check(QStringLiteral("4321")), Result::accepted);
        QCOMPARE(g.guard->inputMask(), QStringLiteral("####"));
        g.pin = kPin;
        QCOMPARE(g.guard->inputMask(), QStringLiteral("######"));
    }

    // The mask has one # for each character of the PIN but never fewer than four: two digits still
    // give four places, six digits give six.
    void maskIsLongEnoughForThePin_data() {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("mask");
        QTest::newRow("empty") << ""
                               << "####";
        QTest::newRow("shorter") << "12"
                                 << "####";
        QTest::newRow("four") << "1234"
                              << "####";
        QTest::newRow("six") << "123456"
                             << "######";
    }
    void maskIsLongEnoughForThePin() {
        QFETCH(QString, pin);
        QFETCH(QString, mask);
        QCOMPARE(SettingsPinGuard::maskFor(pin), mask);
    }

    // A restart neither ends a lock nor forgets the wrong PINs counted so far.
    void restartKeepsTheCountAndTheLock() {
        Guarded g;
        auto& clock = g.services.scheduler();
        g.wrong(3);
        g.restart();
        QCOMPARE(g.guard->wrongInRow(), 3);
        // Three wrong PINs before the restart and two after it make the five that lock.
        g.wrong(2);
        QVERIFY(g.guard->isLocked());
        clock.advance(Millis(10000));
        // The scheduler outlives the guard, so its clock runs on: 30 s less the 10 s already
        // served leaves 20 s.
        g.restart();
        QVERIFY(g.guard->isLocked());
        QCOMPARE(g.guard->lockRemaining(), Millis(20000));
        QCOMPARE(g.guard->check(kPin), SettingsPinGuard::Result::locked);
        QVERIFY(g.services.logContains(
            QStringLiteral("Блокировка ввода PIN настроек восстановлена секунд[20]")));
        // The restored lock ends on time, and the next one is twice as long.
        clock.advance(Millis(20000));
        QVERIFY(!g.guard->isLocked());
        QCOMPARE(g.lockChanges.last(), false);
        // A lock that has ended must not come back from storage, yet the number of locks in a row
        // must, as the 60 s below shows.
        g.restart();
        QVERIFY(!g.guard->isLocked());
        g.wrong(5);
        QCOMPARE(g.guard->lockRemaining(), Millis(60000));
        // A right PIN clears what is kept, too.
        clock.advance(Millis(60000));
        QCOMPARE(g.guard->check(kPin), SettingsPinGuard::Result::accepted);
        // Had the right PIN reset only the memory, the restart would bring the old series back and
        // the next lock would be longer than 30 s.
        g.restart();
        g.wrong(5);
        QCOMPARE(g.guard->lockRemaining(), Millis(30000));
        g.noPinLogged();
    }

    // A lock end set by a clock far ahead lasts no longer than the longest lock.
    void farFutureLockEndIsCapped_data() {
        QTest::addColumn<qint64>("aheadMs");
        QTest::addColumn<qint64>("remainingMs");
        QTest::newRow("within the longest lock") << qint64(90000) << qint64(90000);
        QTest::newRow("exactly the longest lock") << qint64(SettingsPinGuard::longestLock.count())
                                                  << qint64(SettingsPinGuard::longestLock.count());
        QTest::newRow("a year ahead")
            << qint64(365) * 24 * 3600 * 1000 << qint64(SettingsPinGuard::longestLock.count());
    }
    void farFutureLockEndIsCapped() {
        QFETCH(qint64, aheadMs);
        QFETCH(qint64, remainingMs);
        Guarded g;
        // Counted from the fake scheduler's clock and not the system's, because the guard measures
        // the remaining time against it.
        const qint64 end = g.services.scheduler().now().toMSecsSinceEpoch() + aheadMs;
        sl<ToolsStorage>()->putString(SettingsPinGuard::keyLockState,
                                      QStringLiteral("0,1,%1").arg(end));
        // The guard built by the fixture started before this value was stored; a new one has to
        // read it.
        g.restart();
        QCOMPARE(g.guard->lockRemaining(), Millis(remainingMs));
        g.services.scheduler().advance(Millis(remainingMs));
        QVERIFY(!g.guard->isLocked());
    }

    // What is kept is read as ours only when it has our shape; anything else locks.
    void unreadableStateLocks_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("locked");
        QTest::newRow("not numbers") << "a,b,c" << true;
        QTest::newRow("too few parts") << "3" << true;
        QTest::newRow("negative") << "-1,0," << true;
        QTest::newRow("overlong") << QString(100, u'1') << true;
        // The last part is the lock end in milliseconds since the epoch, so 1000 lies long in the
        // past.
        QTest::newRow("lock end passed") << "2,0,1000" << false;
        QTest::newRow("nothing kept") << "" << false;
    }
    void unreadableStateLocks() {
        QFETCH(QString, stored);
        QFETCH(bool, locked);
        Guarded g;
        sl<ToolsStorage>()->putString(SettingsPinGuard::keyLockState, stored);
        g.restart();
        QCOMPARE(g.guard->isLocked(), locked);
        // Unreadable state costs one first-length lock and not the longest one.
        if (locked) QCOMPARE(g.guard->lockRemaining(), SettingsPinGuard::firstLock);
    }

    // The settings entry asks for the configured PIN; the debug screen falls back to the
    // default one. Without any PIN both open, and that is an error logged once.
    void doorsAskForThePinInForce_data() {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<bool>("settingsAsks");
        QTest::addColumn<bool>("debugAsks");
        QTest::addColumn<QString>("pinInForce");
        QTest::addColumn<QString>("error");
        QTest::newRow("configured") << "4321"
                                    << "1111" << true << true << "4321"
                                    << "";
        QTest::newRow("configured empty, default set")
            << ""
            << "1111" << false << true << "1111"
            << "PIN настроек не задан конфигурацией: настройки открыты без PIN, экран отладки "
               "просит PIN по умолчанию";
        QTest::newRow("neither") << ""
                                 << "" << false << false << ""
                                 << "PIN настроек не задан ни конфигурацией, ни по умолчанию: "
                                    "настройки и экран отладки открыты без PIN";
    }
    void doorsAskForThePinInForce() {
        QFETCH(QString, configured);
        QFETCH(QString, fallback);
        QFETCH(bool, settingsAsks);
        QFETCH(bool, debugAsks);
        QFETCH(QString, pinInForce);
        QFETCH(QString, error);
        Guarded g;
        g.pin = configured;
        g.defaultPin = fallback;
        QCOMPARE(g.guard->asksAt(SettingsPinGuard::Door::settings), settingsAsks);
        QCOMPARE(g.guard->asksAt(SettingsPinGuard::Door::debug), debugAsks);
        // The configured PIN wins over the default: with 4321 and 1111 both set, 4321 is in force.
        QCOMPARE(g.guard->pinInForce(), pinInForce);
        QCOMPARE(g.guard->noPinConfigured(), configured.isEmpty());
        if (!pinInForce.isEmpty()) {
            QCOMPARE(g.guard->check(pinInForce), SettingsPinGuard::Result::accepted);
        }
        // The guard has been asked several times by now, so a message written on each call would
        // be counted more than once.
        int errors = 0;
        for (const auto& line : g.services.logLines())
            if (line.contains(QStringLiteral(" [E] ")) && line.contains(QStringLiteral("PIN")))
                ++errors;
        QCOMPARE(errors, error.isEmpty() ? 0 : 1);
        if (!error.isEmpty()) QVERIFY(g.services.logContains(error));
    }

    // A guard that goes while locked leaves no timer behind to call it.
    void goneWhileLocked() {
        Guarded g;
        g.wrong(5);
        QVERIFY(g.guard->isLocked());
        g.guard.reset();
        // Goes past the 30 s lock end. A timer left over would call into the destroyed guard or
        // add a false to the list.
        g.services.scheduler().advance(Millis(60000));
        QCOMPARE(g.lockChanges, QList<bool>{true});
    }
};

QTEST_GUILESS_MAIN(TestSettingsPinGuard)
#include "test_settings_pin_guard.moc"
