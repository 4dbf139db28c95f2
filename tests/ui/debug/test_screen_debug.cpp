// The technician's debug screen, its overlay icon and the layout overlay, rendered offscreen
// against a private back end.
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

#include "app/libs/orvane_core/services/service_orvane_build_config.h"
#include "app/libs/orvane_core/services/service_orvane_debug.h"
#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/services/base_cache_manager.h"
#include "app/services/service_auth.h"
#include "app/services/service_payloads.h"
#include "app/services/service_terminals.h"
#include "app_window.h"
#include "qml_test_support.h"
#include "stub_app.h"
#include "support/libs/figma/tools_figma.h"
#include "support/libs/rest/compact_log_interceptor.h"
#include "support/tools/tools_navigator.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"
#include "views/connect/connect_dialogs.h"
#include "views/debug/screen_debug_state.h"
#include "views/design.h"
#include "views/shell/shell.h"

// Takes the debug screen through its ways in and its controls, and compares what it does to
// storage, the services, the stub's request list and the grabbed pixels. Debug sets the
// configuration before the services that read it, pairs, and leaves showing the window to the
// test. Most tests then call showLinked(), open the screen, scroll to a control and tap it. Time
// comes from two sources: pump() and the QTRY macros let the event loop run, while a test that
// measures a delay advances the stub's scheduler itself. The slow-request settings are static and
// shared between tests, so the destructor resets them.
Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
// Given to the stub and, by default, to the application too. A test that passes another value to
// Debug gets a refusal.
const QString kFigmaToken = QStringLiteral("figd_stubTokenForTheLayoutOverlay0123456789ab");
// The file key is AbC123 and the node is 12-34. The API request has the node as 12:34, while the
// path of the rendered picture has 12-34 again.
const QString kFrameLink =
    QStringLiteral("https://www.figma.com/file/AbC123/Guest-screen?node-id=12-34");

// The display against a private stub with the design tool's API in it, the real QML on top.
struct Debug : StubApp {
    // Comes before the reference to its warnings, which binds to it on construction.
    AppWindow view;
    QmlWarnings& warnings = view.warnings;
    QQuickWindow* window = nullptr;

    // The second parameter is what the application believes its token is; the stub keeps its own.
    // An empty or different value is how the failure tests are set up.
    explicit Debug(const QString& preset = QStringLiteral("basic"),
                   const QString& overlayToken = kFigmaToken)
        : StubApp({{QStringLiteral("GS_STUB_FIGMA_TOKEN"), kFigmaToken}}) {
        config->values.insert(QStringLiteral("layout_overlay/token"), overlayToken);
        // Sends the layout overlay's API calls to the stub. Both values have to be in place before
        // init() below.
        config->values.insert(QStringLiteral("layout_overlay/api_base_url"), stub.baseUrl());
        sl<ServiceOrvaneBuildConfig>()->setBuildConfig(
            BuildConfig::fromJson(ordered_json::parse("{}")));
        sl<ServiceOrvaneDesign>()->setDesignConfigType(preset);
        // Called after the token and the address are set. Values inserted later could be missed.
        sl<ToolsFigma>()->init();
        // As start-up leaves it: the icon wanted, the forced-off flag cleared.
        auto debug = sl<ServiceOrvaneDebug>();
        debug->setDebugEnabled(true);
        debug->clearDebugForcedOff();
        pair();
    }

    // Closes the window while the services are still there, as the members and the base go only
    // after this body. The two interceptor fields are static: left set, they would slow the
    // requests of the next test.
    ~Debug() {
        view.close();
        CompactLogInterceptor::slowRequestsUrl.clear();
        CompactLogInterceptor::slowRequestsMs = 0;
    }

    void show() {
        QVERIFY(view.showRoot());
        window = view.window;
    }
    // For tests that tap. It waits until the terminal has subscribed, then until the veil is fully
    // gone.
    void showLinked() {
        show();
        // The comma expression pumps 50 ms on each attempt and then yields the value to test.
        QTRY_VERIFY_WITH_TIMEOUT((pump(50), sl<ServiceTerminals>()->subscribedAt()), 15000);
        // The link sequence's progress overlay fades before anything is tapped.
        QTRY_VERIFY_WITH_TIMEOUT(
            (pump(20), item(QStringLiteral("progressOverlay"))->opacity() == 0), 5000);
    }

    QQuickItem* item(const QString& name) const { return view.item(name); }
    bool shown(const QString& name) const { return view.shown(name); }
    // In scene coordinates, as the mouse functions need them. A missing item gives (0, 0), so
    // callers check shown() first.
    QPoint centre(const QString& name) const {
        QQuickItem* i = item(name);
        return i ? i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint() : QPoint();
    }
    void tap(const QString& name) {
        // Fails here, with the item's name, instead of clicking on an empty spot.
        QVERIFY2(shown(name), qPrintable(name));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre(name));
        // Delivers what is queued, but does not wait for animations or requests. Callers retry on
        // the result they expect.
        QCoreApplication::processEvents();
    }
    // Every staff door asks for the settings PIN first; the stub's is 4321.
    void passPin() {
        QTRY_VERIFY(shown(QStringLiteral("DialogSettingsPin")));
        // Key events go to the window and from there to the focused item, so typing before the
        // field has focus would lose digits.
        QTRY_VERIFY(window->activeFocusItem() &&
                    window->activeFocusItem()->objectName() == QStringLiteral("code_input"));
        for (const char c : {'4', '3', '2', '1'}) QTest::keyClick(window, c);
        QTest::keyClick(window, Qt::Key_Return);
        // The route has to be gone before the caller looks at what opened behind the dialog.
        QTRY_VERIFY(!sl<ToolsNavigator>()->routeNames().contains(ConnectDialogs::nameSettingsPin));
    }
    // Scrolls the debug screen so the item is on screen, then taps it.
    void tapOnDebugScreen(const QString& name) {
        reveal(name);
        tap(name);
    }
    // Sets contentY directly instead of dragging, so the result does not depend on flick speed.
    void reveal(const QString& name) {
        QQuickItem* i = item(name);
        QVERIFY2(i, qPrintable(name));
        auto* flick =
            qobject_cast<QQuickItem*>(item(QStringLiteral("ScreenDebug"))->childItems().value(0));
        // Looks for the Flickable among the screen's direct children; the first child is only the
        // fallback.
        for (QQuickItem* child : item(QStringLiteral("ScreenDebug"))->childItems()) {
            if (child->inherits("QQuickFlickable")) flick = child;
        }
        QVERIFY(flick);
        // The position inside the content, which stays the same however far the screen is scrolled
        // already.
        const QPointF inContent =
            i->mapToItem(flick->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
        // Never below zero: with content shorter than the view the upper limit would otherwise
        // fall under the lower one, which std::clamp does not allow.
        const double maxY =
            std::max(0.0, flick->property("contentHeight").toDouble() - flick->height());
        // Leaves 100 pixels above the item where there is room. With content 2000 high in a view
        // of 800 the limit is 1200: an item at 1500 asks for 1400 and gets 1200, one at 40 gets 0.
        flick->setProperty("contentY", std::clamp(inContent.y() - 100, 0.0, maxY));
        QCoreApplication::processEvents();
    }
    // Replaces the field's content. The name is that of the outer field, and the part that takes
    // the keys has "_input" appended. An empty text just clears it.
    void typeInto(const QString& field, const QString& text) {
        const QString input = field + QStringLiteral("_input");
        reveal(input);
        tap(input);
        QTRY_VERIFY(item(input)->hasActiveFocus());
        // Select all, then delete, so the old value goes in one step and the new one does not get
        // added to it.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Delete);
        // One key at a time, as typed (the window has no keyClicks of its own).
        for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
        QCoreApplication::processEvents();
    }
    // Goes straight to the route and so past the button and the PIN dialog, for tests about the
    // screen itself.
    void openDebugScreen() {
        // With the fade: the checks below need the screen in its place.
        (void)sl<ToolsNavigator>()->open(QStringLiteral("ScreenDebug"), false);
        QTRY_VERIFY(shown(QStringLiteral("ScreenDebug")));
        // Full opacity matters for the colour checks and screenshots: a half-faded screen would
        // blend with the one below.
        QTRY_COMPARE(item(QStringLiteral("ScreenDebug"))->opacity(), 1.0);
        QCOMPARE(item(QStringLiteral("ScreenDebug"))->x(), 0.0);
    }
    void pump(int ms) { view.pump(ms); }
    // The colour as the item holds it, alpha included. The item has to exist. What reaches the
    // screen can differ through opacity, which is what pixel() is for.
    QRgb colour(const QString& name, const char* property = "color") const {
        return item(name)->property(property).value<QColor>().rgba();
    }
    // Grabs the whole window for a single point. Tests that compare several points keep one image
    // instead.
    QRgb pixel(QPoint at) const { return window->grabWindow().pixel(at); }
    void screenshot(const QString& name) { saveScreenshot(window, name); }
};

// Compares red, green and blue and leaves alpha out. Four levels per channel absorb rounding and
// scaling of the picture.
bool near(QRgb a, QRgb b, int tolerance = 4) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The colour expected where a layer of the given opacity lies on an opaque pixel. For 0xFF1565C0
// at 0.7 over black, 21, 101 and 192 become 15, 71 and 134. The result is opaque.
QRgb blend(QRgb under, QRgb over, double alpha) {
    const auto mix = [alpha](int u, int o) { return qRound(u * (1 - alpha) + o * alpha); };
    return qRgb(mix(qRed(under), qRed(over)), mix(qGreen(under), qGreen(over)),
                mix(qBlue(under), qBlue(over)));
}

// For failure messages, as #AARRGGBB.
QString hex(QRgb c) {
    return QColor::fromRgba(c).name(QColor::HexArgb);
}
}  // namespace

// Every test builds its own Debug, so a preset, a switch or a stored value set in one is set up
// afresh in the next.
class TestScreenDebug : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The whole way in is checked once for each preset.
    void opensFromTheOrderPanelsDebugButton_data() {
        QTest::addColumn<QString>("preset");
        QTest::newRow("basic") << "basic";
        QTest::newRow("classic") << "classic";
        QTest::newRow("modern") << "modern";
    }
    void opensFromTheOrderPanelsDebugButton() {
        QFETCH(QString, preset);
        Debug app(preset);
        app.showLinked();
        // The home screen hides the overlay icon when it opens.
        QVERIFY(!sl<ServiceOrvaneDebug>()->isDebugEnabled());
        QVERIFY(!app.shown(QStringLiteral("DebugOverlay_icon")));
        // The button is not on show at first; a double click on the working area brings it out.
        QTest::mouseDClick(app.window, Qt::LeftButton, {}, app.centre("homeWorkingLayout"));
        QTRY_VERIFY(app.shown(QStringLiteral("orderDebugButton")));
        app.tap(QStringLiteral("orderDebugButton"));
        app.passPin();
        QTRY_VERIFY(app.shown(QStringLiteral("ScreenDebug")));
        // Slid in all the way.
        QTRY_COMPARE(app.item(QStringLiteral("ScreenDebug"))->mapToScene({0, 0}).x(), 0.0);
        // The home screen has to stay beneath, as the back button returns to it.
        QCOMPARE(Shell::instance()->routeNames(),
                 (QStringList{QStringLiteral("ScreenHome"), QStringLiteral("ScreenDebug")}));
        QCOMPARE(app.colour(QStringLiteral("ScreenDebug")), 0xFF303030u);
        QCOMPARE(app.item(QStringLiteral("ScreenDebug_currentPreset"))->property("text").toString(),
                 QStringLiteral("Current preset: ") + preset);
        // The override in force is the red chip.
        QCOMPARE(app.colour(QStringLiteral("ScreenDebug_preset_") + preset), 0xFFC62828u);
        QCOMPARE(app.colour(QStringLiteral("ScreenDebug_preset_Default")), 0xFF606060u);
        // The link-health panel, with the broker line drawn.
        QVERIFY(app.shown(QStringLiteral("linkHealthSlot")));
        QVERIFY(
            !app.item(QStringLiteral("linkHealthBroker"))->property("text").toString().isEmpty());
        // The access key is never drawn in the clear.
        QCOMPARE(app.item(QStringLiteral("ScreenDebug_secret_input"))->property("echoMode").toInt(),
                 2);
        // The same screen in its place, for people to look at.
        Shell::instance()->pop();
        QTRY_COMPARE(Shell::instance()->routeNames(), QStringList{QStringLiteral("ScreenHome")});
        // The old screen has to be gone first; openDebugScreen() looks it up by name and could
        // otherwise find the one sliding out.
        QTRY_VERIFY(!app.item(QStringLiteral("ScreenDebug")));
        app.openDebugScreen();
        app.screenshot(QStringLiteral("debug_screen_") + preset);
        app.tap(QStringLiteral("ScreenDebug_back"));
        QTRY_COMPARE(Shell::instance()->routeNames(), QStringList{QStringLiteral("ScreenHome")});
        GS_VERIFY_NO_QML_WARNINGS(app.warnings);
    }

    // The glyph is opaque and the badge is the same colour at alpha 31 of 255, about 12 percent:
    // black for basic, white for the other two.
    void overlayIconIsTheSecondWayIn_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QRgb>("badge");
        QTest::addColumn<QRgb>("glyph");
        QTest::newRow("basic") << "basic" << qRgba(0, 0, 0, 31) << qRgba(0, 0, 0, 255);
        QTest::newRow("classic") << "classic" << qRgba(255, 255, 255, 31)
                                 << qRgba(255, 255, 255, 255);
        QTest::newRow("modern") << "modern" << qRgba(255, 255, 255, 31)
                                << qRgba(255, 255, 255, 255);
    }
    void overlayIconIsTheSecondWayIn() {
        QFETCH(QString, preset);
        QFETCH(QRgb, badge);
        QFETCH(QRgb, glyph);
        Debug app(preset);
        app.showLinked();
        QVERIFY(!app.shown(QStringLiteral("DebugOverlay_icon")));
        // Opening the home screen switched the icon off, so it is switched on again once the link
        // is up.
        sl<ServiceOrvaneDebug>()->setDebugEnabled(true);
        QTRY_VERIFY(app.shown(QStringLiteral("DebugOverlay_icon")));
        QQuickItem* icon = app.item(QStringLiteral("DebugOverlay_icon"));
        QCOMPARE(icon->width(), 32.0);
        QCOMPARE(icon->opacity(), 0.6);
        // The colour's own alpha and the item's opacity of 0.6 are separate, so both are checked.
        QCOMPARE(app.colour(QStringLiteral("DebugOverlay_icon")), badge);
        QCOMPARE(Design::instance()->preset(), preset);
        // Bottom right, 4 from both edges of the page.
        const QPointF corner = icon->mapToScene(QPointF(icon->width(), icon->height()));
        QCOMPARE(corner, QPointF(app.window->width() - 4, app.window->height() - 4));
        QCOMPARE(app.colour(QStringLiteral("DebugOverlay_glyph")), glyph);
        app.screenshot(QStringLiteral("debug_overlay_icon_") + preset);

        // A tap offers the home screen's data to the inspector.
        app.tap(QStringLiteral("DebugOverlay_icon"));
        app.passPin();
        QTRY_VERIFY(app.shown(QStringLiteral("ScreenDebugData")));
        // The payload is kept as JSON text. Its type names the screen the icon was tapped over,
        // not the inspector that opened.
        const auto payload =
            ordered_json::parse(sl<ServiceOrvaneDebug>()->lastDebugPayload().toStdString());
        QCOMPARE(payload["type"].get<std::string>(), std::string("ScreenHome"));
        QVERIFY(payload.contains("terminalId") && payload.contains("context"));
        QTRY_VERIFY(app.item(QStringLiteral("ScreenDebugData_title"))
                        ->property("text")
                        .toString()
                        .contains(QStringLiteral("ScreenHome")));
        Shell::instance()->pop();
        QTRY_COMPARE(Shell::instance()->routeNames(), QStringList{QStringLiteral("ScreenHome")});
        QTRY_VERIFY(!app.item(QStringLiteral("ScreenDebugData")));  // slid out and gone

        // A long press opens the debug screen.
        QTest::mousePress(app.window, Qt::LeftButton, {}, app.centre("DebugOverlay_icon"));
        QTRY_VERIFY_WITH_TIMEOUT(app.shown(QStringLiteral("DialogSettingsPin")), 5000);
        // Let go away from the icon: synthetic events carry no real hold time, so a release
        // on it would count as a tap as well.
        QTest::mouseRelease(app.window, Qt::LeftButton, {}, QPoint(5, 5));
        app.passPin();
        // The last route changes before the item is there, hence the second wait.
        QTRY_COMPARE_WITH_TIMEOUT(Shell::instance()->routeNames().constLast(),
                                  QStringLiteral("ScreenDebug"), 5000);
        QTRY_VERIFY(app.item(QStringLiteral("ScreenDebug")));
        GS_VERIFY_NO_QML_WARNINGS(app.warnings);
    }

    // Expected colours for the page behind the panels and for the left panel. The two classic rows
    // swap their values, which shows that the theme chip acts and not only the preset.
    void presetAndThemeChipsRedrawTheScreens_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QRgb>("scaffold");
        QTest::addColumn<QRgb>("left");
        // Scaffold plain_1 / basic_3 / general; left panel basic_1.
        QTest::newRow("classic") << "classic"
                                 << "Default" << 0xFF080808u << 0xFFF8F8F8u;
        QTest::newRow("classic light") << "classic"
                                       << "light" << 0xFFF8F8F8u << 0xFF080808u;
        QTest::newRow("modern dark") << "modern"
                                     << "dark" << 0xFF490606u << 0xFF202020u;
        QTest::newRow("basic dark") << "basic"
                                    << "dark" << 0xFF000000u << 0xFF202020u;
    }
    void presetAndThemeChipsRedrawTheScreens() {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(QRgb, scaffold);
        QFETCH(QRgb, left);
        // Always starts from basic. In the "basic dark" row the preset stays the same and only the
        // theme changes the colours.
        Debug app(QStringLiteral("basic"));
        app.showLinked();
        app.openDebugScreen();
        app.tapOnDebugScreen(QStringLiteral("ScreenDebug_preset_") + preset);
        // After the preset, so the checks below also show that choosing a theme leaves the preset
        // alone.
        app.tapOnDebugScreen(QStringLiteral("ScreenDebug_theme_") + theme);
        // The service's stored choice first, then the label and the chips drawn from it.
        // presetChoice() is empty when nothing has been chosen.
        QCOMPARE(sl<ServiceOrvaneDesign>()->presetChoice().value_or(QString()), preset);
        QCOMPARE(app.item(QStringLiteral("ScreenDebug_currentPreset"))->property("text").toString(),
                 QStringLiteral("Current preset: ") + preset);
        QCOMPARE(app.colour(QStringLiteral("ScreenDebug_preset_") + preset), 0xFFC62828u);
        QCOMPARE(app.colour(QStringLiteral("ScreenDebug_theme_") + theme), 0xFFC62828u);
        QCOMPARE(app.colour(QStringLiteral("ScreenDebug_preset_Default")), 0xFF606060u);
        app.tapOnDebugScreen(QStringLiteral("ScreenDebug_back"));
        QTRY_COMPARE(Shell::instance()->routeNames(), QStringList{QStringLiteral("ScreenHome")});
        QTRY_VERIFY(!app.shown(QStringLiteral("ScreenDebug")));
        // The screens below were built with the old colours; nothing is reopened by hand, so these
        // values come from a redraw in place.
        QCOMPARE(app.colour(QStringLiteral("HomeScreen_ScaffoldKey")), scaffold);
        QCOMPARE(app.colour(QStringLiteral("homeLeftPanel")), left);
        QQuickItem* panel = app.item(QStringLiteral("homeLeftPanel"));
        // Five pixels in from the panel's left and bottom edges. Retried because the property
        // changes before the next frame is drawn.
        QTRY_COMPARE(app.pixel(panel->mapToScene(QPointF(5, panel->height() - 5)).toPoint()), left);
        GS_VERIFY_NO_QML_WARNINGS(app.warnings);
    }

    void defaultConfigSwitchHidesTheAddressFields() {
        Debug app;
        app.showLinked();
        app.openDebugScreen();
        QVERIFY(app.shown(QStringLiteral("ScreenDebug_url")));
        QVERIFY(!app.shown(QStringLiteral("ScreenDebug_builtInConfig")));
        app.tapOnDebugScreen(QStringLiteral("ScreenDebug_useDefaultConfig"));
        // Storage is checked right after the tap, while the fields are given time to hide.
        QVERIFY(sl<ToolsStorage>()->getBool(ServiceOrvaneDebug::keyUseDefaultConfig));
        QTRY_VERIFY(!app.shown(QStringLiteral("ScreenDebug_url")));
        QVERIFY(!app.shown(QStringLiteral("ScreenDebug_secret")));
        // The second tap shows that the switch works both ways and that the fields come back.
        app.tapOnDebugScreen(QStringLiteral("ScreenDebug_useDefaultConfig"));
        QVERIFY(!sl<ToolsStorage>()->getBool(ServiceOrvaneDebug::keyUseDefaultConfig));
        QTRY_VERIFY(app.shown(QStringLiteral("ScreenDebug_url")));
        GS_VERIFY_NO_QML_WARNINGS(app.warnings);
    }

    // The switch, the address fragment and the delay are set through the screen, stored as typed,
    // and then applied to a real request against the stub.
    void slowRequestsDelayTheNamedRequest() {
        Debug app;
        app.showLinked();
        app.openDebugScreen();
        app.tapOnDebugScreen(QStringLiteral("ScreenDebug_slowRequests"));
        app.typeInto(QStringLiteral("ScreenDebug_slowUrl"), QStringLiteral("TERMINALS"));
        app.typeInto(QStringLiteral("ScreenDebug_slowMs"), QStringLiteral("3000"));
        QVERIFY(sl<ToolsStorage>()->getBool(ServiceOrvaneDebug::keySlowRequests));
        QCOMPARE(sl<ToolsStorage>()->getString(ServiceOrvaneDebug::keySlowRequestsUrl),
                 QStringLiteral("TERMINALS"));
        QCOMPARE(sl<ToolsStorage>()->getString(ServiceOrvaneDebug::keySlowRequestsMs),
                 QStringLiteral("3000"));

        // A connect to the terminals service answers at once, then waits 3 s on the clock.
        auto& clock = app.services.scheduler();
        bool done = false;
        // Has no captures on purpose: parameters are copied into the coroutine's frame, while
        // captures would live in the lambda object. `done` has to outlive the task, since the
        // frame holds a pointer to it.
        auto run = [](bool* flag) -> QCoro::Task<void> {
            co_await sl<ServiceTerminals>()->sendConnect(false);
            *flag = true;
        };
        // The task starts at the call and runs to its first suspension; the variable holds it
        // while the clock is moved.
        auto task = run(&done);
        // The line shows that the request has reached the delay. Advancing the clock before that
        // would use up time the delay never sees.
        QTRY_VERIFY_WITH_TIMEOUT(app.services.logContains(QStringLiteral("Запрос замедлен!")),
                                 10000);
        // One millisecond short of the 3000 typed in, so the request must still be held. The next
        // step of 1 makes it exactly 3000.
        clock.advance(Millis(2999));
        QCoreApplication::processEvents();
        QVERIFY(!done);
        clock.advance(Millis(1));
        // The rest of the connect (its progress veil, the listener) runs on the clock too.
        QTRY_VERIFY_WITH_TIMEOUT((app.pump(20), done), 10000);

        // Clearing the fragment stops the slowing at once.
        app.typeInto(QStringLiteral("ScreenDebug_slowUrl"), QString());
        QVERIFY(CompactLogInterceptor::slowRequestsUrl.isEmpty());
        // The delay falls to 0 as well, although its field still reads 3000: without a fragment
        // nothing is slowed.
        QCOMPARE(CompactLogInterceptor::slowRequestsMs, 0);
        done = false;
        // Counted before the second run, as the log still holds the lines of the first. An
        // unchanged count means that no new request was held back.
        const int slowed =
            app.services.logLines().filter(QStringLiteral("Запрос замедлен!")).size();
        auto again = run(&done);
        QTRY_VERIFY_WITH_TIMEOUT((app.pump(20), done), 10000);
        QCOMPARE(app.services.logLines().filter(QStringLiteral("Запрос замедлен!")).size(), slowed);
        GS_VERIFY_NO_QML_WARNINGS(app.warnings);
    }

    void logFileSwitchWritesTheFile() {
        Debug app;
        app.showLinked();
        app.openDebugScreen();
        // Rules out a logger left over from before; otherwise the wait after the tap would prove
        // nothing.
        QVERIFY(!isFileLoggingRegistered());
        app.tapOnDebugScreen(QStringLiteral("ScreenDebug_logFile"));
        QVERIFY(sl<ToolsStorage>()->getBool(ServiceOrvaneDebug::keyCachedLogsInFile));
        QTRY_VERIFY(isFileLoggingRegistered());
        QCOMPARE(app.colour(QStringLiteral("ScreenDebug_logFile_track")), 0xFFC62828u);
        // The cache is replayed into the new logger, 10 ms a line.
        app.services.scheduler().advance(Millis(60000));
        logI(QStringLiteral("a line for the technician's file"));
        // Kept now, for reading the file here and for deleting it after the logger is switched
        // off.
        const QString path = sl<LimitedFileOutput>()->fileSource()->path();
        // Without the flush the line just logged might not be in the file yet when it is read.
        sl<LimitedFileOutput>()->flush();  // written on the file's own thread
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.contains(QStringLiteral("a line for the technician's file")));
        // Not written by this test, so it shows that the application's own lines reach the file as
        // well.
        QVERIFY(text.contains(QStringLiteral("ScreenParams isWideScreen[")));
        app.tapOnDebugScreen(QStringLiteral("ScreenDebug_logFile"));
        // The file is deleted only after the logger is unregistered, so nothing is still writing
        // to it.
        QTRY_VERIFY(!isFileLoggingRegistered());
        QVERIFY(!sl<ToolsStorage>()->getBool(ServiceOrvaneDebug::keyCachedLogsInFile));
        QFile::remove(path);
        GS_VERIFY_NO_QML_WARNINGS(app.warnings);
    }

    // The key on file goes to the host it was given for and nowhere else.
    void keyOnFileStaysWithItsHost_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::newRow("the configured endpoint") << "https://127.0.0.1:8443/api/v01/config-app/x/"
                                                 << "Api-Key configured";
        QTest::newRow("same host, other path, upgraded to https") << "http://127.0.0.1:8443/other/"
                                                                  << "Api-Key configured";
        QTest::newRow("the endpoint loaded last") << "https://localhost:9443/cfg/"
                                                  << "Api-Key stored";
        QTest::newRow("another host") << "https://127.0.0.2:8443/x/"
                                      << "";
        QTest::newRow("another port") << "https://127.0.0.1:9443/x/"
                                      << "";
        QTest::newRow("not an address") << "nonsense"
                                        << "";
    }
    void keyOnFileStaysWithItsHost() {
        QFETCH(QString, url);
        QFETCH(QString, key);
        Debug app;
        // Set after construction, which is enough because keyOnFileFor() is asked directly and no
        // screen is shown.
        app.config->values.insert(QStringLiteral("build_config/endpoint"),
                                  QStringLiteral("https://127.0.0.1:8443/api/v01/config-app/x/"));
        app.config->values.insert(QStringLiteral("build_config/key"),
                                  QStringLiteral("Api-Key configured"));
        auto storage = sl<ToolsStorage>();
        storage->putString(ServiceOrvaneBuildConfig::keyDebugUrl,
                           QStringLiteral("https://localhost:9443/cfg/"));
        storage->putString(ServiceOrvaneBuildConfig::keyDebugSecret,
                           QStringLiteral("Api-Key stored"));
        // An empty string means there is no key to send to that address.
        QCOMPARE(ScreenDebugState::keyOnFileFor(url), key);
    }

    // On the screen: the key field starts empty, and an address on another host with no key
    // typed sends nothing.
    void anotherHostNeedsTheKeyTypedAnew() {
        Debug app;
        // Stored before the screen opens, as the address field is filled from it.
        auto storage = sl<ToolsStorage>();
        storage->putString(ServiceOrvaneBuildConfig::keyDebugUrl,
                           QStringLiteral("https://127.0.0.1:8443/cfg/"));
        storage->putString(ServiceOrvaneBuildConfig::keyDebugSecret,
                           QStringLiteral("Api-Key stored"));
        app.showLinked();
        app.openDebugScreen();
        QCOMPARE(app.item(QStringLiteral("ScreenDebug_url"))->property("text").toString(),
                 QStringLiteral("https://127.0.0.1:8443/cfg/"));
        // The stored key is not put into the field, so an empty field does not mean that no key is
        // on file.
        QCOMPARE(app.item(QStringLiteral("ScreenDebug_secret"))->property("text").toString(),
                 QString());
        app.item(QStringLiteral("ScreenDebug_url"))
            ->setProperty("text", QStringLiteral("https://127.0.0.2:8443/cfg/"));
        app.tapOnDebugScreen(QStringLiteral("ScreenDebug_loadConfig"));
        // Waiting for the refusal first gives the next check its meaning: the decision has been
        // taken, and the fetch was still not called.
        QTRY_VERIFY(app.services.logContains(QStringLiteral(
            "Ключ конфигурации не отправлен: адрес на другом хосте host[127.0.0.2]")));
        QVERIFY(!app.services.logContains(
            QStringLiteral("[ServiceOrvaneBuildConfig.fetchFromBackEnd] вызван")));
        // The refusal names the host but must not quote the key.
        QVERIFY(!app.services.logContains(QStringLiteral("Api-Key stored")));
        GS_VERIFY_NO_QML_WARNINGS(app.warnings);
    }

    void resetLeavesTheDisplayUnpaired() {
        Debug app;
        app.showLinked();
        // Both have to be there beforehand, or their absence after the reset would say nothing.
        QVERIFY(sl<ServicePayloads>()->payload());
        QVERIFY(sl<ServiceAuth>()->isContainsToken());
        app.openDebugScreen();
        app.tapOnDebugScreen(QStringLiteral("ScreenDebug_reset"));
        // Checked without waiting, so the reset has to finish within the tap.
        QVERIFY(!sl<ServicePayloads>()->payload());
        QVERIFY(!sl<ServiceAuth>()->isContainsToken());
        // The stored copy has to go too; one left behind could be read back at the next start.
        QVERIFY(!sl<ToolsStorage>()->getStringNullable(ServicePayloads::keyPayload));
        GS_VERIFY_NO_QML_WARNINGS(app.warnings);
    }

    void layoutOverlayIsDrawnOverTheApplication_data() {
        QTest::addColumn<QString>("preset");
        QTest::newRow("basic") << "basic";
        QTest::newRow("classic") << "classic";
        QTest::newRow("modern") << "modern";
    }
    // One pass through the overlay: switching it on, loading a frame, then opacity, offset, the
    // buttons and closing. The pixel checks compare frames of the same window with the picture at
    // opacity 0 and at 0.7.
    void layoutOverlayIsDrawnOverTheApplication() {
        QFETCH(QString, preset);
        Debug app(preset);
        app.showLinked();
        app.openDebugScreen();
        app.tapOnDebugScreen(QStringLiteral("WidgetDebugFigma_enabled"));
        QVERIFY(sl<ToolsFigma>()->isFigmaEnabled());
        // The application narrows to the mock-up's width; the panel says nothing is loaded.
        QTRY_COMPARE(app.item(QStringLiteral("WidgetToolsFigma_app"))->width(), 390.0);
        QTRY_VERIFY(app.shown(QStringLiteral("WidgetToolsFigma_error")));
        QCOMPARE(app.item(QStringLiteral("WidgetToolsFigma_error"))->property("text").toString(),
                 QStringLiteral("null"));

        // Typed key by key, so incomplete links are tried on the way. The wait is for the picture
        // of the finished one.
        app.typeInto(QStringLiteral("WidgetDebugFigma_url"), kFrameLink);
        QTRY_VERIFY_WITH_TIMEOUT(app.shown(QStringLiteral("WidgetToolsFigma_image")), 15000);
        QTRY_VERIFY(!sl<ToolsFigma>()->isLoading());
        QCOMPARE(sl<ToolsStorage>()->getString(ToolsFigma::figmaUrlKey), kFrameLink);
        // Node 12:34 was asked for with the token, its picture fetched without it.
        bool listed = false, fetched = false;
        for (const auto& v : app.stub.requests()) {
            const QJsonObject r = v.toObject();
            const QJsonObject headers = r.value("headers").toObject();
            const QString path = r.value("path").toString();
            // The exact query picks out the finished link; a request made while the node was still
            // being typed, such as 12:3, does not count.
            if (path == QStringLiteral("/v1/images/AbC123") &&
                r.value("query").toString() == QStringLiteral("ids=12:34&format=png")) {
                listed = true;
                QCOMPARE(headers.value("x-figma-token").toString(), kFigmaToken);
            }
            if (path == QStringLiteral("/figma-render/AbC123/12-34.png")) {
                fetched = true;
                // The picture comes from a separate address that needs no token, so the header
                // must not go along.
                QVERIFY(!headers.contains("x-figma-token"));
            }
        }
        QVERIFY(listed);
        QVERIFY(fetched);
        // The token never reaches the log.
        for (const QString& line : app.services.logLines())
            QVERIFY2(!line.contains(kFigmaToken), qPrintable(line));

        QQuickItem* image = app.item(QStringLiteral("WidgetToolsFigma_image"));
        QCOMPARE(image->width(), 430.0);
        // Keeps the frame's proportions: 390 by 844 widened to 430 gives a height of about 930.6.
        QCOMPARE(image->height(), 430.0 * 844 / 390);
        QCOMPARE(image->opacity(), 0.7);
        QCOMPARE(
            app.item(QStringLiteral("WidgetToolsFigma_alphaText"))->property("text").toString(),
            QStringLiteral("0.70"));
        // The state is a plain QObject and not an item, so it is found through the object tree.
        QObject* figma = app.item(QStringLiteral("WidgetToolsFigma"))
                             ->findChild<QObject*>(QStringLiteral("widgetToolsFigmaState"));
        QVERIFY(figma);

        // The frame's band (rows 100 to 119, scaled by 430 / 390) over what is under it.
        const double scale = 430.0 / 390.0;
        const auto at = [&](double y) {
            return image->mapToScene(QPointF(image->width() / 2, y)).toPoint();
        };
        // Row 110 is the middle of the band, about 121 in the image, and row 300 is well outside
        // it, about 331. Both stay clear of the edges, where scaling blends the colours.
        const QPoint band = at(110 * scale);
        const QPoint frame = at(300 * scale);
        // At opacity 0 the grab shows only the application. That gives the background for the
        // blend, so no colour of the screen beneath has to be known here.
        figma->setProperty("alpha", 0.0);
        QTRY_COMPARE(image->opacity(), 0.0);
        const QImage under = app.window->grabWindow();
        figma->setProperty("alpha", 0.7);
        QTRY_COMPARE(image->opacity(), 0.7);
        const QImage over = app.window->grabWindow();
        // The band is 0xFFFFEB3B and the rest of the frame 0xFF1565C0, each laid over its own
        // background pixel at 0.7.
        QVERIFY2(near(over.pixel(band), blend(under.pixel(band), 0xFFFFEB3B, 0.7)),
                 qPrintable(hex(over.pixel(band)) + " over " + hex(under.pixel(band))));
        QVERIFY2(near(over.pixel(frame), blend(under.pixel(frame), 0xFF1565C0, 0.7)),
                 qPrintable(hex(over.pixel(frame)) + " over " + hex(under.pixel(frame))));
        app.screenshot(QStringLiteral("debug_layout_overlay_") + preset);

        // Shifted down by 200: the band follows.
        figma->setProperty("topOffset", 200.0);
        QTRY_COMPARE(image->y(), 200.0);
        const QPoint shiftedBand =
            image->mapToScene(QPointF(image->width() / 2, 110 * scale)).toPoint();
        QCOMPARE(shiftedBand.y() - band.y(), 200);
        const QImage shifted = app.window->grabWindow();
        // The earlier background still serves, as only the picture has moved; it is read at the
        // new position.
        QVERIFY2(near(shifted.pixel(shiftedBand), blend(under.pixel(shiftedBand), 0xFFFFEB3B, 0.7)),
                 qPrintable(hex(shifted.pixel(shiftedBand))));

        // A tap on plus moves it by 0.1; holding it for a second by about 6.6.
        figma->setProperty("topOffset", 0.0);
        QTest::mouseClick(app.window, Qt::LeftButton, {}, app.centre("WidgetToolsFigma_plus"));
        QTRY_COMPARE(figma->property("topOffset").toDouble(), 0.1);
        // The hold runs on the scheduler: one second is advanced in a single step between press
        // and release, so the repeat count does not depend on the machine's speed.
        QTest::mousePress(app.window, Qt::LeftButton, {}, app.centre("WidgetToolsFigma_plus"));
        app.services.scheduler().advance(Millis(1000));
        QTest::mouseRelease(app.window, Qt::LeftButton, {}, app.centre("WidgetToolsFigma_plus"));
        // Takes off the 0.1 from the click before. The margin of 0.25 leaves room for a few steps
        // more or less.
        const double held = figma->property("topOffset").toDouble() - 0.1;
        QVERIFY2(std::abs(held - 6.6) < 0.25, qPrintable(QString::number(held)));
        // The offset stays within -2000 to 4000.
        figma->setProperty("topOffset", 5000.0);
        QCOMPARE(figma->property("topOffset").toDouble(), 4000.0);
        figma->setProperty("topOffset", -5000.0);
        QCOMPARE(figma->property("topOffset").toDouble(), -2000.0);

        // Closing the panel gives the application the whole height back.
        app.tap(QStringLiteral("WidgetToolsFigma_close"));
        QTRY_VERIFY(app.shown(QStringLiteral("WidgetToolsFigma_open")));
        QCOMPARE(app.item(QStringLiteral("WidgetToolsFigma_app"))->height(),
                 double(app.window->height()));
        GS_VERIFY_NO_QML_WARNINGS(app.warnings);
    }

    // The rows follow the order of a load: no token, a token the stub refuses, a link without a
    // node, and a node for which the answer has no picture.
    void overlayFailuresAreShownOnScreen_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("message");
        QTest::newRow("no token")
            << "" << kFrameLink
            << "figmaToken is Empty. Please call ToolsFigma.init with figmaToken.";
        QTest::newRow("refused token")
            << "figd_someoneElsesToken" << kFrameLink << "Error: UNKNOWN";
        QTest::newRow("no node id")
            << kFigmaToken << "https://www.figma.com/file/AbC123/Guest-screen"
            << "Error: not extracted";
        QTest::newRow("no frame for the node")
            << kFigmaToken << "https://www.figma.com/file/AbC123/Guest-screen?node-id=0-0"
            << "Error: imageUrl == null";
    }
    void overlayFailuresAreShownOnScreen() {
        QFETCH(QString, token);
        QFETCH(QString, link);
        QFETCH(QString, message);
        // The token goes in through the constructor, since it has to be set before ToolsFigma is
        // initialised.
        Debug app(QStringLiteral("basic"), token);
        app.showLinked();
        app.openDebugScreen();
        app.tapOnDebugScreen(QStringLiteral("WidgetDebugFigma_enabled"));
        app.typeInto(QStringLiteral("WidgetDebugFigma_url"), link);
        // The message can change while the link is being typed, so the wait is for the final text
        // and not just for some error.
        QTRY_COMPARE_WITH_TIMEOUT(
            app.item(QStringLiteral("WidgetToolsFigma_error"))->property("text").toString(),
            message, 15000);
        QVERIFY(app.shown(QStringLiteral("WidgetToolsFigma_error")));
        QVERIFY(!app.shown(QStringLiteral("WidgetToolsFigma_image")));
        // The controls stay in the tree and are only made transparent, so shown() is not the thing
        // to check here.
        QCOMPARE(app.item(QStringLiteral("WidgetToolsFigma_controls"))->opacity(), 0.0);
        QVERIFY(app.services.logContains(QStringLiteral("] Error  ERROR: ") + message));
        app.screenshot(QStringLiteral("debug_layout_overlay_error_") +
                       QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
        GS_VERIFY_NO_QML_WARNINGS(app.warnings);
    }

    // Each keystroke starts a load; a slow early one must not replace the later result.
    void aLaterLinkWinsOverASlowEarlierLoad() {
        Debug app;
        // No link is needed, as the service is called directly.
        app.show();
        auto figma = sl<ToolsFigma>();
        // Holds back only the answer for SlowFile, so the second load can overtake it.
        app.stub.fault(QStringLiteral("/v1/images/SlowFile"), QStringLiteral("delay"), 200, 1500,
                       1);
        bool slowDone = false;
        // Started and left running. The lambda is a temporary that is gone after this statement,
        // so the service and the flag are passed as parameters, which the coroutine's frame keeps.
        auto slow = [](std::shared_ptr<ToolsFigma> f, bool* flag) -> QCoro::Task<void> {
            co_await f->setFigmaUrl(
                QStringLiteral("https://www.figma.com/file/SlowFile/x?node-id=1-1"));
            *flag = true;
        }(figma, &slowDone);
        // Runs the event loop until the second load has finished and gives back its result.
        auto later = awaitTask(figma->setFigmaUrl(kFrameLink));
        QVERIFY(later.has_value());
        // Shows that the loads really overlapped. If the slow one had ended first, the checks
        // below would pass for the wrong reason.
        QVERIFY(!slowDone);
        // The state is judged only after the slow answer has come in, as that is when it could
        // overwrite the later one.
        QTRY_VERIFY_WITH_TIMEOUT(slowDone, 10000);
        QCOMPARE(figma->figmaUrl(), kFrameLink);
        QVERIFY(figma->image().has_value());
        QCOMPARE(*figma->image(), *later);
        // The overtaken load must not leave an error behind either.
        QVERIFY(!figma->error());
    }
};

// As the class with Q_OBJECT sits in a source file, the moc output has to follow it here.
QTEST_MAIN(TestScreenDebug)
#include "test_screen_debug.moc"
