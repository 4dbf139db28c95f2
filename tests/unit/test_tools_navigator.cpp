/*
 * Drives the navigator's route stack against a host that records requests instead of drawing.
 * Pages go through the host's pushPage and popPage, whereas dialogs bring their own removal
 * callback and can be stacked without a host. A waiter obtained from a push or from completion
 * receives the value given to the pop, or an invalid QVariant when there is none. Delivery is
 * normally queued through the event loop, but closeAll completes the waiters before it returns.
 */
#include <QtTest>

#include "support/tools/tools_navigator.h"
#include "test_support.h"

namespace {
// Draws nothing; writes down what the stack asked for. Knows the screens in `screens`.
struct FakeHost : NavigatorHost {
    QStringList screens{QStringLiteral("ScreenHome"), QStringLiteral("ScreenLogs")};
    QStringList steps;
    // Counted apart from steps, so a test can check change notices without fixing their order
    // among the page calls.
    int changes = 0;
    bool pushPage(const QString& screen, bool slide) override {
        // False refuses the page, and the navigator must then leave its stack as it was.
        if (!screens.contains(screen)) return false;
        // Records the kind of transition too: open asks for a fade and pushCupertino for a slide.
        steps << (slide ? QStringLiteral("slide ") : QStringLiteral("fade ")) + screen;
        return true;
    }
    void popPage() override { steps << QStringLiteral("pop"); }
    void routesChanged() override { ++changes; }
};
}  // namespace

class TestToolsNavigator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aPushedScreenCompletesWithThePopResult() {
        TestServices s;
        FakeHost host;
        ToolsNavigator nav;
        nav.setHost(&host);
        QVERIFY(nav.open(QStringLiteral("ScreenHome")));
        // Kept and not awaited yet: the task completes with the pop below, so waiting here would
        // never end.
        auto logs = nav.pushCupertino(QStringLiteral("ScreenLogs"));
        QCOMPARE(nav.routeNames(), (QStringList{"ScreenHome", "ScreenLogs"}));
        nav.pop(QStringLiteral("closed by hand"));
        QCOMPARE(awaitTask(std::move(logs)).toString(), QStringLiteral("closed by hand"));
        QCOMPARE(host.steps, (QStringList{"fade ScreenHome", "slide ScreenLogs", "pop"}));
        // The first page stays.
        nav.pop(1);
        // Neither the pop above nor this call may remove the last page. The host sees nothing of
        // them, so steps stays at its three entries.
        nav.clearBackStack();
        QCOMPARE(nav.routeNames(), QStringList{"ScreenHome"});
        QCOMPARE(host.steps.size(), 3);
        // Two pages opened and one popped make at least three notices; extra ones are allowed.
        QVERIFY(host.changes >= 3);
    }

    void anUnknownScreenIsRefusedAndCompletesWithoutAValue() {
        TestServices s;
        FakeHost host;
        ToolsNavigator nav;
        // Without a host the push must complete with no value, or its caller would wait for good.
        QVERIFY(!awaitTask(nav.push(QStringLiteral("ScreenHome"))).isValid());  // no window yet
        nav.setHost(&host);
        nav.open(QStringLiteral("ScreenHome"));
        QVERIFY(!awaitTask(nav.push(QStringLiteral("ScreenNowhere"))).isValid());
        QCOMPARE(nav.routeNames(), QStringList{"ScreenHome"});
    }

    void dialogsAreRoutesThatPopAndClear() {
        TestServices s;
        FakeHost host;
        ToolsNavigator nav;
        nav.setHost(&host);
        nav.open(QStringLiteral("ScreenHome"));
        QStringList removed;
        auto connect = nav.pushDialog(QStringLiteral("connect"), [&] { removed << "connect"; });
        auto status = nav.pushDialog(QStringLiteral("status"), [&] { removed << "status"; });
        // The returned handle is the route itself, so it can be compared with top and used later
        // to close or await that dialog.
        QCOMPARE(nav.top(), status);
        QCOMPARE(nav.routeNames(), (QStringList{"ScreenHome", "connect", "status"}));

        // Taken before the pop, so this waiter is already waiting when the result arrives.
        auto statusResult = ToolsNavigator::completion(status);
        nav.pop(QStringLiteral("true"));
        QCOMPARE(awaitTask(std::move(statusResult)).toString(), QStringLiteral("true"));
        QCOMPARE(removed, QStringList{"status"});

        // The stack is emptied: the dialog goes, without a value, and pages stay.
        QVariant seen = QStringLiteral("untouched");
        // seen starts out with a valid value, so finding it invalid later proves that the callback
        // ran.
        connect->onPopped([&](const QVariant& v) { seen = v; });
        nav.clearBackStack();
        QCOMPARE(removed, (QStringList{"status", "connect"}));
        QVERIFY(!connect->isOpen());
        // The dialog is removed at once but its callback is queued; QTRY_VERIFY keeps the event
        // loop turning until it has run.
        QTRY_VERIFY(!seen.isValid());
        // Dialogs leave no trace here, since the host is asked to push and pop pages only.
        QCOMPARE(host.steps, QStringList{"fade ScreenHome"});
        // Awaiting a route already popped gives its result at once.
        QVERIFY(!awaitTask(ToolsNavigator::completion(connect)).isValid());
    }

    void aRouteClosesItselfNotTheOneOnTop() {
        TestServices s;
        ToolsNavigator nav;  // no window: dialogs still stack
        auto alert = nav.pushDialog(QStringLiteral("alert"), [] {});
        auto other = nav.pushDialog(QStringLiteral("settings_pin"), [] {});
        auto alertResult = ToolsNavigator::completion(alert);
        // The alert lies under the other dialog, yet closing by handle takes it out of the middle
        // and leaves the top one open.
        QVERIFY(nav.popRoute(alert, QStringLiteral("true")));
        QCOMPARE(awaitTask(std::move(alertResult)).toString(), QStringLiteral("true"));
        QCOMPARE(nav.routeNames(), QStringList{"settings_pin"});
        QVERIFY(other->isOpen());
        // The handle outlives its place on the stack; using it again returns false and does not
        // touch another route.
        QVERIFY(!nav.popRoute(alert));  // already gone
        QVERIFY(nav.canPop());          // a dialog can always be closed
        nav.pop();
        QVERIFY(!nav.canPop());
        QVERIFY(nav.routeNames().isEmpty());
    }

    void aPageBelowTheTopStays() {
        TestServices s;
        FakeHost host;
        ToolsNavigator nav;
        nav.setHost(&host);
        auto home = nav.open(QStringLiteral("ScreenHome"));
        auto logs = nav.open(QStringLiteral("ScreenLogs"));
        nav.pushDialog(QStringLiteral("alert"), [] {});
        // ScreenLogs is the topmost page but not the topmost route, because the alert lies over
        // it. Both refusals leave the stack unchanged.
        QVERIFY(!nav.popRoute(logs));
        QVERIFY(!nav.popRoute(home));
        QCOMPARE(nav.routeNames(), (QStringList{"ScreenHome", "ScreenLogs", "alert"}));
    }

    // A window going away must not leave anyone waiting: each waiter is a suspended coroutine
    // that would otherwise never end (and holds whatever it captured).
    void closingEverythingResumesEveryWaiterAtOnce() {
        TestServices s;
        FakeHost host;
        ToolsNavigator nav;
        nav.setHost(&host);
        auto home = nav.open(QStringLiteral("ScreenHome"));
        auto popped = nav.pushDialog(QStringLiteral("DialogPopped"), [] {});
        auto open = nav.pushDialog(QStringLiteral("DialogOpen"), [] {});
        QStringList heard;
        // An invalid QVariant turns into an empty string, so closing without a value is heard as
        // "open " with nothing after it.
        open->onPopped([&](const QVariant& r) { heard << QStringLiteral("open ") + r.toString(); });
        QVERIFY(nav.popRoute(popped, QStringLiteral("kept")));  // its delivery is still queued
        auto waitHome = ToolsNavigator::completion(home);
        auto waitPopped = ToolsNavigator::completion(popped);
        auto waitOpen = ToolsNavigator::completion(open);
        // The popped dialog already has its result, but its waiter is not ready either until
        // delivery happens.
        QVERIFY(!waitHome.isReady() && !waitPopped.isReady() && !waitOpen.isReady());

        nav.closeAll();
        // No event loop runs between closeAll and this line, so the waiters must have been
        // completed inside the call.
        QVERIFY(waitHome.isReady() && waitPopped.isReady() && waitOpen.isReady());
        QVERIFY(nav.routeNames().isEmpty());
        QVERIFY(!home->isOpen() && !open->isOpen());
        QCOMPARE(heard, QStringList{"open "});
        // Closing everything must not overwrite a result given earlier: the popped dialog still
        // reports "kept", while the open one gets no value.
        QCOMPARE(awaitTask(std::move(waitPopped)).toString(), QStringLiteral("kept"));
        QVERIFY(!awaitTask(std::move(waitOpen)).isValid());
        // The dropped queued delivery does not run a second time.
        QCoreApplication::processEvents();
        // Processing events would let a leftover delivery through; the count must stay at one.
        QCOMPARE(heard.size(), 1);
    }
};

// The host is a fake, so the stack can be tested without a display.
QTEST_GUILESS_MAIN(TestToolsNavigator)
#include "test_tools_navigator.moc"
