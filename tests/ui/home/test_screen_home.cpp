// The home screen and the shell around it, rendered offscreen against a private back end.
#include <private/qwindow_p.h>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

#include "app_window.h"
#include "views/design.h"

#include <QTemporaryDir>
#include "app/app.h"
#include "app/libs/orvane_core/services/service_orvane_build_config.h"
#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/services/base_cache_manager.h"
#include "app/services/service_app_context.h"
#include "app/services/service_dish_images.h"
#include "app/services/service_payloads.h"
#include "app/services/service_terminals.h"
#include "app_window.h"
#include "qml_test_support.h"
#include "stub_app.h"
#include "support/tools/tools_event_bus.h"
#include "support/tools/tools_flushbar.h"
#include "support/tools/tools_navigator.h"
#include "support/tools/tools_progress_indicator.h"
#include "support/tools/tools_storage.h"
#include "support/utils/packaged_assets.h"

#include "branding_fixture.h"
#include "test_support.h"
#include "views/shell/shell.h"
#include "views/widgets/dialogs.h"

// Runs the real QML home screen against a stubbed back end and checks item properties, log lines
// and grabbed pixels. A test builds the Home fixture, calls show() to load the root and obtain the
// window, then sets contexts, sends keys or clicks, and polls for the result, since loading,
// pictures and replies settle over later event-loop turns. Timed behaviour runs on the fixture's
// scheduler and is moved by hand with advance(). Services are reached through sl and may be
// changed before or after show(), but window lookups belong after it.
Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
// The display's registry against a private stub, with the real QML on top.
struct Home : StubApp {
    // Built from the scheduler that the StubApp base provides. The base is constructed before this
    // member and destroyed after it, so the window never outlives the services beneath it.
    AppWindow view{services.scheduler()};
    // Refers to a member of view, so it has to stay declared after view: members are initialised
    // in declaration order.
    QmlWarnings& warnings = view.warnings;
    // Null until show() has loaded the root. The lookups, screenshots and simulated input all go
    // through it, so they belong after show().
    QQuickWindow* window = nullptr;

    // Brings the services to a known state before any QML loads: an empty build configuration,
    // then the design preset, then the pairing. With paired false the link sequence stops at the
    // pairing dialog instead of logging in.
    explicit Home(bool paired = true, const QString& preset = QStringLiteral("basic")) {
        sl<ServiceOrvaneBuildConfig>()->setBuildConfig(
            BuildConfig::fromJson(ordered_json::parse("{}")));
        sl<ServiceOrvaneDesign>()->setDesignConfigType(preset);
        if (paired) pair();
    }

    void show() {
        QVERIFY(view.showRoot());
        window = view.window;
    }

    // Yields null when no item carries the name. Tests rely on that to tell an item that has been
    // unloaded (!item) from one that exists but is hidden (!shown).
    QQuickItem* item(const char* name) const {
        return findNamed(window, QString::fromLatin1(name));
    }
    // isVisible() is the effective state, so a hidden ancestor makes this false too. Opacity is
    // not considered: a fully faded item still counts as shown, which is why the overlay tests
    // read opacity separately.
    bool shown(const char* name) const {
        QQuickItem* i = item(name);
        return i && i->isVisible();
    }
    void pump(int ms) { view.pump(ms); }
    // JSON written with single quotes, to keep the test readable.
    void setContext(const QString& json) {
        // Every single quote is replaced, so {'orderOpened': true} becomes {"orderOpened": true}.
        // A text value in a test context therefore cannot contain an apostrophe.
        const std::string text = QString(json).replace(u'\'', u'"').toStdString();
        sl<ServiceAppContext>()->setContext(AppContext::fromJson(ordered_json::parse(text)));
        // Delivers the events already queued by the change. Items that load or unload later still
        // need a QTRY check after this call.
        QCoreApplication::processEvents();
    }
    void screenshot(const QString& name) { saveScreenshot(window, name); }
};

// An open order with one line that carries a modifier and one that does not. Each cost is quantity
// times price, 2 x 90 = 180 for the second line, and the modifier's 40 stays on its own entry
// instead of being added to the 350.
const char* kOrder =
    "{'orderOpened': true, 'order': {'id': 'o-1', 'status': 'New',"
    "  'orderItems': [{'primary': {'name': 'Борщ', 'quantity': 1, 'price': 350, 'cost': 350,"
    "    'modifiers': [{'name': 'Сметана', 'quantity': 1, 'price': 40, 'cost': 40}]}},"
    "    {'primary': {'name': 'Чай', 'quantity': 2, 'price': 90, 'cost': 180, 'modifiers': []}}],"
    "  'loyalty': {}, 'discountAmount': 0}}";
}  // namespace

// Qt Test runs each private slot as a test, once per row where a _data twin exists. Each test
// keeps its own Home on the stack, so the stub and window are torn down even when a failed check
// returns early.
class TestScreenHome : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test and data row, failed ones included. The asset root is
    // static and outlives a Home, so without the reset a test that stopped early could leave later
    // ones reading from a deleted temporary directory.
    void cleanup() { PackagedAssets::setRoot({}); }

    void notPairedShowsThePairingDialogAndAsksNothing() {
        Home home(false);
        home.show();
        QTRY_VERIFY(home.shown("DialogConnect"));
        QCOMPARE(Dialogs::instance()->openNames(), QStringList{QStringLiteral("connect")});
        QVERIFY(!home.shown("WidgetGeneralDialog_Close"));
        // The pairing dialog must survive the back action as well as lack a close icon, because
        // the display has nothing to work with until it is paired.
        QTest::keyClick(home.window, Qt::Key_Escape);
        QCOMPARE(Dialogs::instance()->openNames(), QStringList{QStringLiteral("connect")});
        QVERIFY(home.shown("homeWorkingLayout"));
        QVERIFY(home.shown("WidgetAnonym"));
        // The promotion bar and payment overlay must not exist at all, while the order panel
        // exists without any lines.
        QVERIFY(!home.item("WidgetPromoBar"));
        QVERIFY(!home.item("DialogPayment"));
        QVERIFY(home.item("WidgetOrder"));
        QVERIFY(!home.item("WidgetOrderItem"));
        // Gives a stray login time to reach the stub. Without the wait, a count of zero would only
        // show that nothing had been sent yet.
        home.pump(200);
        QCOMPARE(home.stub.logins(), 0);
        QVERIFY(home.services.logContains(QStringLiteral("ScreenParams isWideScreen[true]")));
        home.screenshot(QStringLiteral("home-not-paired"));
        GS_VERIFY_NO_QML_WARNINGS(home.warnings);
    }

    void panelsTakeThePresetColours_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");  // empty: the preset's own theme
        // The colour columns are packed as 0xAARRGGBB, the layout QColor::rgba() returns:
        // 0xFFFF6060 is opaque, with red 255 and green and blue 96.
        QTest::addColumn<QRgb>("scaffold");
        QTest::addColumn<QRgb>("status");
        QTest::addColumn<QRgb>("left");
        // Scaffold plain_1 / basic_3 / general; status plain_1 / plain_1 / general; left
        // panel basic_1.
        QTest::newRow("basic light") << "basic"
                                     << "" << 0xFFFEFEFEu << 0xFFFEFEFEu << 0xFFF8F8F8u;
        QTest::newRow("basic dark") << "basic"
                                    << "dark" << 0xFF000000u << 0xFF000000u << 0xFF202020u;
        QTest::newRow("classic dark") << "classic"
                                      << "" << 0xFF080808u << 0xFF000000u << 0xFFF8F8F8u;
        QTest::newRow("classic light") << "classic"
                                       << "light" << 0xFFF8F8F8u << 0xFFFFFFFFu << 0xFF080808u;
        QTest::newRow("modern light") << "modern"
                                      << "" << 0xFFFF6060u << 0xFFFF6060u << 0xFFF0F0F0u;
        QTest::newRow("modern dark") << "modern"
                                     << "dark" << 0xFF490606u << 0xFF490606u << 0xFF202020u;
    }
    void panelsTakeThePresetColours() {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(QRgb, scaffold);
        QFETCH(QRgb, status);
        QFETCH(QRgb, left);
        Home home(true, preset);
        // Applied after the constructor has chosen the preset and before the window is shown, so
        // the panels come up in the final colours.
        if (!theme.isEmpty()) sl<ServiceOrvaneDesign>()->setDesignConfigColor(theme);
        home.show();
        // The comma expression pumps the window for 50 ms on each poll and then yields
        // subscribedAt(), which is set once the link sequence has gone through. The extra
        // parentheses keep the macro from splitting the expression at its comma.
        QTRY_VERIFY_WITH_TIMEOUT((home.pump(50), sl<ServiceTerminals>()->subscribedAt()), 15000);
        QVERIFY(home.shown("homeWorkingLayout"));
        // Reads the value through the QML property system, so a custom property such as
        // statusColor works like the built-in color. The named item must exist, as the result of
        // the lookup is dereferenced.
        const auto color = [&](const char* name, const char* property = "color") {
            return home.item(name)->property(property).value<QColor>().rgba();
        };
        QCOMPARE(color("HomeScreen_ScaffoldKey"), scaffold);
        QCOMPARE(color("HomeScreen_ScaffoldKey", "statusColor"), status);
        QCOMPARE(color("homeLeftPanel"), left);
        QCOMPARE(color("WidgetOrder"), scaffold);
        // The order title bar: general behind basic_3 in every preset.
        QCOMPARE(color("WidgetOrder_title"), Design::instance()->roleColor("general").rgba());
        QCOMPARE(color("WidgetOrder_titleText"), Design::instance()->roleColor("basic_3").rgba());
        // As drawn, once the progress overlay of the link sequence has faded: the empty part
        // of each panel.
        const auto pixel = [&](const char* name, QPointF at) {
            // Grabs a fresh frame on each call, so a QTRY_COMPARE around it sees the overlay fade
            // from poll to poll. Scene coordinates index the image directly, which holds at a
            // device pixel ratio of 1.
            return home.window->grabWindow().pixel(home.item(name)->mapToScene(at).toPoint());
        };
        QQuickItem* leftPanel = home.item("homeLeftPanel");
        QTRY_COMPARE(pixel("homeLeftPanel", QPointF(5, leftPanel->height() - 5)), left);
        QQuickItem* order = home.item("WidgetOrder");
        // The panel's right margin, beside the lines.
        QTRY_COMPARE(pixel("WidgetOrder", QPointF(order->width() - 3, order->height() / 2)),
                     scaffold);
        // The row name becomes part of the picture name with its spaces replaced: "basic light" is
        // saved as home_basic_light.
        home.screenshot(QStringLiteral("home_") +
                        QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
        GS_VERIFY_NO_QML_WARNINGS(home.warnings);
    }

    void linksAfterTheFirstFrame() {
        Home home;
        home.show();
        QTRY_VERIFY_WITH_TIMEOUT((home.pump(50), sl<ServiceTerminals>()->subscribedAt()), 15000);
        // A paired display logs in exactly once on its way to the subscription and never raises
        // the pairing dialog.
        QCOMPARE(home.stub.logins(), 1);
        QVERIFY(!home.item("DialogConnect"));
        GS_VERIFY_NO_QML_WARNINGS(home.warnings);
    }

    void failedTokenOffersARetryThatRunsTheWholeSequence() {
        Home home;
        // Set before show(), because showing the screen starts the link sequence. The fault covers
        // the first token request only, so the retry further down meets a normal answer.
        home.stub.fault(QStringLiteral("openid-connect/token"), QStringLiteral("status"), 500, 0,
                        1);
        home.show();
        QTRY_VERIFY_WITH_TIMEOUT((home.pump(50), home.shown("WidgetAlert_button")), 15000);
        QCOMPARE(Dialogs::instance()->openNames(), QStringList{QStringLiteral("alert")});
        QVERIFY(home.services.logContains(QStringLiteral("Failed get new token")));
        QCOMPARE(home.item("WidgetAlert_title")->property("text").toString(),
                 QStringLiteral("ЧТО-ТО ПОШЛО НЕ ТАК"));
        QVERIFY(home.shown("WidgetAlert_error"));
        // Non-cancelable: no close icon, the back action leaves it.
        QVERIFY(!home.shown("WidgetGeneralDialog_Close"));
        QTest::keyClick(home.window, Qt::Key_Escape);
        QCOMPARE(Dialogs::instance()->openNames(), QStringList{QStringLiteral("alert")});
        // No subscription yet: the sequence stopped at the failed token and waits for the button
        // instead of carrying on behind the alert.
        QVERIFY(!sl<ServiceTerminals>()->subscribedAt());
        home.screenshot(QStringLiteral("home-retry-alert"));

        QQuickItem* button = home.item("WidgetAlert_button");
        // mouseClick takes window coordinates, so the centre of the button is mapped from its own
        // coordinates to the scene first.
        QTest::mouseClick(
            home.window, Qt::LeftButton, {},
            button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        // Reaching the subscription shows that the button restarted the whole sequence and did not
        // merely fetch a token.
        QTRY_VERIFY_WITH_TIMEOUT((home.pump(50), sl<ServiceTerminals>()->subscribedAt()), 15000);
        QTRY_COMPARE(Dialogs::instance()->openNames(), QStringList());
        // The refused attempt and the retry, nothing more.
        QCOMPARE(home.stub.logins(), 2);
        GS_VERIFY_NO_QML_WARNINGS(home.warnings);
    }

    void layoutFollowsTheContext_data() {
        QTest::addColumn<QString>("preset");
        QTest::newRow("basic") << QStringLiteral("basic");
        QTest::newRow("classic") << QStringLiteral("classic");
        QTest::newRow("modern") << QStringLiteral("modern");
    }
    void layoutFollowsTheContext() {
        QFETCH(QString, preset);
        // Left unpaired, so no login runs while the test walks one window through its layouts with
        // contexts set by hand.
        Home home(false, preset);
        const QString picture = home.stub.baseUrl() + QStringLiteral("/images/promo-1.svg");
        const QString idleContext =
            QStringLiteral("{'orderOpened': false, 'greetingPromoImages': ['%1']}").arg(picture);
        home.show();
        QVERIFY(home.shown("homeWorkingLayout"));
        home.screenshot(QStringLiteral("home-empty-") + preset);

        home.setContext(idleContext);
        QTRY_VERIFY(home.shown("WidgetIdle_image"));
        // The idle screen replaces the working layout rather than covering it, hence the check
        // that the item is gone and not just hidden.
        QTRY_VERIFY(!home.item("homeWorkingLayout"));
        QTRY_COMPARE(home.item("WidgetIdle_image")->property("status").toInt(), 1);  // Ready
        home.screenshot(QStringLiteral("home-idle-") + preset);

        home.setContext(kOrder);
        QTRY_VERIFY(home.shown("homeWorkingLayout"));
        QTRY_VERIFY(!home.item("WidgetIdle"));
        QVERIFY(!home.item("DialogPayment"));
        QVERIFY(home.item("WidgetOrder"));
        QTRY_VERIFY(home.item("WidgetOrderItem_name"));
        // Both sides are compared in capitals, so the check holds whatever letter case a preset
        // gives the dish name.
        QCOMPARE(home.item("WidgetOrderItem_name")->property("text").toString().toUpper(),
                 QStringLiteral("БОРЩ"));
        home.screenshot(QStringLiteral("home-order-") + preset);

        // The pay screen alone raises the payment overlay; this context carries no order at all.
        home.setContext("{'orderOpened': true, 'currentIikoScreen': 'OrderPayScreen'}");
        QTRY_VERIFY(home.shown("DialogPayment"));
        home.screenshot(QStringLiteral("home-payment-") + preset);

        // The second trigger for the overlay: the screen is back on OrderScreen, and the Closed
        // status alone keeps the overlay up.
        home.setContext(
            "{'orderOpened': true, 'currentIikoScreen': 'OrderScreen',"
            "            'order': {'id': 'o-1', 'status': 'Closed', 'orderItems': [], 'loyalty': "
            "{}}}");
        QTRY_VERIFY(home.shown("DialogPayment"));

        // Same screen, but the status is Bill, so neither trigger holds and the overlay has to
        // unload.
        home.setContext(
            "{'orderOpened': true, 'currentIikoScreen': 'OrderScreen',"
            "            'order': {'id': 'o-1', 'status': 'Bill', 'orderItems': [], 'loyalty': "
            "{}}}");
        QTRY_VERIFY(!home.item("DialogPayment"));

        // No picture left to show: the working layout, not an empty carousel.
        sl<ServiceAppContext>()->failedImageUrls << picture;
        // The same context that showed the idle picture earlier. Its only address is now in the
        // failed list, which is filled first so that this change is judged against it.
        home.setContext(idleContext);
        QTRY_VERIFY(home.shown("homeWorkingLayout"));
        QTRY_VERIFY(!home.item("WidgetIdle"));
        GS_VERIFY_NO_QML_WARNINGS(home.warnings);
    }

    void guestPanelAndPromoBarFollowTheOrder() {
        Home home(false);
        home.show();
        const QString promo = home.stub.baseUrl() + QStringLiteral("/images/promo-2.svg");
        // The order names a client and one promotion with a picture, so the client panel replaces
        // the anonymous one and the promotion bar loads.
        home.setContext(
            QStringLiteral(
                "{'orderOpened': true, 'order': {'id': 'o', 'status': 'New',"
                "            'orderItems': [], 'client': {'name': 'Анна', 'surname': 'Петрова'},"
                "            'loyalty': {'promotions': [{'name': '2+1', 'imageUrl': "
                "'%1'}]}}}")
                .arg(promo));
        QTRY_VERIFY(home.shown("WidgetClient"));
        QTRY_VERIFY(!home.item("WidgetAnonym"));
        QVERIFY(home.item("WidgetPromoBar"));
        // The name item holds the first name alone, in capitals; the surname from the context is
        // not part of it.
        QCOMPARE(home.item("WidgetClient_name")->property("text").toString(),
                 QStringLiteral("АННА"));

        // Only a failed promotion picture: no bar.
        sl<ServiceAppContext>()->failedImageUrls << promo;
        // The client is left out as well, so this single change must both bring back the anonymous
        // panel and remove the bar.
        home.setContext(
            QStringLiteral(
                "{'orderOpened': true, 'order': {'id': 'o', 'status': 'New',"
                "            'orderItems': [], 'loyalty': {'promotions': [{'name': '2+1',"
                "            'imageUrl': '%1'}]}}}")
                .arg(promo));
        QTRY_VERIFY(home.shown("WidgetAnonym"));
        QTRY_VERIFY(!home.item("WidgetPromoBar"));
        GS_VERIFY_NO_QML_WARNINGS(home.warnings);
    }

    // A dish card on the display as `main` builds it: the picture comes through the program's
    // own dish picture cache, asked for with its raster Accept header, and is drawn on the card.
    void dishPicturesAreDrawnOnTheCards() {
        Home home;
        home.show();
        QVERIFY(home.view.waitFor([] { return bool(sl<ServiceTerminals>()->subscribedAt()); }));
        // The overlay of the link sequence may already be gone or merely faded out; both count.
        // While it is still visible it would tint the pixels compared below.
        QVERIFY(home.view.waitFor([&] {
            QQuickItem* o = home.item("progressOverlay");
            return !o || o->opacity() == 0;
        }));
        // The file name spells the colour expected from the stub's picture: 2A7FD4 is compared
        // below as red 0x2A, green 0x7F, blue 0xD4.
        const QString path = QStringLiteral("/dishes/solid/2A7FD4.png");
        home.setContext(
            QStringLiteral("{'orderOpened': true, 'order': {'id': 'o', 'status': 'New',"
                           " 'orderItems': [], 'loyalty': {'recommendations': [{'name': 'Борщ',"
                           " 'imageUrl': '%1', 'price': 350, 'weight': 300,"
                           " 'weightType': 'г'}]}}}")
                .arg(home.stub.baseUrl() + path));
        QVERIFY(home.view.waitFor([&] {
            QQuickItem* image = home.item("WidgetRecommendation_image");
            return image && image->property("status").toInt() == 1;  // Image.Ready
        }));
        QVERIFY(!home.shown("WidgetRecommendation_placeholder"));
        // A ready image has been loaded but not necessarily drawn, so one more frame has to pass
        // before the window is grabbed.
        QVERIFY(home.view.nextFrame());
        QQuickItem* image = home.item("WidgetRecommendation_image");
        const QRectF box = image->mapRectToScene(QRectF(0, 0, image->width(), image->height()));
        const QImage glass = home.window->grabWindow();
        QCOMPARE(glass.pixelColor(box.center().toPoint()), QColor(0x2A, 0x7F, 0xD4));
        // The card's top corners are rounded over the picture: the panel shows there.
        QQuickItem* card = home.item("WidgetRecommendation");
        const QPointF corner = card->mapToScene(QPointF(1, 1));
        // The corner check depends on the radius. At 4 the arc is centred on (4, 4), and the point
        // (1, 1) is about 4.24 away, just outside the curve; a smaller radius would put the card
        // itself there.
        QVERIFY(card->property("radius").toDouble() >= 4);
        QCOMPARE(glass.pixelColor(corner.toPoint()),
                 home.item("homeLeftPanel")->property("color").value<QColor>());
        home.screenshot(QStringLiteral("home_dish_picture"));

        // Collects the Accept header of each request the stub received for this picture. Other
        // paths are passed over, since they need not carry the same header.
        QStringList accepts;
        for (const auto& v : home.stub.requests()) {
            const QJsonObject r = v.toObject();
            if (r.value("path").toString() == path)
                accepts << r.value("headers").toObject().value("accept").toString();
        }
        // Needed ahead of the loop, which would pass without comparing anything if the picture had
        // never been requested.
        QVERIFY(!accepts.isEmpty());
        for (const QString& accept : accepts)
            QCOMPARE(accept, QString::fromLatin1(ServiceDishImages::acceptTypes));
        GS_VERIFY_NO_QML_WARNINGS(home.warnings);
    }

    void panelsSplitByScreenShape_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("leftShare");
        // The wide row expects 540 of 1024 pixels for the left panel; the square row expects half,
        // 400 of 800.
        QTest::newRow("wide") << QSize(1024, 768) << 540.0 / 1024;
        QTest::newRow("square") << QSize(800, 800) << 0.5;
    }
    void panelsSplitByScreenShape() {
        QFETCH(QSize, size);
        QFETCH(double, leftShare);
        Home home(false);
        home.show();
        // Resized after show(), as the window does not exist earlier. The new size reaches the
        // panels through the event loop, so their width is polled.
        home.window->resize(size);
        QTRY_VERIFY(home.item("homeLeftPanel"));
        QTRY_COMPARE(home.item("homeLeftPanel")->width(), size.width() * leftShare);
        home.screenshot(QStringLiteral("home-split-%1x%2").arg(size.width()).arg(size.height()));
        GS_VERIFY_NO_QML_WARNINGS(home.warnings);
    }

    // A live update asks the window for its next frame as it arrives, before anything on
    // screen has changed: the platform's hold-back of a requested frame then passes while the
    // update is read, not after it.
    void arrivingUpdateAsksForTheNextFrame() {
        Home home;
        home.show();
        home.setContext(QString::fromLatin1(kOrder));
        // Qt's private window data holds the flag that requestUpdate() raises and that is cleared
        // when the update is delivered. There is no public getter for it, hence the private
        // header.
        QWindowPrivate* window = QWindowPrivate::get(home.window);
        // Starts from a window with no frame on request; otherwise the flag seen after the post
        // could belong to earlier work.
        QTRY_VERIFY(!window->updateRequestPending);
        sl<ToolsEventBus>()->post(EventAppContextIncoming{});
        // No event loop runs between the post and this check, so the frame must be requested
        // inside the post itself. A request made from a queued handler would fail here.
        QVERIFY(window->updateRequestPending);
        // The frame it asked for is drawn; nothing else is waiting.
        QTRY_VERIFY(!window->updateRequestPending);
    }

    void doubleTapRevealsServiceButtonsForFiveSeconds() {
        Home home;
        home.show();
        QTRY_VERIFY_WITH_TIMEOUT((home.pump(50), sl<ServiceTerminals>()->subscribedAt()), 15000);
        // Waits for the link sequence's overlay to unload, so that it is not over the screen when
        // the taps begin.
        QTRY_VERIFY(!home.item("ProgressDialog"));
        home.setContext(kOrder);
        QTRY_VERIFY(home.shown("homeWorkingLayout"));
        QVERIFY(!home.shown("orderServiceButtons"));
        const QPoint middle(home.window->width() / 2, home.window->height() / 2);
        const auto doubleTap = [&] { QTest::mouseDClick(home.window, Qt::LeftButton, {}, middle); };

        doubleTap();
        QTRY_VERIFY(home.shown("orderServiceButtons"));
        home.screenshot(QStringLiteral("home-service-buttons"));
        // Probes both sides of the limit: still shown at 4999 ms, hidden at 4999 + 1 = 5000. Plain
        // QVERIFY suffices, because advance() has run the due timers by the time it returns.
        home.services.scheduler().advance(Millis(4999));
        QVERIFY(home.shown("orderServiceButtons"));
        home.services.scheduler().advance(Millis(1));
        QVERIFY(!home.shown("orderServiceButtons"));

        // A second double tap hides them at once and stops the timer.
        doubleTap();
        QTRY_VERIFY(home.shown("orderServiceButtons"));
        home.services.scheduler().advance(Millis(3000));
        doubleTap();
        QTRY_VERIFY(!home.shown("orderServiceButtons"));
        doubleTap();
        QTRY_VERIFY(home.shown("orderServiceButtons"));
        // The earlier reveal was hidden 3000 ms into its five seconds, so a timer left running
        // would fire 2000 ms from here. Advancing 4000 passes that moment yet stays short of the
        // new reveal's 5000, so the buttons remain only if the old timer was stopped.
        home.services.scheduler().advance(Millis(4000));
        QVERIFY(home.shown("orderServiceButtons"));
        GS_VERIFY_NO_QML_WARNINGS(home.warnings);
    }

    // Pairing closes the dialog by emptying the stack; an unpair later needs it again, and the
    // next run of the link sequence opens it again.
    void pairingDialogReopensWheneverPairingIsNeeded() {
        Home home(false);
        home.show();
        QTRY_VERIFY(home.shown("DialogConnect"));
        home.pair();
        // Empties the dialogs but leaves the home screen as the base route. The dialog's item goes
        // away a little later, so its absence is polled.
        sl<ToolsNavigator>()->clearBackStack();
        QVERIFY(Dialogs::instance()->openNames().isEmpty());
        QCOMPARE(Shell::instance()->routeNames(), QStringList{QStringLiteral("ScreenHome")});
        QTRY_VERIFY(!home.item("DialogConnect"));

        // Drops the stored pairing while the window stays up, which puts the display back in need
        // of the dialog.
        sl<ServicePayloads>()->clear();
        QObject* state = home.item("screenHomeState");
        QVERIFY(state);
        // Calls the QML function by name to rerun the check directly, without waiting for the
        // screen to start it.
        QMetaObject::invokeMethod(state, "checkConfig");
        QTRY_VERIFY(home.shown("DialogConnect"));
        QCOMPARE(Dialogs::instance()->openNames(), QStringList{QStringLiteral("connect")});
        // Asked again while it is open: still one dialog.
        QMetaObject::invokeMethod(state, "checkConfig");
        QCoreApplication::processEvents();
        QCOMPARE(Dialogs::instance()->openNames(), QStringList{QStringLiteral("connect")});
        // Pairing the services by itself must not log in; neither it nor the repeated checks may
        // have reached the stub.
        QCOMPARE(home.stub.logins(), 0);
        GS_VERIFY_NO_QML_WARNINGS(home.warnings);
    }

    // The payment overlay takes every press, and the double tap still reaches the screen.
    void doubleTapReachesThroughThePaymentOverlay() {
        Home home;
        home.show();
        QTRY_VERIFY_WITH_TIMEOUT((home.pump(50), sl<ServiceTerminals>()->subscribedAt()), 15000);
        QTRY_VERIFY(!home.item("ProgressDialog"));
        home.setContext("{'orderOpened': true, 'currentIikoScreen': 'OrderPayScreen'}");
        QTRY_VERIFY(home.shown("DialogPayment"));
        QVERIFY(!home.shown("orderServiceButtons"));
        QQuickItem* overlay = home.item("DialogPayment");
        // A quarter of the way across and halfway down the overlay, mapped to the window, so both
        // taps are known to land on the overlay itself.
        const QPoint inside =
            overlay->mapToScene(QPointF(overlay->width() * 0.25, overlay->height() / 2)).toPoint();
        QTest::mouseDClick(home.window, Qt::LeftButton, {}, inside);
        QTRY_VERIFY(home.shown("orderServiceButtons"));
        home.screenshot(QStringLiteral("home-service-buttons-over-payment"));
        QTest::mouseDClick(home.window, Qt::LeftButton, {}, inside);
        QTRY_VERIFY(!home.shown("orderServiceButtons"));
        GS_VERIFY_NO_QML_WARNINGS(home.warnings);
    }

    // A broken translation table is logged; the screen comes up with the built-in texts.
    void brokenTranslationTableKeepsTheDefaultTexts() {
        QTemporaryDir root;
        // The new root replaces the whole asset source, so all packaged files are copied first and
        // only the translation table is then overwritten. The copying has to finish before
        // setRoot(), since load() reads from the current root.
        for (const QString& asset : PackagedAssets::list())
            writeTestFile(root.filePath(asset), PackagedAssets::load(asset));
        // Four lines: a pair ahead of the header, a header offering only "en", a pair below it,
        // and a key with no value. The log checks expect the first and last reported as malformed
        // and the header as lacking "ru".
        writeTestFile(root.filePath(QStringLiteral("assets/translate.txt")),
                      "errorUnknown\tКрах\nКлюч\ten\nalertRepeat\tRetry\nalertError\n");
        PackagedAssets::setRoot(root.path());
        Home home;
        // Runs after the root has been switched and the services exist, but before the window is
        // shown, so the alert's texts are looked up after the broken table has been read.
        awaitTask(App::initBranding());
        home.stub.fault(QStringLiteral("openid-connect/token"), QStringLiteral("status"), 500, 0,
                        1);
        home.show();
        QTRY_VERIFY_WITH_TIMEOUT((home.pump(50), home.shown("WidgetAlert_button")), 15000);
        PackagedAssets::setRoot({});
        QVERIFY(!home.shown("startupError"));
        QVERIFY(home.shown("ScreenHome"));
        QCOMPARE(home.item("WidgetAlert_title")->property("text").toString(),
                 QStringLiteral("ЧТО-ТО ПОШЛО НЕ ТАК"));
        QCOMPARE(home.item("WidgetAlert_error")->property("text").toString(),
                 QStringLiteral("Ошибка"));
        // The caption is searched for beneath the alert's own button, so another button's caption
        // cannot match. The table's "Retry" must not appear in it.
        QCOMPARE(
            findNamed(home.item("WidgetAlert_button"), QStringLiteral("WidgetAppButton_caption"))
                ->property("text")
                .toString(),
            QStringLiteral("ПОВТОРИТЬ"));
        QVERIFY(home.services.logContains(QStringLiteral("Неверный формат [errorUnknown\tКрах]")));
        QVERIFY(home.services.logContains(QStringLiteral("Неверный формат [alertError]")));
        QVERIFY(home.services.logContains(QStringLiteral("no \"ru\" column")));
        GS_VERIFY_NO_QML_WARNINGS(home.warnings);
    }

    // The packaged configuration names no preloader picture: the overlay shows the turning
    // dots in the preset's colour.
    void progressOverlayShowsTurningDotsInEveryPreset_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QColor>("dot");
        QTest::addColumn<double>("radius");
        // A radius of 6 is half the 12-pixel width checked below, which makes the shape a circle.
        // The modern rows use 0 and get squares.
        QTest::newRow("basic") << "basic"
                               << "light" << QColor(0xFF, 0x1E, 0x1E) << 6.0;
        // The roles follow the theme: classic's "general" and modern's "secondary" change.
        QTest::newRow("classic dark") << "classic"
                                      << "dark" << QColor(0xD1, 0xB1, 0x55) << 6.0;
        QTest::newRow("classic light") << "classic"
                                       << "light" << QColor(0x97, 0x7C, 0x2C) << 6.0;
        QTest::newRow("modern light") << "modern"
                                      << "light" << QColor(0xFF, 0xDC, 0x60) << 0.0;
        QTest::newRow("modern dark") << "modern"
                                     << "dark" << QColor(0xCB, 0x55, 0x2A) << 0.0;
    }
    void progressOverlayShowsTurningDotsInEveryPreset() {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(QColor, dot);
        QFETCH(double, radius);
        Home home(false);
        // Replaces the empty configuration from the constructor with the packaged one, which the
        // next check needs in order to say anything about the preloader picture.
        awaitTask(sl<ServiceOrvaneBuildConfig>()->init());
        QVERIFY(!sl<ServiceOrvaneDesign>()->designConfig().text("preloader_file"));
        // Preset and theme are set after init(), so nothing loaded with the configuration can
        // override the row's choice.
        sl<ServiceOrvaneDesign>()->setDesignConfigType(preset);
        sl<ServiceOrvaneDesign>()->setDesignConfigColor(theme);
        home.show();
        QTRY_VERIFY(home.shown("DialogConnect"));
        auto progress = sl<ToolsProgressIndicator>();
        // The returned key identifies this request and is needed to hide it again.
        const QString key = progress->show(false);
        QTRY_VERIFY(home.shown("ProgressDialog"));
        QQuickItem* dots = home.item("WidgetAppProgressIndicator_dots");
        QVERIFY(dots && dots->isVisible());
        QVERIFY(!home.shown("WidgetAppProgressIndicator_picture"));
        const auto shapes = dots->childItems();
        int drawn = 0;
        for (QQuickItem* shape : shapes) {
            // The children may include helper items that draw nothing, so only rectangles are
            // examined. The count after the loop keeps it from passing with none found.
            if (!shape->inherits("QQuickRectangle")) continue;
            ++drawn;
            QCOMPARE(shape->property("color").value<QColor>(), dot);
            QCOMPARE(shape->width(), 12.0);
            QCOMPARE(shape->property("radius").toDouble(), radius);
        }
        QCOMPARE(drawn, 4);
        QCOMPARE(dots->width(), 30.0);
        // It turns: one full turn a second.
        const double before = dots->rotation();
        // At one turn a second, 10 degrees take about 28 ms, so a turning indicator passes within
        // a few polls and a still one never does.
        QTRY_VERIFY(qAbs(dots->rotation() - before) > 10);
        // Waits for the fade-in to finish, so the saved picture shows the overlay at full
        // strength.
        QTRY_COMPARE(home.item("progressOverlay")->opacity(), 1.0);
        home.screenshot(QStringLiteral("progress-dots-") + preset + u'-' + theme);
        awaitTask(progress->hide(key), &home.services.scheduler(), 5000, 10);
        QTRY_VERIFY(!home.item("ProgressDialog"));
        GS_VERIFY_NO_QML_WARNINGS(home.warnings);
    }

    void noticesAndProgressOverlayDrawOnTheShell() {
        Home home(false);
        home.show();
        sl<ToolsFlushbar>()->showError(QStringLiteral("Нет связи"));
        QTRY_VERIFY(home.shown("flushbar"));
        QCOMPARE(home.item("flushbarText")->property("text").toString(),
                 QStringLiteral("Нет связи"));
        QCOMPARE(home.item("flushbar")->property("color").value<QColor>(),
                 AppSupport::color_flushbar_error);
        home.screenshot(QStringLiteral("shell-notice"));
        // The notice is removed by a timer on the scheduler, so the wait is skipped by hand; 7000
        // ms is enough to pass its display time.
        home.services.scheduler().advance(Millis(7000));
        QTRY_VERIFY(!home.shown("flushbar"));

        auto progress = sl<ToolsProgressIndicator>();
        // Two requests share one overlay: the first is not cancelable, the second is. Only the
        // first key is kept, because the second request is ended by the back action.
        const QString first = progress->show(false);
        progress->show(true);
        QTRY_VERIFY(home.shown("ProgressDialog"));
        home.screenshot(QStringLiteral("shell-progress"));
        // The oldest request is not cancelable: the back action leaves the overlay up.
        QTest::keyClick(home.window, Qt::Key_Escape);
        home.pump(50);
        QCOMPARE(progress->requests().size(), 2u);
        awaitTask(progress->hide(first), &home.services.scheduler(), 5000, 10);
        // Hiding the first request leaves the second pending, so the overlay must stay up.
        QVERIFY(home.shown("progressOverlay"));
        // Now the oldest can be cancelled by the back action.
        QTest::keyClick(home.window, Qt::Key_Escape);
        home.pump(50);
        QVERIFY(progress->requests().empty());
        QTRY_VERIFY(!home.item("ProgressDialog"));

        QTRY_VERIFY(home.shown("DialogConnect"));
        // Pushing an unknown name must still complete, with an invalid result and a log line, and
        // must leave the routes as they were.
        QVERIFY(!awaitTask(sl<ToolsNavigator>()->push(QStringLiteral("ScreenNowhere"))).isValid());
        QVERIFY(home.services.logContains(QStringLiteral("no screen named ScreenNowhere")));
        // The pairing dialog is a route over the home screen.
        QCOMPARE(Shell::instance()->routeNames(),
                 (QStringList{QStringLiteral("ScreenHome"), QStringLiteral("connect")}));
        GS_VERIFY_NO_QML_WARNINGS(home.warnings);
    }
};

// Generates main() with the application object and runs the tests. The moc include has to follow
// the class, because a Q_OBJECT class declared in a source file needs its meta-object code
// compiled in the same unit.
QTEST_MAIN(TestScreenHome)
#include "test_screen_home.moc"
