// The idle carousel's pixel drift and the night dimming, on the fake clock.
#include <QSignalSpy>
#include <QtTest>
#include <set>

#include "configs/config.h"
#include "test_support.h"
#include "views/shell/screen_care.h"

namespace {
// Keeps the configuration in memory. A key that was not inserted reads as an empty string, which
// is how the tests leave a setting out.
class Settings : public Config {
public:
    QHash<QString, QString> values;
    QString value(const QString& key) const override { return values.value(key); }
};

// Callers dereference the returned pointer inside the fromConfig call. The temporary lives until
// that full expression ends, so the configuration outlasts the read.
std::shared_ptr<Settings> settings(const QHash<QString, QString>& values) {
    auto config = std::make_shared<Settings>();
    config->values = values;
    return config;
}

// A fake clock standing at a local time of day.
std::shared_ptr<FakeScheduler> clockAt(int hour, int minute) {
    // Local time keeps the given hour and minute as the wall clock reading in whatever time zone
    // the test machine uses.
    return std::make_shared<FakeScheduler>(
        QDateTime(QDate(2026, 1, 15), QTime(hour, minute), Qt::LocalTime));
}
}  // namespace

// Time passes only when a test advances its fake clock, so hours of drift or dimming take no real
// waiting. A ScreenCare gets its clock and settings through start, and setIdleRunning then
// switches the drift on and off. TestServices also collects the log lines that some tests search.
class TestScreenCare : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pathIsASlowClosedLoopInsideItsBounds_data() {
        QTest::addColumn<int>("maxShift");
        QTest::newRow("1 px") << 1;
        QTest::newRow("4 px") << 4;
        QTest::newRow("7 px") << 7;
    }
    void pathIsASlowClosedLoopInsideItsBounds() {
        QFETCH(int, maxShift);
        const auto path = ScreenCare::shiftPath(maxShift);
        // The length grows with the range, ten positions per pixel: a shift of 4 gives 40
        // positions, the same number of steps the drift test walks through.
        QCOMPARE(int(path.size()), 10 * maxShift);
        QCOMPARE(path.front(), QPoint(0, 0));
        int reachedX = 0, reachedY = 0;
        for (std::size_t i = 0; i < path.size(); ++i) {
            const QPoint p = path[i];
            const QPoint next = path[(i + 1) % path.size()];  // the last step closes the loop
            QVERIFY2(std::abs(p.x()) <= maxShift && std::abs(p.y()) <= maxShift,
                     qPrintable(QStringLiteral("step %1 out of bounds").arg(i)));
            // A Manhattan length of 1 means exactly one axis moves by one pixel. A pause on the
            // spot (0) and a diagonal move (2) both fail, and so does a jump from the last
            // position to the first.
            QCOMPARE((next - p).manhattanLength(), 1);
            reachedX = std::max(reachedX, std::abs(p.x()));
            reachedY = std::max(reachedY, std::abs(p.y()));
        }
        // Every edge of the picture moves over the whole range, both ways.
        QCOMPARE(reachedX, maxShift);
        // The bounds check alone would accept a path that hugs the centre. These two comparisons
        // require the limit itself to be reached on both axes.
        QCOMPARE(reachedY, maxShift);
        // A zero range yields an empty path, not a single point, so code using the result must
        // check for that before it calls front() or takes an index modulo the size.
        QVERIFY(ScreenCare::shiftPath(0).empty());
    }

    void idleCarouselDriftsAndReturns() {
        TestServices services;
        auto clock = services.schedulerPtr();
        ScreenCare care;
        // Default settings mean a shift of 4 pixels, which is where the 4 in the step count and in
        // the bounds below comes from.
        care.start(clock, ScreenCare::Settings{});
        QSignalSpy moves(&care, &ScreenCare::shiftChanged);

        // The working layout never moves.
        clock->advance(Millis(3600 * 1000));
        QCOMPARE(care.shift(), QPoint(0, 0));
        QCOMPARE(moves.count(), 0);

        care.setIdleRunning(true);
        const int steps = 10 * 4;
        std::set<std::pair<int, int>> seen;
        for (int i = 1; i <= steps; ++i) {
            const QPoint before = care.shift();
            // Stopping one millisecond short and then adding the last one proves that the move
            // happens exactly on the step boundary, neither earlier nor later.
            clock->advance(ScreenCare::shiftStep - Millis(1));
            QCOMPARE(care.shift(), before);  // nothing between two steps
            clock->advance(Millis(1));
            QCOMPARE((care.shift() - before).manhattanLength(), 1);
            QVERIFY(std::abs(care.shiftX()) <= 4 && std::abs(care.shiftY()) <= 4);
            seen.insert({care.shiftX(), care.shiftY()});
        }
        // One loop in 20 minutes, back where it started.
        QCOMPARE(care.shift(), QPoint(0, 0));
        // One signal per step: 40 steps give 40 signals, the final return to the origin included.
        QCOMPARE(moves.count(), steps);
        // Pacing along one axis from -4 to 4 would visit only 9 positions. Asking for more than 30
        // distinct ones in 40 steps forces the drift to spread over the area while still letting
        // it cross its own track.
        QVERIFY(seen.size() > 30);

        // An order opens mid-loop: everything back in place at once, and it stays there.
        clock->advance(ScreenCare::shiftStep * 3);
        // Each step changes x + y by one, so after three steps from the origin the sum is odd and
        // the shift cannot be zero.
        QVERIFY(care.shift() != QPoint(0, 0));
        care.setIdleRunning(false);
        QCOMPARE(care.shift(), QPoint(0, 0));
        // Taken after the jump home, so that signal is not counted. The hour that follows must
        // then add nothing.
        const int before = moves.count();
        clock->advance(Millis(3600 * 1000));
        QCOMPARE(moves.count(), before);
        QCOMPARE(care.shift(), QPoint(0, 0));
    }

    void noDriftWhenSwitchedOff() {
        TestServices services;
        ScreenCare care;
        // Zero is an accepted value that turns the drift off even while the carousel is idle,
        // unlike the negative value rejected in the last test.
        care.start(services.schedulerPtr(), ScreenCare::Settings::fromConfig(
                                                *settings({{"screen_care/shift_pixels", "0"}})));
        care.setIdleRunning(true);
        services.scheduler().advance(Millis(3600 * 1000));
        QCOMPARE(care.shift(), QPoint(0, 0));
    }

    // The span includes its start and excludes its end. A start later than the end wraps past
    // midnight, so with 22:00 to 07:00 both 23:30 and 03:00 are night, while 07:00 is already day.
    void nightSpan_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("night");
        QTest::newRow("across midnight, evening") << "22:00"
                                                  << "07:00"
                                                  << "23:30" << true;
        QTest::newRow("across midnight, at start") << "22:00"
                                                   << "07:00"
                                                   << "22:00" << true;
        QTest::newRow("across midnight, early") << "22:00"
                                                << "07:00"
                                                << "03:00" << true;
        QTest::newRow("across midnight, at end") << "22:00"
                                                 << "07:00"
                                                 << "07:00" << false;
        QTest::newRow("across midnight, day") << "22:00"
                                              << "07:00"
                                              << "12:00" << false;
        QTest::newRow("same day, inside") << "01:00"
                                          << "05:00"
                                          << "04:59" << true;
        QTest::newRow("same day, before") << "01:00"
                                          << "05:00"
                                          << "00:59" << false;
        // Equal start and end mean no night at all, not a night of 24 hours.
        QTest::newRow("empty span") << "05:00"
                                    << "05:00"
                                    << "05:00" << false;
    }
    void nightSpan() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, time);
        QFETCH(bool, night);
        const auto t = [](const QString& s) {
            return QTime::fromString(s, QStringLiteral("HH:mm"));
        };
        QCOMPARE(ScreenCare::isNight(t(time), t(start), t(end)), night);
    }

    void dimsDuringTheNightHours() {
        TestServices services;
        auto clock = clockAt(21, 58);
        ScreenCare care;
        // The end is written "7:00" here and "07:00" further down; both spellings have to be
        // readable.
        care.start(clock, ScreenCare::Settings::fromConfig(*settings({
                              {"screen_care/night_start", "22:00"},
                              {"screen_care/night_end", "7:00"},
                              {"screen_care/night_brightness", "0.3"},
                          })));
        // Connected after start, so it counts only later changes. Exactly two are expected, 1.0 to
        // 0.3 and 0.3 back to 1.0, which shows that minutes without a change emit nothing.
        QSignalSpy changes(&care, &ScreenCare::brightnessChanged);
        QCOMPARE(care.brightness(), 1.0);
        clock->advance(Millis(60 * 1000));
        QCOMPARE(care.brightness(), 1.0);
        clock->advance(Millis(60 * 1000));  // 22:00
        QCOMPARE(care.brightness(), 0.3);
        // From 22:00, 8 * 60 + 59 = 539 minutes lead to 06:59, the last minute that is still
        // dimmed.
        clock->advance(Millis((8 * 60 + 59) * 60 * 1000));  // 06:59
        QCOMPARE(care.brightness(), 0.3);
        clock->advance(Millis(60 * 1000));  // 07:00
        QCOMPARE(care.brightness(), 1.0);
        QCOMPARE(changes.count(), 2);
        QVERIFY(services.logContains(QStringLiteral("screen care: brightness[0.3]")));

        // Started in the middle of the night: dimmed at once; stopped: full brightness.
        ScreenCare late;
        late.start(clockAt(2, 0), ScreenCare::Settings::fromConfig(*settings({
                                      {"screen_care/night_start", "22:00"},
                                      {"screen_care/night_end", "07:00"},
                                  })));
        // The clock has not moved since start, so start itself must work out the brightness. No
        // brightness was configured, hence the built-in 0.5.
        QCOMPARE(late.brightness(), 0.5);
        // The clock still shows 02:00, so full brightness here comes from stopping and not from
        // the night ending.
        late.stop();
        QCOMPARE(late.brightness(), 1.0);
    }

    // Each row spoils one key and names the log text it must produce. A brightness of "0" is
    // refused, although zero is a valid shift.
    void unreadableSettingsAreLoggedAndIgnored_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("log");
        QTest::newRow("time") << "screen_care/night_start"
                              << "10pm"
                              << "unreadable time night_start [10pm]";
        QTest::newRow("brightness") << "screen_care/night_brightness"
                                    << "0"
                                    << "night_brightness [0] is not a number";
        QTest::newRow("shift") << "screen_care/shift_pixels"
                               << "-3"
                               << "shift_pixels [-3] is not a number";
    }
    void unreadableSettingsAreLoggedAndIgnored() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, log);
        TestServices services;
        QHash<QString, QString> values{{"screen_care/night_start", "22:00"},
                                       {"screen_care/night_end", "07:00"}};
        // Replaces the good 22:00 in the "time" row and adds a new key in the other two, so each
        // run has exactly one bad value.
        values.insert(key, value);
        const auto s = ScreenCare::Settings::fromConfig(*settings(values));
        QVERIFY2(services.logContains(log), qPrintable(services.logLines().join(u'\n')));
        // The built-in behaviour stays: 4 px drift, half brightness, or no dimming at all.
        QCOMPARE(s.shiftPixels, 4);
        QCOMPARE(s.nightBrightness, 0.5);
        // Only the unreadable start is dropped. In the other rows the start survives, so one bad
        // key does not discard the good ones.
        QCOMPARE(s.nightStart.has_value(), key != "screen_care/night_start");
    }
};

QTEST_GUILESS_MAIN(TestScreenCare)
#include "test_screen_care.moc"
