/*
 * Checks how the idle screen picks its pictures, turns them on a timer and drops the ones that
 * fail. Addresses enter through ServiceAppContext, WidgetIdleState filters them, and its carousel
 * answers the passing of time with jump and turn requests that Pager carries out and writes down.
 * Time is moved by hand through the scheduler, so six seconds cost nothing. The services have to
 * be registered before a WidgetIdleState is made, and Pager has to be connected before the stretch
 * of time it is meant to observe.
 */
#include <QtTest>

#include "app/services/service_app_context.h"
#include "support/tools/tools_event_bus.h"
#include "test_support.h"
#include "views/idle/widget_idle_state.h"

namespace {
struct IdleServices : TestServices {
    IdleServices() {
        // The TestServices constructor has already run here, so these registrations come on top of
        // its setup. Being lazy, they build their service at the first request for it.
        auto& r = ServiceRegistry::instance();
        r.registerLazySingleton<ToolsEventBus>([] { return std::make_shared<ToolsEventBus>(); });
        r.registerLazySingleton<ServiceAppContext>(
            [] { return std::make_shared<ServiceAppContext>(); });
    }
    void showPictures(const QStringList& addresses) {
        // Starts from a default context, so a second call carries nothing over from the first.
        AppContext context;
        context.greetingPromoImages = addresses;
        sl<ServiceAppContext>()->setContext(context);
    }
};

// Stands in for the pager: a jump or a turn lands at once and is written down.
struct Pager {
    QStringList steps;
    // The connections hold this object's address and have no context object that would end them,
    // so a Pager must stay where it is and live as long as the carousel may send requests.
    explicit Pager(WidgetIdleState& idle) {
        CarouselState& state = *idle.carousel();
        QObject::connect(&state, &CarouselState::jumpRequested, [this, &state](int page) {
            steps << QStringLiteral("jump %1").arg(page);
            // Reporting the page back gives the carousel the position its next turn starts from.
            state.setPosition(page);
        });
        QObject::connect(&state, &CarouselState::animateRequested, [this, &state](int page) {
            steps << QStringLiteral("turn %1").arg(page);
            state.setPosition(page);
        });
    }
};

const QStringList three{QStringLiteral("http://127.0.0.1/a.png"),
                        QStringLiteral("http://127.0.0.1/b.png"),
                        QStringLiteral("http://127.0.0.1/c.png")};
}  // namespace

class TestWidgetIdleState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void threePicturesTurnEverySixSecondsAndWrapAtPageFour() {
        IdleServices s;
        s.showPictures(three);
        WidgetIdleState state;
        Pager pager(state);
        state.carousel()->setPosition(0);  // the pager's first layout
        // One millisecond short of six seconds, then the missing one: the turn comes at 6000 and
        // not before.
        s.scheduler().advance(Millis(5999));
        QVERIFY(pager.steps.isEmpty());
        s.scheduler().advance(Millis(1));
        QCOMPARE(pager.steps, QStringList{"turn 1"});
        QCOMPARE(state.carousel()->currentIndex(), 1);
        s.scheduler().advance(Millis(3 * 6000));
        QCOMPARE(pager.steps, (QStringList{"turn 1", "turn 2", "turn 3", "turn 4"}));
        // Page 4 of three pictures shows picture 4 % 3 = 1.
        QCOMPARE(state.carousel()->currentIndex(), 1);
        pager.steps.clear();
        s.scheduler().advance(Millis(6000));
        // From page 4 the carousel first jumps to page 1, which shows the same picture, and then
        // turns to 2. Page numbers so stay small while the viewer sees one ordinary turn.
        QCOMPARE(pager.steps, (QStringList{"jump 1", "turn 2"}));
        QCOMPARE(state.carousel()->position(), 2.0);
        QCOMPARE(state.carousel()->currentIndex(), 2);
    }

    void onePictureStillTurns() {
        IdleServices s;
        s.showPictures({three.first()});
        WidgetIdleState state;
        Pager pager(state);
        state.carousel()->setPosition(0);
        s.scheduler().advance(Millis(3 * 6000));
        // The same rule with one picture: at page 2, one past the picture count, it jumps to 2 % 1
        // = 0 and turns to 1 again.
        QCOMPARE(pager.steps, (QStringList{"turn 1", "turn 2", "jump 0", "turn 1"}));
        QCOMPARE(state.carousel()->currentIndex(), 0);
    }

    void noPicturesNoTurn() {
        IdleServices s;
        WidgetIdleState state;
        Pager pager(state);
        QCOMPARE(state.count(), 0);
        s.scheduler().advance(Millis(60000));
        QVERIFY(pager.steps.isEmpty());
    }

    void aBrokenPictureIsRecordedOnceLoggedAndLeftOut() {
        IdleServices s;
        s.showPictures(three);
        WidgetIdleState state;
        QSignalSpy changed(&state, &WidgetIdleState::imagesChanged);
        state.imageFailed(three[1]);
        state.errorViewShown(three[1]);
        state.imageFailed(three[1]);
        QCOMPARE(sl<ServiceAppContext>()->failedImageUrls.toList(), QStringList{three[1]});
        QVERIFY(s.logContains(QStringLiteral("Failed show ") + three[1]));
        QVERIFY(s.logContains(QStringLiteral("errorWidget ") + three[1]));
        // Redrawn once the failing picture's own signal is done.
        QTRY_COMPARE(state.images(), (QStringList{three[0], three[2]}));
        QCOMPARE(changed.count(), 1);
        // A new context listing it again still leaves it out.
        s.showPictures(three);
        QCOMPARE(state.count(), 2);
    }

    void lastPictureFailingLeavesNothing() {
        IdleServices s;
        s.showPictures({three[0]});
        WidgetIdleState state;
        state.imageFailed(three[0]);
        // The list empties only after the event loop has run, so Pager is attached once that is
        // done.
        QTRY_COMPARE(state.count(), 0);
        Pager pager(state);
        s.scheduler().advance(Millis(12000));
        QVERIFY(pager.steps.isEmpty());
    }

    void onlyWebAddressesAreShown() {
        IdleServices s;
        const QStringList local{
            QStringLiteral("file:///etc/passwd"), QStringLiteral("qrc:/assets/build_config.json"),
            QStringLiteral("/etc/hostname"), QStringLiteral("HTTPS://x.test/a.png")};
        s.showPictures(local);
        WidgetIdleState state;
        QCOMPARE(state.images(), QStringList{local[3]});
        // The scheme is compared without regard to case, so the HTTPS entry passes. The three
        // refused ones are recorded in the same list as pictures that failed to load, in their
        // given order.
        QCOMPARE(sl<ServiceAppContext>()->failedImageUrls.toList(), local.mid(0, 3));
        QVERIFY(s.logContains(QStringLiteral("Failed show file:///etc/passwd")));
        QVERIFY(s.logContains(QStringLiteral("only http and https addresses are loaded")));
    }

    void followsContextChanges() {
        IdleServices s;
        WidgetIdleState state;
        QCOMPARE(state.count(), 0);
        s.showPictures(three);
        QCOMPARE(state.images(), three);
        // The position outlives a change of the list and is read against the new count: 5 % 3 = 2
        // with three pictures, 5 % 2 = 1 with two.
        state.carousel()->setPosition(5.0);
        QCOMPARE(state.carousel()->currentIndex(), 2);
        s.showPictures(three.mid(0, 2));
        QCOMPARE(state.carousel()->currentIndex(), 1);  // page 5 of two pictures
        QCOMPARE(state.carousel()->count(), 2);
        QCOMPARE(state.carousel()->startPage(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWidgetIdleState)
#include "test_widget_idle_state.moc"
