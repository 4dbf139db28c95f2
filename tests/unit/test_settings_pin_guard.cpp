#include <QtTest>

#include "app/services/settings_pin_guard.h"
#include "test_support.h"

namespace {
using Result = SettingsPinGuard::Result;

// A PIN no log line may ever show.
const QString kPin = QStringLiteral("918273");

struct Guarded {
    TestServices services;
    QString pin = kPin;
    QList<bool> lockChanges;
    std::unique_ptr<SettingsPinGuard> guard;

    Guarded() {
        guard = std::make_unique<SettingsPinGuard>(services.schedulerPtr(), [this] { return pin; });
        guard->setOnLockChanged([this](bool locked) { lockChanges << locked; });
    }
    void wrong(int times) {
        for (int i = 0; i < times; ++i)
            QCOMPARE(guard->check(QStringLiteral("000000")), Result::rejected);
    }
    void noPinLogged() const {
        for (const auto& line : services.logLines())
            QVERIFY2(!lineShowsNumber(line, kPin), qPrintable(line));
    }
};
}  // namespace

class TestSettingsPinGuard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wholePinMustMatch_data() {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<int>("result");
        QTest::newRow("four digits") << "1234"
                                     << "1234" << int(Result::accepted);
        QTest::newRow("six digits") << "123456"
                                    << "123456" << int(Result::accepted);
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
        QCOMPARE(g.lockChanges, QList<bool>{true});
        QCOMPARE(g.guard->lockRemaining(), Millis(30000));
        QVERIFY(
            g.services.logContains(QStringLiteral("Ввод PIN настроек заблокирован секунд[30] "
                                                  "неверныхПодряд[5] блокировкаПодряд[1]")));

        // While locked even the right PIN is refused and nothing is counted.
        QCOMPARE(g.guard->check(kPin), Result::locked);
        QCOMPARE(g.guard->check(QStringLiteral("111111")), Result::locked);
        g.services.scheduler().advance(Millis(29999));
        QVERIFY(g.guard->isLocked());
        QCOMPARE(g.guard->check(kPin), Result::locked);
        g.services.scheduler().advance(Millis(1));
        QVERIFY(!g.guard->isLocked());
        QCOMPARE(g.lockChanges, (QList<bool>{true, false}));
        QCOMPARE(g.guard->check(kPin), Result::accepted);
        g.noPinLogged();
    }

    void eachFurtherLockDoublesUntilARightPin() {
        Guarded g;
        auto& clock = g.services.scheduler();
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
        g.wrong(4);
        QVERIFY(!g.guard->isLocked());
        // Empty entries are no guesses.
        for (int i = 0; i < 10; ++i) QCOMPARE(g.guard->check(QString()), Result::rejected);
        QVERIFY(!g.guard->isLocked());
        QCOMPARE(g.guard->wrongInRow(), 4);
    }

    void longestLockIsCapped() {
        Guarded g;
        auto& clock = g.services.scheduler();
        Millis previous(0);
        for (int lock = 0; lock < 40; ++lock) {
            g.wrong(5);
            const Millis remaining = g.guard->lockRemaining();
            QVERIFY(remaining >= previous);
            QVERIFY(remaining <= SettingsPinGuard::longestLock);
            previous = remaining;
            clock.advance(remaining);
        }
        QCOMPARE(previous, SettingsPinGuard::longestLock);
    }

    // The PIN in force is read at every check: a configuration update applies at once.
    void pinIsReadAtEachCheck() {
        Guarded g;
        QCOMPARE(g.guard->check(kPin), Result::accepted);
        g.pin = QStringLiteral("4321");
        QCOMPARE(g.guard->check(kPin), Result::rejected);
        QCOMPARE(g.guard->check(QStringLiteral("4321")), Result::accepted);
        QCOMPARE(g.guard->inputMask(), QStringLiteral("####"));
        g.pin = kPin;
        QCOMPARE(g.guard->inputMask(), QStringLiteral("######"));
    }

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

    // A guard that goes while locked leaves no timer behind to call it.
    void goneWhileLocked() {
        Guarded g;
        g.wrong(5);
        QVERIFY(g.guard->isLocked());
        g.guard.reset();
        g.services.scheduler().advance(Millis(60000));
        QCOMPARE(g.lockChanges, QList<bool>{true});
    }
};

QTEST_GUILESS_MAIN(TestSettingsPinGuard)
#include "test_settings_pin_guard.moc"
