/*
 * Checks when a carousel turns and which page it goes to, with a scheduler stepped by hand in
 * place of real time. The state asks for moves through jumpRequested and animateRequested, and the
 * pager answers by reporting the new position, which the next turn starts from. Page numbers may
 * run past the page count, and the index shown is the position wrapped back into range. Two tables
 * at the end check the turn and index arithmetic alone, without timers or signals.
 */
#include <QtTest>

#include "test_support.h"
#include "views/widgets/carousel_state.h"

namespace {
// Stands in for the pager: a jump or a turn lands at once and is written down.
struct Pager {
    QStringList steps;
    explicit Pager(CarouselState& state) {
        QObject::connect(&state, &CarouselState::jumpRequested, [this, &state](int page) {
            steps << QStringLiteral("jump %1").arg(page);
            // Called while the signal is still being emitted, so the state must accept a new
            // position in the middle of its own request.
            state.setPosition(page);
        });
        QObject::connect(&state, &CarouselState::animateRequested, [this, &state](int page) {
            steps << QStringLiteral("turn %1").arg(page);
            state.setPosition(page);
        });
    }
};
}  // namespace

class TestCarouselState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void threePagesTurnEverySixSecondsAndWrapAtPageFour() {
        TestServices s;
        // Declared after the services, so it is destroyed before them and their scheduler outlives
        // it.
        CarouselState state;
        state.setCount(3);
        Pager pager(state);
        state.setPosition(0);  // the pager's first layout
        // One millisecond short of the interval, then the last one: the turn must come at 6000 ms
        // and not earlier.
        s.scheduler().advance(Millis(5999));
        QVERIFY(pager.steps.isEmpty());
        s.scheduler().advance(Millis(1));
        QCOMPARE(pager.steps, QStringList{"turn 1"});
        QCOMPARE(state.currentIndex(), 1);
        // Three more turns take the position from 1 to 4. Page 4 of 3 shows index 4 mod 3 = 1.
        s.scheduler().advance(Millis(3 * 6000));
        QCOMPARE(pager.steps, (QStringList{"turn 1", "turn 2", "turn 3", "turn 4"}));
        QCOMPARE(state.currentIndex(), 1);
        pager.steps.clear();
        s.scheduler().advance(Millis(6000));
        // Position 4 is past the count of 3, so the state first jumps to 4 mod 3 = 1, which shows
        // the same item, and then turns on to 2.
        QCOMPARE(pager.steps, (QStringList{"jump 1", "turn 2"}));
        QCOMPARE(state.position(), 2.0);
        QCOMPARE(state.currentIndex(), 2);
        QCOMPARE(state.turnDurationMs(), 500);
    }

    void aTickBeforeThePagerHasAPageStartsFromZero() {
        TestServices s;
        CarouselState state;
        state.setCount(3);
        Pager pager(state);
        // No position has been reported, so the turn counts from page 0 and asks for page 1.
        s.scheduler().advance(Millis(6000));
        QCOMPARE(pager.steps, QStringList{"turn 1"});
    }

    void aSwipeByHandRestartsTheWait() {
        TestServices s;
        CarouselState state;
        state.setCount(3);
        Pager pager(state);
        state.setPosition(0);
        s.scheduler().advance(Millis(4000));
        state.setPosition(0.4);  // dragging, still on page 0: the wait goes on
        state.setPosition(1);    // settled on the next page
        // 4000 + 5999 ms is well past the first deadline. Nothing has turned, so settling on page
        // 1 began a new wait of 6000 ms.
        s.scheduler().advance(Millis(5999));
        QVERIFY(pager.steps.isEmpty());
        s.scheduler().advance(Millis(1));
        QCOMPARE(pager.steps, QStringList{"turn 2"});
    }

    void onePageStillTurnsAndNoPagesNeverTurn() {
        TestServices s;
        CarouselState state;
        Pager pager(state);
        // Ten intervals pass with a count of zero, and no move may be requested.
        s.scheduler().advance(Millis(60000));
        QVERIFY(pager.steps.isEmpty());
        state.setCount(1);
        state.setPosition(0);
        s.scheduler().advance(Millis(3 * 6000));
        // With one page, positions 0 and 1 are not past the count and simply turn on. Position 2
        // is, so it goes back to 2 mod 1 = 0 before turning to 1.
        QCOMPARE(pager.steps, (QStringList{"turn 1", "turn 2", "jump 0", "turn 1"}));
        QCOMPARE(state.currentIndex(), 0);
    }

    // The promotions bar: first page 10 × n, and a rebuild with other pages keeps the page it
    // stands on and the wait already running.
    void startPageAndPageKeptAcrossRebuilds() {
        TestServices s;
        CarouselState state;
        // The spy is attached before the setters, so it catches the changes they cause.
        QSignalSpy startChanged(&state, &CarouselState::startPageChanged);
        state.setStartPagesPerItem(10);
        state.setCount(4);
        // Ten start pages per item times four items gives 40, which leaves room to swipe
        // backwards.
        QCOMPARE(state.startPage(), 40);
        QVERIFY(startChanged.count() >= 1);
        Pager pager(state);
        state.setPosition(state.startPage());
        QCOMPARE(state.currentIndex(), 0);
        s.scheduler().advance(Millis(6000));
        // Past the count: back to 40 mod 4 = 0 first, then on to page 1.
        QCOMPARE(pager.steps, (QStringList{"jump 0", "turn 1"}));
        QCOMPARE(state.currentIndex(), 1);
        pager.steps.clear();

        // 2000 ms before the rebuild, then 3999 and 1 after it, add up to 6000: setCount must not
        // restart the running wait.
        s.scheduler().advance(Millis(2000));
        state.setCount(3);  // a rebuild with three pages
        QCOMPARE(state.position(), 1.0);
        QCOMPARE(state.currentIndex(), 1);
        // The start page follows the new count, 10 × 3, while the current position stays at 1.
        QCOMPARE(state.startPage(), 30);
        s.scheduler().advance(Millis(3999));
        QVERIFY(pager.steps.isEmpty());
        s.scheduler().advance(Millis(1));
        QCOMPARE(pager.steps, QStringList{"turn 2"});

        // Fewer pages than the page index: the index wraps at once.
        state.setCount(2);
        // The last turn left the position at 2, and 2 mod 2 = 0.
        QCOMPARE(state.currentIndex(), 0);
        // An empty carousel must give zeros here and not divide by its count.
        state.setCount(0);
        QCOMPARE(state.startPage(), 0);
        QCOMPARE(state.currentIndex(), 0);
    }

    void turnRule_data() {
        QTest::addColumn<double>("page");
        QTest::addColumn<bool>("hasPage");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("jump");  // -1: none
        QTest::addColumn<int>("animate");
        QTest::newRow("no page yet") << 0.0 << false << 3 << -1 << 1;
        // The page is truncated, not rounded: 2.7 counts as 2, so the next page is 3.
        QTest::newRow("mid-swipe truncates") << 2.7 << true << 3 << -1 << 3;
        // Being exactly at the count does not cause a jump; page 3 turns on to 4, and the jump
        // comes one turn later.
        QTest::newRow("at the count") << 3.0 << true << 3 << -1 << 4;
        QTest::newRow("past the count") << 4.0 << true << 3 << 1 << 2;
        // 10.2 truncates to 10, and 10 mod 3 = 1 is the jump target, followed by a turn to 2.
        QTest::newRow("far by hand") << 10.2 << true << 3 << 1 << 2;
        QTest::newRow("one page") << 2.0 << true << 1 << 0 << 1;
        QTest::newRow("start page 10 x 5") << 50.0 << true << 5 << 0 << 1;
    }
    void turnRule() {
        QFETCH(double, page);
        QFETCH(bool, hasPage);
        QFETCH(int, count);
        QFETCH(int, jump);
        QFETCH(int, animate);
        // A missing page is passed as nullopt, so it differs from a real position of 0.0.
        const auto t = CarouselState::turn(hasPage ? std::optional(page) : std::nullopt, count);
        QCOMPARE(t.jumpTo.value_or(-1), jump);
        QCOMPARE(t.animateTo, animate);
    }

    void indicatorIndex_data() {
        QTest::addColumn<double>("page");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        // An exact half goes down, so 2.5 gives 2. At 2.51 the page rounds to 3, which wraps to 0.
        QTest::newRow("2.5 rounds down") << 2.5 << 3 << 2;
        QTest::newRow("2.51 rounds up") << 2.51 << 3 << 0;
        QTest::newRow("1.49") << 1.49 << 3 << 1;
        QTest::newRow("exact page") << 4.0 << 3 << 1;
        QTest::newRow("-0.4 rounds to 0") << -0.4 << 3 << 0;
        // Halves go down below zero as well: -0.5 becomes -1, and wrapping by 3 gives 2.
        QTest::newRow("-0.5 rounds down to -1") << -0.5 << 3 << 2;
        QTest::newRow("-1.0") << -1.0 << 3 << 2;
        // The remainder of -4 by 3 is -1 in C++, so the count has to be added to reach index 2.
        QTest::newRow("-4.0") << -4.0 << 3 << 2;
        QTest::newRow("one page") << 7.8 << 1 << 0;
        // A count of zero must be answered before any remainder is taken; the index is then 0.
        QTest::newRow("no pages") << 1.0 << 0 << 0;
    }
    void indicatorIndex() {
        QFETCH(double, page);
        QFETCH(int, count);
        QFETCH(int, index);
        QCOMPARE(CarouselState::indexFor(page, count), index);
    }
};

QTEST_GUILESS_MAIN(TestCarouselState)
#include "test_carousel_state.moc"
