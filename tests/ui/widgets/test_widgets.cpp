/*
 * Drives the buttons, alerts, dialogs and screen frames of the widget kit in a window, by taps and
 * by calls. Harness puts the dialog layer over a test's own QML; Dialogs opens frames in that
 * layer and returns a task that ends with the dialog's result. The branding must be installed
 * before a Harness is built, since the items take their look from it. Names leave the list of open
 * dialogs at once, while frames fade in and out, so tests wait for the frames before tapping or
 * opening the next one. Each task is moved into awaitTask and awaited once.
 */
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

#include "app_window.h"
#include "branding_fixture.h"
#include "qml_test_support.h"
#include "support/tools/tools_navigator.h"
#include "views/design.h"
#include "views/widgets/dialogs.h"
#include "views/widgets/widget_alert_presenter.h"
#include "widget_test_windows.h"

Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
// A window with the given items over which the shell's dialog layer lies.
class Harness {
public:
    // The layer is appended after the body, so it is the later sibling and is drawn above it.
    // `window` stays null if the QML does not load, which is why the tests check it first.
    explicit Harness(const QByteArray& body) {
        if (view.show(body + "\nGS.DialogLayer {}", 1024, 768, "#9a9a9a")) window = view.window;
    }
    QQuickItem* item(const char* name) const {
        return findNamed<QQuickItem>(window, QString::fromLatin1(name));
    }
    // Properties and functions declared in a test's QML, such as `runs` or `openPicker`, belong to
    // the window itself and are reached through this object.
    QObject* root() const { return window; }
    // Sends a click to the window at the item's centre, not to the item. Whatever lies on top
    // there receives it, so the item must be laid out and uncovered.
    void tap(QQuickItem* item) const {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }

    AppWindow view;
    QQuickWindow* window = nullptr;
};

// The dialog frames the layer holds, closing ones included.
QList<QQuickItem*> frames(QQuickWindow* window) {
    // Looks only at the layer's direct children, and gives an empty list when the window has no
    // layer.
    QList<QQuickItem*> out;
    if (auto* layer = findNamed<QQuickItem>(window, QStringLiteral("DialogLayer"))) {
        for (auto* child : layer->childItems()) {
            if (child->objectName() == u"WidgetGeneralDialog") out << child;
        }
    }
    return out;
}

// A closed frame fades out over 200 ms before it goes.
void waitForNoFrames(QQuickWindow* window) {
    QTRY_VERIFY(frames(window).isEmpty());
}

// The frame fades in over 200 ms; taps and pictures wait for it to settle.
void waitForFrames(QQuickWindow* window) {
    // Fails at once if nothing is open, so a dialog that did not appear cannot pass for one that
    // has settled.
    QVERIFY(!frames(window).isEmpty());
    for (auto* frame : frames(window)) {
        // A closing frame is on its way to opacity 0 and would never reach 1.0, so waiting for it
        // would run into the timeout.
        if (!frame->property("closing").toBool()) QTRY_COMPARE(frame->opacity(), 1.0);
    }
}
}  // namespace

class TestWidgets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void busyButtonIgnoresTapsUntilItsActionSettles() {
        BrandingServices s;
        s.install("{}");
        QmlWarnings warnings;
        Harness h(promiseButton);
        QVERIFY(h.window && QTest::qWaitForWindowExposed(h.window));
        QQuickItem* button = h.item("button");

        h.tap(button);
        // The action starts and stays pending, which keeps the button busy until failPending is
        // called.
        QTRY_COMPARE(h.root()->property("runs").toInt(), 1);
        QVERIFY(button->property("busy").toBool());

        // The press animation plays to its end; nothing runs while the first tap is busy.
        QVERIFY(h.view.tap(button));
        QCOMPARE(h.root()->property("runs").toInt(), 1);
        QVERIFY(button->property("busy").toBool());

        // The action ends with an error, not a success: the button must be released in that case
        // too, and the error's text must reach the log.
        QMetaObject::invokeMethod(h.root(), "failPending");
        QTRY_VERIFY(!button->property("busy").toBool());
        QVERIFY(s.logContains(QStringLiteral("сеть недоступна")));

        h.tap(button);
        // The second run shows that the button works again after the failure.
        QTRY_COMPARE(h.root()->property("runs").toInt(), 2);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void disabledButtonPlaysThePressButRunsNothing() {
        BrandingServices s;
        s.install("{}");
        QmlWarnings warnings;
        Harness h(promiseButton);
        QVERIFY(h.window && QTest::qWaitForWindowExposed(h.window));
        QQuickItem* disabled = h.item("disabled");
        auto* haptic = findNamed<QQuickItem>(disabled, QStringLiteral("WidgetAppButton_haptic"));
        // Checked first, because a spy on a signal that does not exist would record nothing and
        // the wait below would only time out.
        QVERIFY(haptic && haptic->property("pressValue").isValid());
        // The signal comes from a QML property, so there is no C++ member to point to and it is
        // named as text.
        QSignalSpy pressed(haptic, SIGNAL(pressValueChanged()));

        h.tap(disabled);
        // The press value goes back to 0 when the animation ends, so the press is proved by the
        // change signals and not by the value.
        QTRY_VERIFY(pressed.count() > 0);
        QTRY_COMPARE(haptic->property("pressValue").toDouble(), 0.0);
        // Read only after the animation has played out, so that an action started at its end would
        // be noticed as well.
        QCOMPARE(h.root()->property("runs").toInt(), 0);
        QVERIFY(!disabled->property("busy").toBool());
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    // `titleFirst` tells whether the title stands above the error sign: it does in basic, but not
    // in classic and modern. Each preset is tried in a light and a dark theme, since the theme
    // must not change that order.
    void alertHeaderOrderAndLook_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<bool>("titleFirst");
        QTest::addColumn<QString>("shot");
        QTest::newRow("basic light") << "{}" << true << "basic_light";
        QTest::newRow("basic dark") << R"({"color_theme": "dark"})" << true << "basic_dark";
        QTest::newRow("classic dark") << R"({"preset": "classic"})" << false << "classic_dark";
        QTest::newRow("classic light")
            << R"({"preset": "classic", "color_theme": "light"})" << false << "classic_light";
        QTest::newRow("modern light") << R"({"preset": "modern"})" << false << "modern_light";
        QTest::newRow("modern dark")
            << R"({"preset": "modern", "color_theme": "dark"})" << false << "modern_dark";
    }
    void alertHeaderOrderAndLook() {
        QFETCH(QString, config);
        QFETCH(bool, titleFirst);
        QFETCH(QString, shot);
        BrandingServices s;
        s.install(generalConfig(config).c_str());
        QmlWarnings warnings;
        Harness h(kitQml);
        QVERIFY(h.window && QTest::qWaitForWindowExposed(h.window));
        // Taken before the alert opens, while the kit is still uncovered.
        saveScreenshot(h.window, QStringLiteral("widgets_") + shot);

        AlertParams params;
        params.title = QStringLiteral("Не удалось подключиться");
        params.message = QStringLiteral("Проверьте сеть и попробуйте ещё раз");
        params.debugMessage = QStringLiteral("HTTP 502");
        params.isError = true;
        params.buttonText = QStringLiteral("Повторить");
        params.secondaryButtonText = QStringLiteral("Отмена");
        // Returns at once with a task; the dialog is on the list already, though its frame is
        // still fading in.
        auto shown = Dialogs::instance()->showAlert(params);
        QCOMPARE(Dialogs::instance()->openNames(), QStringList{QStringLiteral("alert")});
        waitForFrames(h.window);
        QVERIFY(s.logContains(QStringLiteral(
            "WidgetAlert: Создано окно ошибки. title[Не удалось подключиться] message[Проверьте "
            "сеть и попробуйте ещё раз] debugMessage[HTTP 502]")));

        QQuickItem* title = h.item("WidgetAlert_title");
        QQuickItem* error = h.item("WidgetAlert_error");
        QVERIFY(title && error && error->isVisible());
        // The alert writes its title in capitals in each of these designs; the log line above
        // keeps it as given.
        QCOMPARE(title->property("text").toString(), QStringLiteral("НЕ УДАЛОСЬ ПОДКЛЮЧИТЬСЯ"));
        // Both sides are bools, so one comparison covers both orders.
        QCOMPARE(title->y() < error->y(), titleFirst);
        // The second button is loaded only when it has a text, so the loader's item being there
        // shows that the text arrived.
        QVERIFY(h.item("WidgetAlert_secondaryButton")->property("item").value<QObject*>());
        saveScreenshot(h.window, QStringLiteral("alert_") + shot);
        Dialogs::instance()->close();
        // close() without a value ends the task with an invalid QVariant, which the opener can
        // tell from a button's result.
        QVERIFY(!awaitTask(std::move(shown)).isValid());
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void alertFollowsADesignChange() {
        BrandingServices s;
        s.install("{}");
        QmlWarnings warnings;
        Harness h("");
        QVERIFY(h.window && QTest::qWaitForWindowExposed(h.window));
        AlertParams params;
        params.title = QStringLiteral("Ошибка оплаты");
        params.isError = true;
        auto shown = Dialogs::instance()->showAlert(params);
        waitForFrames(h.window);
        QQuickItem* title = h.item("WidgetAlert_title");
        QQuickItem* error = h.item("WidgetAlert_error");
        QVERIFY(title->y() < error->y());

        // The design changes under an open alert, which has to rearrange itself without being
        // opened again.
        sl<ServiceOrvaneDesign>()->setDesignConfigType(QStringLiteral("classic"));
        QTRY_VERIFY(error->y() < title->y());
        QCOMPARE(h.item("WidgetGeneralDialog_panel")->property("color").value<QColor>().rgba(),
                 0xFF080808u);
        // Record field names reach the same roles as the JSON keys.
        QCOMPARE(Design::instance()
                     ->fieldColor(QStringLiteral("colorGeneralFF1E1E"),
                                  QStringLiteral("colorGeneralD1B155"),
                                  QStringLiteral("colorSecondaryFFDC60"))
                     .rgba(),
                 0xFFD1B155u);
        // The same choice for fonts: styleTitle70 in second place gives 70 px, where either
        // neighbour would give another size.
        QCOMPARE(Design::instance()
                     ->fieldFont(QStringLiteral("styleBig100"), QStringLiteral("styleTitle70"),
                                 QStringLiteral("styleBig100"))
                     .pixelSize(),
                 70);
        Dialogs::instance()->close();
        QVERIFY(!awaitTask(std::move(shown)).isValid());
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void alertDefaultsAndPrimaryAction() {
        BrandingServices s;
        s.install("{}");
        QmlWarnings warnings;
        Harness h("");
        QVERIFY(h.window && QTest::qWaitForWindowExposed(h.window));
        int taps = 0;
        AlertParams params;
        params.title = QStringLiteral("Готово");
        // Captures a local by reference, so the alert has to be finished before the test returns;
        // awaiting its task below sees to that.
        params.onButtonTap = [&] { ++taps; };
        params.onButtonTapResult = QStringLiteral("accepted");
        auto shown = Dialogs::instance()->showAlert(params);
        waitForFrames(h.window);

        // No button text was set, so the caption is the alert's default.
        QQuickItem* button = h.item("WidgetAlert_button");
        QCOMPARE(findNamed<QQuickItem>(button, QStringLiteral("WidgetAppButton_caption"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("ПОНЯТНО"));
        // Without a text for it the second button is not loaded at all, not merely hidden.
        QVERIFY(!h.item("WidgetAlert_secondaryButton")->property("item").value<QObject*>());
        QVERIFY(!h.item("WidgetAlert_error")->isVisible());

        h.tap(button);
        const QVariant result = awaitTask(std::move(shown));
        // The task ends with the result set in the parameters; the callback runs besides and does
        // not replace it.
        QCOMPARE(result.toString(), QStringLiteral("accepted"));
        QCOMPARE(taps, 1);
        QVERIFY(Dialogs::instance()->openNames().isEmpty());
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void nonCancelableDialogIgnoresBackgroundAndBack() {
        BrandingServices s;
        s.install("{}");
        QmlWarnings warnings;
        Harness h(
            "property Component content: Component { Text { text: \"Подождите\"; padding: 40 } }");
        QVERIFY(h.window && QTest::qWaitForWindowExposed(h.window));
        // The final `false` makes the dialog non-cancelable, which also hides its close icon.
        auto shown = Dialogs::instance()->show(QStringLiteral("wait"),
                                               h.root()->property("content"), {}, false);
        waitForFrames(h.window);
        QVERIFY(!h.item("WidgetGeneralDialog_Close")->isVisible());

        // A point in the corner of the 1024 x 768 window, on the background and clear of the
        // dialog's panel.
        QTest::mouseClick(h.window, Qt::LeftButton, {}, QPoint(10, 10));
        // True means that the back action was taken, not that something closed: the dialog
        // swallows it and stays open.
        QVERIFY(Dialogs::instance()->backAction());
        QCoreApplication::processEvents();
        QCOMPARE(Dialogs::instance()->openNames(), QStringList{QStringLiteral("wait")});

        // Only the user's ways out are barred; code can still close the dialog, and the value it
        // passes becomes the result.
        Dialogs::instance()->close(42);
        QCOMPARE(awaitTask(std::move(shown)).toInt(), 42);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void cancelableDialogClosesWithTrueOnTheCloseIconAndEmptyOnBack() {
        BrandingServices s;
        s.install("{}");
        QmlWarnings warnings;
        Harness h(
            "property Component content: Component { Text { text: \"Настройки\"; padding: 60 } }");
        QVERIFY(h.window && QTest::qWaitForWindowExposed(h.window));
        auto* dialogs = Dialogs::instance();

        // Without the last argument a dialog is cancelable.
        auto first = dialogs->show(QStringLiteral("settings"), h.root()->property("content"));
        waitForFrames(h.window);
        QQuickItem* close = h.item("WidgetGeneralDialog_Close");
        QVERIFY(close->isVisible());
        h.tap(close);
        // The icon ends the dialog with true and the back action below ends it without a value, so
        // the opener can tell the two apart.
        QCOMPARE(awaitTask(std::move(first)), QVariant(true));

        // The first frame may still be fading out here. That does no harm, because the back action
        // goes by the list of open dialogs and needs no tap.
        auto second = dialogs->show(QStringLiteral("settings"), h.root()->property("content"));
        QVERIFY(dialogs->backAction());
        const QVariant none = awaitTask(std::move(second));
        QVERIFY(!none.isValid());
        // With nothing open the back action is not taken, and the caller gets false.
        QVERIFY(!dialogs->backAction());
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void qmlOpensADialogAndItsContentClosesIt() {
        BrandingServices s;
        s.install("{}");
        QmlWarnings warnings;
        Harness h(pickerQml);
        QVERIFY(h.window && QTest::qWaitForWindowExposed(h.window));
        QMetaObject::invokeMethod(h.root(), "openPicker");
        QCOMPARE(Dialogs::instance()->openNames(), QStringList{QStringLiteral("picker")});
        waitForFrames(h.window);
        h.tap(h.item("pick"));
        // The answer reaches the QML property only after the dialog has closed, so it is polled
        // for.
        QTRY_COMPARE(h.root()->property("answer").toString(), QStringLiteral("выбрано"));
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    // Dialogs are routes of the window's navigator: `pop` hands the result to whoever opened
    // the dialog, `clearBackStack` closes every one of them.
    void dialogsArePoppedWithResultsAndCleared() {
        BrandingServices s;
        s.install("{}");
        QmlWarnings warnings;
        Harness h(
            "property Component content: Component { Text { text: \"Настройки\"; padding: 60 } }");
        QVERIFY(h.window && QTest::qWaitForWindowExposed(h.window));
        auto nav = sl<ToolsNavigator>();
        auto* dialogs = Dialogs::instance();

        auto pin = dialogs->show(QStringLiteral("settings_pin"), h.root()->property("content"));
        // The navigator lists the dialog under the name it was opened with.
        QCOMPARE(nav->routeNames(), QStringList{QStringLiteral("settings_pin")});
        waitForFrames(h.window);
        nav->pop(QStringLiteral("true"));
        QCOMPARE(awaitTask(std::move(pin)).toString(), QStringLiteral("true"));
        QVERIFY(dialogs->openNames().isEmpty());
        // The name is gone at once but the frame is still fading; waiting here keeps it out of the
        // next part.
        waitForNoFrames(h.window);

        // Opened as non-cancelable on purpose: clearBackStack must close it all the same.
        auto connect =
            dialogs->show(QStringLiteral("connect"), h.root()->property("content"), {}, false);
        auto status = dialogs->show(QStringLiteral("status"), h.root()->property("content"));
        // The names are listed from the bottom dialog to the top one.
        QCOMPARE(dialogs->openNames(), (QStringList{"connect", "status"}));
        waitForFrames(h.window);
        nav->clearBackStack();
        QVERIFY(dialogs->openNames().isEmpty());
        QVERIFY(nav->routeNames().isEmpty());
        // Cleared dialogs end their tasks without a value, so an opener is not left waiting.
        QVERIFY(!awaitTask(std::move(status)).isValid());
        QVERIFY(!awaitTask(std::move(connect)).isValid());
        waitForNoFrames(h.window);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    // An alert whose button is pressed while another dialog lies over it closes itself and
    // hands back its own result; the dialog on top stays.
    void alertButtonClosesItsOwnDialog() {
        BrandingServices s;
        s.install("{}");
        QmlWarnings warnings;
        Harness h("property Component content: Component { Text { text: \"Код\"; padding: 60 } }");
        QVERIFY(h.window && QTest::qWaitForWindowExposed(h.window));
        int taps = 0;
        AlertParams params;
        params.title = QStringLiteral("Подключение");
        params.onButtonTapResult = QStringLiteral("true");
        params.onButtonTap = [&] { ++taps; };
        auto alert = Dialogs::instance()->showAlert(params);
        waitForFrames(h.window);
        // Looked up while the alert is alone; it is needed again once another dialog covers it.
        QQuickItem* alertItem = h.item("WidgetAlert");
        QVERIFY(alertItem);
        auto pin = Dialogs::instance()->show(QStringLiteral("settings_pin"),
                                             h.root()->property("content"));
        waitForFrames(h.window);
        QCOMPARE(Dialogs::instance()->openNames(), (QStringList{"alert", "settings_pin"}));

        // Called by name because a click at the button's place would land on the dialog above.
        QVERIFY(QMetaObject::invokeMethod(alertItem, "_primaryTap"));
        QCOMPARE(awaitTask(std::move(alert)).toString(), QStringLiteral("true"));
        QCOMPARE(taps, 1);
        // Closing whatever is on top would have removed settings_pin and left the alert; the alert
        // has to take out its own entry.
        QCOMPARE(Dialogs::instance()->openNames(), QStringList{QStringLiteral("settings_pin")});

        // The same for the second button's action, which closes without a value.
        auto second = Dialogs::instance()->showAlert(params);
        auto third =
            Dialogs::instance()->show(QStringLiteral("status"), h.root()->property("content"));
        waitForFrames(h.window);
        QQuickItem* secondAlert = nullptr;
        for (auto* frame : frames(h.window)) {
            // The first alert may still be fading out under the same object name. Skipping closing
            // frames makes sure that the new alert is the one found.
            if (frame->property("closing").toBool()) continue;
            if (auto* a = findNamed<QQuickItem>(frame, QStringLiteral("WidgetAlert")))
                secondAlert = a;
        }
        QVERIFY(secondAlert);
        QVERIFY(QMetaObject::invokeMethod(secondAlert, "_secondaryTap"));
        QVERIFY(!awaitTask(std::move(second)).isValid());
        // The alert lay between these two, so it was taken out of the middle and the order of the
        // others is unchanged.
        QCOMPARE(Dialogs::instance()->openNames(), (QStringList{"settings_pin", "status"}));
        QCOMPARE(taps, 1);

        // Ends the two dialogs that are left, so that their tasks can be awaited and nothing stays
        // open for the next test.
        sl<ToolsNavigator>()->clearBackStack();
        QVERIFY(!awaitTask(std::move(third)).isValid());
        QVERIFY(!awaitTask(std::move(pin)).isValid());
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void presenterShowsServiceAndRequestAlerts() {
        BrandingServices s;
        s.install("{}");
        WidgetAlertPresenter::install();
        // The presenter is installed but has no window to show an alert in yet.
        QVERIFY(!sl<AlertPresenter>()->hasContext());
        // Without a window the call returns false instead of queueing the alert: nothing turns up
        // when the window opens below.
        QVERIFY(!ErrorAlertPresenter::current()->showErrorAlert(QStringLiteral("x"), {}));
        QmlWarnings warnings;
        Harness h("");
        QVERIFY(h.window && QTest::qWaitForWindowExposed(h.window));
        QVERIFY(sl<AlertPresenter>()->hasContext());

        int retries = 0;
        AlertRequest request;
        request.title = QStringLiteral("Что-то пошло не так");
        request.buttonText = QStringLiteral("Повторить");
        request.debugMessage = QStringLiteral("timeout");
        request.onButton = [&] { ++retries; };
        auto shown = sl<AlertPresenter>()->show(request);
        waitForFrames(h.window);
        // An alert made from a request can be left only by its button. There is no close icon, and
        // the back action is taken without closing it, so the tap that follows still finds the
        // button.
        QVERIFY(!h.item("WidgetGeneralDialog_Close")->isVisible());
        QVERIFY(Dialogs::instance()->backAction());
        h.tap(h.item("WidgetAlert_button"));
        awaitTask(std::move(shown));
        QCOMPARE(retries, 1);
        // Needed before the next alert, as its items carry the same names and a lookup could find
        // the fading ones.
        waitForNoFrames(h.window);

        // True says that the alert was shown. No task comes back, so from here on the list of open
        // dialogs tells its state.
        QVERIFY(ErrorAlertPresenter::current()->showErrorAlert(
            QStringLiteral("Не удалось подключиться к интернету"), QStringLiteral("HostNotFound")));
        QCOMPARE(Dialogs::instance()->openNames(), QStringList{QStringLiteral("alert")});
        waitForFrames(h.window);
        QVERIFY(h.item("WidgetAlert_error")->isVisible());
        // Unlike the request's alert this one is cancelable, so the back action really closes it.
        QVERIFY(h.item("WidgetGeneralDialog_Close")->isVisible());
        QVERIFY(Dialogs::instance()->backAction());
        QVERIFY(Dialogs::instance()->openNames().isEmpty());
        waitForNoFrames(h.window);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void screenFrameDecidesTheSystemBars() {
        BrandingServices s;
        s.install(generalConfig(R"({"preset": "classic"})").c_str());
        QmlWarnings warnings;
        // Only properties are read here, so the test does not wait for the window to be exposed.
        Harness h(scaffoldQml);
        QVERIFY(h.window);
        // The icons are the opposite of the screen behind them: dark on the light screen, light on
        // the dark one.
        QCOMPARE(h.item("ScreenLight")->property("statusBarIconBrightness").toString(),
                 QStringLiteral("dark"));
        QCOMPARE(h.item("ScreenDark")->property("statusBarIconBrightness").toString(),
                 QStringLiteral("light"));
        // The navigation bar takes the near-black 0xFF080808 that the dialog panel has in the
        // classic design.
        QCOMPARE(h.item("ScreenDark")->property("systemNavigationBarColor").value<QColor>().rgba(),
                 0xFF080808u);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }
};

QTEST_MAIN(TestWidgets)
#include "test_widgets.moc"
