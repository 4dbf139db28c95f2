// The pairing, status and settings PIN dialogs, rendered offscreen over the home screen and
// run against a private stand-in back end over real HTTP.
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>
#include <cmath>

#include "app/app.h"
#include "app/libs/orvane_core/services/service_orvane_build_config.h"
#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/services/base_cache_manager.h"
#include "app/services/service_app_context.h"
#include "app/services/service_payloads.h"
#include "app/services/service_terminals.h"
#include "app/services/settings_pin_guard.h"
#include "app_window.h"
#include "qml_test_support.h"
#include "stub_app.h"
#include "support/tools/tools_navigator.h"
#include "support/tools/tools_storage.h"
#include "support/utils/packaged_assets.h"
#include "support/utils/run_detached.h"
#include "test_support.h"
#include "views/connect/connect_dialogs.h"
#include "views/connect/dialog_settings_pin_state.h"
#include "views/widgets/dialogs.h"

// A statically linked QML module registers its types only if its plugin class is pulled into the
// executable. Without this line the linker may drop the plugin, and the root window would then
// fail to load its imports.
Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
// The one pairing code that Screen registers with the stub. The tests type 999 or 13 when they
// need a code the back end doesn't know.
const QString kCode = QStringLiteral("246810");
const QString kRestaurant = QStringLiteral("Ромашка на Невском");
const QString kPosTerminal = QStringLiteral("T-17");

// The display's registry against a private stub, with the real QML on top.
struct Screen : StubApp {
    // The base StubApp is built before this member, so its scheduler exists when the window takes
    // it. Members are destroyed before the base, so the window also goes before the services its
    // QML uses.
    AppWindow view{services.scheduler()};
    QmlWarnings& warnings = view.warnings;
    // Null until show() sets it, and set again by show() after a restart. The helpers that type,
    // click, grab or search the window use it unchecked, so show() or linkUp() must come first.
    QQuickWindow* window = nullptr;

    // Prepares everything but the window, so a test can still change the config or the theme
    // before it calls show(). The stub gets stubEnv through the base class, before this body runs.
    // An empty keypad argument means "off".
    explicit Screen(const QString& preset = QStringLiteral("basic"), const QString& keypad = {},
                    const QHash<QString, QString>& stubEnv = {})
        : StubApp(stubEnv), presetName(preset) {
        // Called from the body because it reads presetName, which is declared after view and is
        // set only once the initialiser list has finished.
        brand();
        config->values.insert(QStringLiteral("ui/on_screen_keypad"),
                              keypad.isEmpty() ? QStringLiteral("off") : keypad);
        // The code the POS plug-in shows: the back end knows it.
        RootPayload root;
        root.secondsLeft = 120;
        root.payload.connection.terminalId = QStringLiteral("pos-terminal-1");
        root.payload.connection.componentName = QStringLiteral("iiko-plugin");
        root.payload.terminalInfo.terminal.id = kPosTerminal;
        root.payload.terminalInfo.terminal.name = QStringLiteral("Касса 1");
        root.payload.terminalInfo.restaurant.name = kRestaurant;
        // The payload is built with the app's own types and then turned into Qt's JSON, the form
        // stub.post takes: toJson() to text, text to QJsonObject. It is posted during
        // construction, so the code is known before a dialog can ask for it.
        stub.post(
            QStringLiteral("/_stub/payloads/") + kCode,
            QJsonDocument::fromJson(QByteArray::fromStdString(root.toJson().dump())).object());
    }

    // Kept as a member because restartAndShow() has to apply the same preset a second time.
    QString presetName;
    // An empty build config and the chosen preset. It has to run after each start of the services
    // and before show(), so that the first frame already has the preset's look.
    void brand() {
        sl<ServiceOrvaneBuildConfig>()->setBuildConfig(
            BuildConfig::fromJson(ordered_json::parse("{}")));
        sl<ServiceOrvaneDesign>()->setDesignConfigType(presetName);
    }
    // The window goes, the display starts again over its preferences and shows itself.
    void restartAndShow() {
        // The order matters: the window closes before the services beneath it restart, branding is
        // applied to the restarted services, and show() then renews the window pointer. Pointers
        // to items or services taken before this call must be fetched again.
        view.close();
        restart();
        brand();
        show();
    }

    void show() {
        // A failed QVERIFY in a helper records the failure and returns from the helper alone; the
        // test body carries on. That is true of the other void helpers here too, so the first
        // failure in the log is the one to read.
        QVERIFY(view.showRoot());
        window = view.window;
    }

    QQuickItem* item(const QString& name) const { return view.item(name); }
    bool shown(const QString& name) const { return view.shown(name); }
    QString text(const QString& name) const {
        QQuickItem* i = item(name);
        // Short words keep to the next one with a no-break space; the words are what count.
        return i ? i->property("text").toString().replace(QChar(0x00A0), u' ')
                 : QStringLiteral("<none: ") + name + u'>';
    }
    // A person reacts later than the progress overlay's hide delay: taps wait for it to go.
    bool overlayGone() {
        return waitFor([&] {
            // An overlay that was never created counts as gone, and so does one that is there but
            // disabled. The item is looked up on each poll, because it can come and go while
            // waiting.
            QQuickItem* o = item(QStringLiteral("progressOverlay"));
            return !o || !o->isEnabled();
        });
    }
    void tap(const QString& name) {
        // The wait comes first because the display runs on during it, and the target may appear or
        // vanish meanwhile. Only then is the item looked up. QVERIFY2 puts the object name in the
        // failure message.
        QVERIFY(overlayGone());
        QVERIFY2(item(name), qPrintable(name));
        QVERIFY2(view.tap(item(name)), qPrintable(name));
    }
    void pump(int ms) { view.pump(ms); }
    // The limit is long because many conditions hang on real HTTP or broker traffic. The result
    // has to be checked by the caller, since a timeout is not reported as a failure here.
    bool waitFor(const std::function<bool()>& condition, int ms = 15000) {
        return view.waitFor(condition, ms);
    }
    // Once the frame's fade-in is over, so the screenshot shows the dialog as the guest does.
    void screenshot(const QString& name) {
        // The pump moves the scheduler's clock as well. Don't use this helper between two checks
        // of a running countdown.
        pump(300);
        saveScreenshot(window, name);
    }
    // Typed on the keyboard, key by key, into whatever has the focus.
    void type(const QString& text) {
        // Key events go to the window, which hands them to the item with active focus. Call
        // focusedOn() first, or the characters are lost or land elsewhere. Only Latin-1 characters
        // survive toLatin1(), which is enough for digits and plain letters.
        for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
    }
    // The dialog's field has taken the keyboard.
    bool focusedOn(const QString& name) {
        return waitFor([&] {
            // No item may have the focus while a dialog is still opening, hence the null check.
            // The match is by object name, so two fields with the same name can't be told apart.
            QQuickItem* f = window->activeFocusItem();
            return f && f->objectName() == name;
        });
    }
    // Tests compare this with a whole list, so an extra dialog or a different stacking order fails
    // them as surely as a missing one.
    QStringList dialogs() const { return Dialogs::instance()->openNames(); }
    // A dialog frame still fading out after it was closed.
    bool closingFrame() const {
        // The names from dialogs() can already be gone while the frame is still on the scene, so
        // an item search may find parts of a closed dialog. Tests that assert an item's absence
        // wait for this to turn false. With no layer, nothing is closing.
        QQuickItem* layer = item(QStringLiteral("DialogLayer"));
        if (!layer) return false;
        for (QQuickItem* frame : layer->childItems()) {
            if (frame->property("closing").toBool()) return true;
        }
        return false;
    }
    // The method must match exactly, but the path only has to contain pathPart. So
    // "/api/v1/payload/" counts requests for any code, while a PUT and a POST to
    // "/api/v1/terminals/" are counted apart.
    int requestsTo(const QString& method, const QString& pathPart) {
        int n = 0;
        for (const auto& v : stub.requests()) {
            const QJsonObject r = v.toObject();
            if (r.value("method").toString() == method &&
                r.value("path").toString().contains(pathPart))
                ++n;
        }
        return n;
    }
    // Link the display as it would have been paired before (payload stored, connected).
    void linkUp() {
        // Pairing comes before the window, so the home screen opens without the pairing dialog on
        // top. The wait then makes sure the subscription is up before the test goes on.
        pair();
        show();
        QVERIFY(waitFor([] { return sl<ServiceTerminals>()->subscribedAt().has_value(); }));
    }
    // Gives the live state object of the PIN dialog. digits() and entered() use it without a null
    // check, so they may be called only while that dialog is up.
    QObject* pinState() const {
        return findNamed<QObject>(window, QStringLiteral("dialogSettingsPinState"));
    }
    // What the cells draw, and what the hidden field holds (never drawn as it is).
    QStringList digits() const { return pinState()->property("digits").toStringList(); }
    QString entered() const { return pinState()->property("text").toString(); }
    // The expected cell contents: dots(3) gives three dots and one empty string, dots(0) four
    // empty strings, and dots(6, 6) six dots. The list has one entry per cell, so a comparison
    // also checks the number of cells.
    static QStringList dots(int typed, int cells = 4) {
        QStringList out;
        for (int i = 0; i < cells; ++i)
            out << (i < typed ? DialogSettingsPinState::dot : QString());
        return out;
    }
    // The double tap on the working layout shows the order panel's staff buttons.
    void revealServiceButtons() {
        QTRY_VERIFY(shown(QStringLiteral("homeWorkingLayout")));
        QQuickItem* layout = item(QStringLiteral("homeWorkingLayout"));
        // QTest wants window coordinates, so the middle of the layout is mapped from the item to
        // the scene.
        const QPoint centre =
            layout->mapToScene(QPointF(layout->width() / 2, layout->height() / 2)).toPoint();
        QTest::mouseDClick(window, Qt::LeftButton, {}, centre);
        QTRY_VERIFY(shown(QStringLiteral("orderDebugButton")));
    }
    // The order panel's debug button: the PIN dialog comes, with the keyboard on its field.
    void knockAtTheDebugDoor() {
        // The debug button is not there to be tapped until the staff buttons are revealed, so this
        // order is fixed. On return the PIN field has the focus and type() can be used at once.
        revealServiceButtons();
        tap(QStringLiteral("orderDebugButton"));
        QTRY_VERIFY(shown(QStringLiteral("DialogSettingsPin")));
        QVERIFY(focusedOn(QStringLiteral("code_input")));
    }
    // Every text drawn under `name`, as drawn: a field's shown text, not what it holds.
    QStringList drawnTexts(const QString& name) const {
        QStringList out;
        // A std::function, because the lambda has to call itself for the children. An invisible
        // item ends the walk for its whole subtree, since nothing below it is drawn.
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            if (!i->isVisible()) return;
            // A text input offers both displayText, which is masked, and text, which is the real
            // content. Taking displayText first keeps the hidden value out of the list; plain
            // labels have no such property and fall back to text.
            const QVariant shownText = i->property("displayText");
            const QVariant text = shownText.isValid() ? shownText : i->property("text");
            if (text.isValid()) out << text.toString();
            for (QQuickItem* child : i->childItems()) walk(child);
        };
        // If the item is missing the list is empty, and a check that no text holds a digit would
        // pass on it. Callers should therefore also check for something that must be there.
        if (QQuickItem* root = item(name)) walk(root);
        return out;
    }
    // Pixels of the digit colour inside the first cell, as grabbed from the window.
    int inkInFirstCell() const {
        // Counts only exact matches of the digit colour, so blended edge pixels are left out, and
        // so is a dot that is still fading in. An empty cell gives 0. Scene coordinates index the
        // grabbed image directly, which needs a device pixel ratio of 1.
        QQuickItem* cell = item(QStringLiteral("DialogSettingsPin_digit_0"));
        const QRect r =
            cell->mapRectToScene(QRectF(0, 0, cell->width(), cell->height())).toAlignedRect();
        const QImage image = window->grabWindow();
        const QRgb ink = DialogSettingsPinState::digitColor().rgba();
        int n = 0;
        // QRect's bottom() and right() are the last row and column inside the rectangle, so both
        // loops include them.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.pixel(x, y) == ink) ++n;
        return n;
    }
    // Calls the home screen's method by name instead of imitating the gesture on the glass.
    // Success means only that the call was made; the dialog comes later, so callers wait for it.
    void openSettings() {
        QObject* home = findNamed<QObject>(window, QStringLiteral("ScreenHome"));
        QVERIFY(home);
        QVERIFY(QMetaObject::invokeMethod(home, "openSettings"));
    }
};

// A free coroutine captures nothing from the test that starts it, so it may stay suspended on the
// open dialog without depending on the test's locals.
QCoro::Task<void> openStatus() {
    co_await ConnectDialogs::instance()->showStatus();
}

QString storedPayload() {
    // A missing key and a stored empty string look the same here. Where the key itself has to be
    // gone, a test asks getStringNullable() directly.
    return sl<ToolsStorage>()->getStringNullable(ServicePayloads::keyPayload).value_or(QString());
}
}  // namespace

// Each test builds its own Screen as a local, so the services, the stub and the window are new for
// it and go when it returns, even after a failed check. Data-driven tests do this once per row.
class TestServiceDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also when a check ended it
    // early. The asset root is static and would otherwise carry over into the next test.
    void cleanup() { PackagedAssets::setRoot({}); }

    // Follows a code the stub doesn't know from the keyboard to the error under the field. The
    // rest makes sure that nothing was stored, that no terminal was registered and that the error
    // goes with the next edit.
    void unknownCodeShowsTheFieldErrorAndStoresNothing() {
        Screen s;
        s.show();
        QTRY_VERIFY(s.shown(QStringLiteral("DialogConnect")));
        QVERIFY(s.focusedOn(QStringLiteral("WidgetAppField_input")));
        QCOMPARE(s.dialogs(), QStringList{ConnectDialogs::nameConnect});
        // The keypad setting is "off" in this Screen, so its loader must not have created
        // anything.
        QVERIFY(!s.item(QStringLiteral("DialogConnect_keypadLoader"))->property("active").toBool());
        QObject* button = s.item(QStringLiteral("DialogConnect_button"));
        QVERIFY(!button->property("isEnabled").toBool());
        s.type(QStringLiteral("999"));
        QCOMPARE(s.item(QStringLiteral("DialogConnect_field"))->property("text").toString(),
                 QStringLiteral("999"));
        // Three digits are enough to enable the button although kCode has six: the dialog requires
        // some input and leaves it to the back end to judge the code.
        QVERIFY(button->property("isEnabled").toBool());
        s.tap(QStringLiteral("DialogConnect_button"));
        QObject* state = findNamed<QObject>(s.window, QStringLiteral("dialogConnectState"));
        // The answer comes over HTTP, so the error can't be expected as soon as the tap returns.
        QVERIFY(s.waitFor([&] { return state->property("isCodeError").toBool(); }));
        QTRY_VERIFY(s.shown(QStringLiteral("WidgetAppField_label")));
        QCOMPARE(s.text(QStringLiteral("WidgetAppField_label")), QStringLiteral("Неверный код"));
        // The label fades in. Waiting for full opacity makes sure the picture below doesn't catch
        // it half drawn.
        QTRY_COMPARE(s.item(QStringLiteral("WidgetAppField_label"))->opacity(), 1.0);
        s.screenshot(QStringLiteral("dialog_connect_unknown_code"));
        QVERIFY(!sl<ServicePayloads>()->payload());
        QVERIFY(storedPayload().isEmpty());
        QCOMPARE(s.requestsTo(QStringLiteral("PUT"), QStringLiteral("/api/v1/terminals/")), 0);
        // No alert over the dialog: the field says it.
        QCOMPARE(s.dialogs(), QStringList{ConnectDialogs::nameConnect});
        // The next keystroke takes the error away.
        QTest::keyClick(s.window, Qt::Key_1);
        // Read without waiting: the key press itself has to clear the flag, not a later update.
        QVERIFY(!state->property("isCodeError").toBool());
        GS_VERIFY_NO_QML_WARNINGS(s.warnings);
    }

    // The counterpart of the unknown code: a server failure must not be blamed on what was typed,
    // so it gets an alert and leaves the field's error flag off.
    void otherFailuresShowTheRequestAlert() {
        Screen s;
        s.show();
        QTRY_VERIFY(s.shown(QStringLiteral("DialogConnect")));
        QVERIFY(s.focusedOn(QStringLiteral("WidgetAppField_input")));
        // The fault is set before the tap so that it meets the request. The code typed is a valid
        // one, so the 500 is the only reason for the failure.
        s.stub.fault(QStringLiteral("/api/v1/payload/"), QStringLiteral("status"), 500, 0, 1);
        s.type(kCode);
        s.tap(QStringLiteral("DialogConnect_button"));
        QVERIFY(s.waitFor([&] { return s.dialogs().contains(QStringLiteral("alert")); }));
        QObject* state = findNamed<QObject>(s.window, QStringLiteral("dialogConnectState"));
        QVERIFY(!state->property("isCodeError").toBool());
        QVERIFY(!sl<ServicePayloads>()->payload());
        GS_VERIFY_NO_QML_WARNINGS(s.warnings);
    }

    // The whole way from code to link: payload fetched, restaurant confirmed, terminal registered,
    // payload stored, subscription and broker client up. The request counts make sure no step is
    // sent twice.
    void knownCodePairsAndShowsTheStatus() {
        Screen s;
        s.show();
        QTRY_VERIFY(s.shown(QStringLiteral("DialogConnect")));
        QVERIFY(s.focusedOn(QStringLiteral("WidgetAppField_input")));
        const QString terminalId = sl<ServiceTerminals>()->terminalId();
        // Taken before pairing because clients may already be in the list; the later check asks
        // only for more than there were.
        const size_t brokerClients = s.amqp.clients.size();
        s.type(kCode);
        s.tap(QStringLiteral("DialogConnect_button"));
        QVERIFY(s.waitFor([&] { return s.shown(QStringLiteral("WidgetAlert_message")); }));
        QCOMPARE(s.text(QStringLiteral("WidgetAlert_message")),
                 QStringLiteral("Вы хотите подключить терминал в ресторане ") + kRestaurant + u'?');
        // The question lies over the pairing dialog, which stays open until the answer.
        QCOMPARE(s.dialogs(), (QStringList{ConnectDialogs::nameConnect, QStringLiteral("alert")}));
        s.screenshot(QStringLiteral("dialog_connect_confirmation"));
        // Nothing is kept before the staff member says yes.
        QVERIFY(!sl<ServicePayloads>()->payload());

        s.tap(QStringLiteral("WidgetAlert_button"));
        QVERIFY2(s.waitFor([&] { return s.dialogs() == QStringList{ConnectDialogs::nameStatus}; }),
                 qPrintable(s.dialogs().join(u',')));
        QVERIFY(sl<ServicePayloads>()->payload());
        QCOMPARE(sl<ServicePayloads>()->payload()->payload.terminalInfo.restaurant.name,
                 kRestaurant);
        QVERIFY(storedPayload().contains(kRestaurant));
        // Exactly one fetch: confirming has to use the payload already received and not ask for
        // the code again.
        QCOMPARE(s.requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/payload/") + kCode),
                 1);
        QCOMPARE(s.requestsTo(QStringLiteral("PUT"), QStringLiteral("/api/v1/terminals/")), 1);
        // By the time the status dialog is open the PUT must already have gone, so it was counted
        // at once. The POST may still be on its way and is waited for.
        QVERIFY(s.waitFor([&] {
            return s.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/terminals/")) == 1;
        }));
        QVERIFY(s.waitFor([] { return sl<ServiceTerminals>()->subscribedAt().has_value(); }));
        QVERIFY(sl<ServiceTerminals>()->connectData());
        QVERIFY(s.waitFor([&] { return s.amqp.clients.size() > brokerClients; }));
        // Pairing must not give the display a new identity; the id it had before goes on.
        QCOMPARE(sl<ServiceTerminals>()->terminalId(), terminalId);

        QTRY_VERIFY(s.shown(QStringLiteral("DialogStatus")));
        // U+2028 is the Unicode line separator, which breaks the line inside the message. text()
        // replaces no-break spaces only, so the separator has to stand in the expected string.
        QCOMPARE(s.text(QStringLiteral("WidgetAlert_message")),
                 QStringLiteral("Терминал №") + kPosTerminal +
                     QStringLiteral("\u2028в ресторане ") + kRestaurant);
        // The pairing dialog fades out, then goes.
        QTRY_VERIFY(!s.item(QStringLiteral("DialogConnect")));
        GS_VERIFY_NO_QML_WARNINGS(s.warnings);
    }

    // Answering no must leave the display as unpaired as before, with the pairing dialog still
    // open for another try.
    void cancelAtTheConfirmationStoresNothing() {
        Screen s;
        s.show();
        QTRY_VERIFY(s.shown(QStringLiteral("DialogConnect")));
        QVERIFY(s.focusedOn(QStringLiteral("WidgetAppField_input")));
        s.type(kCode);
        s.tap(QStringLiteral("DialogConnect_button"));
        QVERIFY(s.waitFor([&] { return s.shown(QStringLiteral("WidgetAlert_secondaryButton")); }));
        QVERIFY(s.overlayGone());
        QVERIFY(s.view.tap(s.item(QStringLiteral("WidgetAlert_secondaryButton"))));
        QVERIFY2(s.waitFor([&] { return s.dialogs() == QStringList{ConnectDialogs::nameConnect}; }),
                 qPrintable(s.dialogs().join(u',')));
        // There is no event to wait for when nothing should happen, so this gives a late store or
        // request time to show itself before the checks.
        s.pump(200);
        QVERIFY(!sl<ServicePayloads>()->payload());
        QVERIFY(storedPayload().isEmpty());
        QCOMPARE(s.requestsTo(QStringLiteral("PUT"), QStringLiteral("/api/v1/terminals/")), 0);
        QVERIFY(s.shown(QStringLiteral("DialogConnect")));
        GS_VERIFY_NO_QML_WARNINGS(s.warnings);
    }

    // The access token is fetched before the payload. If that fails, the dialog keeps the typed
    // code and shows no alert, so pressing the button again is all it takes.
    void failedTokenLeavesTheDialogAsItWas() {
        Screen s;
        s.show();
        QTRY_VERIFY(s.shown(QStringLiteral("DialogConnect")));
        QVERIFY(s.focusedOn(QStringLiteral("WidgetAppField_input")));
        s.stub.fault(QStringLiteral("openid-connect/token"), QStringLiteral("status"), 500, 0, 1);
        s.type(kCode);
        s.tap(QStringLiteral("DialogConnect_button"));
        // The failure changes nothing on the screen, so the log line is the only sign that the
        // attempt is over.
        QVERIFY(s.waitFor(
            [&] { return s.services.logContains(QStringLiteral("Failed get new token")); }));
        s.pump(200);
        QCOMPARE(s.dialogs(), QStringList{ConnectDialogs::nameConnect});
        // Zero payload requests prove that the attempt stopped at the token and did not go on
        // without one.
        QCOMPARE(s.requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/payload/")), 0);
        QVERIFY(!sl<ServicePayloads>()->payload());
        QCOMPARE(s.item(QStringLiteral("DialogConnect_field"))->property("text").toString(), kCode);
        // Pressed again, it pairs.
        s.tap(QStringLiteral("DialogConnect_button"));
        // The code was not typed again, so this also shows that the kept text is what the second
        // attempt sends.
        QVERIFY(s.waitFor([&] { return s.shown(QStringLiteral("WidgetAlert_message")); }));
        GS_VERIFY_NO_QML_WARNINGS(s.warnings);
    }

    // Unpairs from the settings entry with a guest's order on the screen, then pairs again. What
    // belongs to the pairing and the guest has to go, from memory, storage and glass; the terminal
    // id has to stay.
    void unpairClearsEverythingAndThePairingDialogStays() {
        Screen s;
        s.linkUp();
        QVERIFY(sl<ServicePayloads>()->payload());
        QVERIFY(sl<ServiceTerminals>()->connectData());
        // The last guest's order is on the glass when staff unpair.
        sl<ServiceAppContext>()->setContext(AppContext::fromJson(ordered_json::parse(
            R"({"orderOpened": true, "currentIikoScreen": "OrderScreen", "order": {"id": "o-9",
                "status": "New", "client": {"name": "Ангелина", "surname": "Лебедева"},
                "loyalty": {"loyaltyEnabled": true, "bonusEarnEnabled": true,
                            "orderPointsEarned": 770},
                "orderItems": [{"primary": {"name": "Штрудель", "quantity": 1,
                                            "price": 310, "cost": 310}}]}})")));
        // Searches the texts visible in the whole window, so something left behind a dialog is
        // found too. Case is ignored so that a name drawn in capitals still counts.
        const auto drawn = [&](const QString& what) {
            return std::ranges::any_of(s.view.visibleTexts(), [&](const QString& t) {
                return t.contains(what, Qt::CaseInsensitive);
            });
        };
        // These waits give the later checks their meaning: a text that was never drawn would pass
        // as gone.
        QVERIFY(s.waitFor([&] { return drawn(QStringLiteral("Штрудель")); }));
        QVERIFY(s.waitFor([&] { return drawn(QStringLiteral("Ангелина")); }));
        QVERIFY(s.waitFor([&] { return drawn(QStringLiteral("770")); }));  // counts up to it
        const QString terminalId = sl<ServiceTerminals>()->terminalId();

        // The settings entry: the back end's PIN first, then the status.
        s.openSettings();
        QTRY_VERIFY(s.shown(QStringLiteral("DialogSettingsPin")));
        QVERIFY(s.focusedOn(QStringLiteral("code_input")));
        // The stub's default PIN, handed to the display by the back end when it linked.
        s.type(QStringLiteral("4321"));
        s.tap(QStringLiteral("DialogSettingsPin_button"));
        QVERIFY2(s.waitFor([&] { return s.dialogs() == QStringList{ConnectDialogs::nameStatus}; }),
                 qPrintable(s.dialogs().join(u',')));
        QTRY_VERIFY(s.shown(QStringLiteral("DialogStatus")));
        s.screenshot(QStringLiteral("dialog_status"));

        s.tap(QStringLiteral("WidgetAlert_button"));
        QVERIFY2(s.waitFor([&] { return s.dialogs() == QStringList{QStringLiteral("alert")}; }),
                 qPrintable(s.dialogs().join(u',')));
        // The status alert fades out while the question fades in: the question is what counts.
        QVERIFY2(s.waitFor([&] {
            // The status dialog and the question both use the object name WidgetAlert_message, so
            // during the change a lookup may still find the old one.
            return s.text(QStringLiteral("WidgetAlert_message")) ==
                   QStringLiteral("Вы хотите отключить терминал в ресторане");
        }),
                 qPrintable(s.text(QStringLiteral("WidgetAlert_message"))));
        s.screenshot(QStringLiteral("dialog_disconnect_confirmation"));
        s.tap(QStringLiteral("WidgetAlert_button"));

        QVERIFY2(s.waitFor([&] { return s.dialogs() == QStringList{ConnectDialogs::nameConnect}; }),
                 qPrintable(s.dialogs().join(u',')));
        QTRY_VERIFY(s.shown(QStringLiteral("DialogConnect")));
        QVERIFY(s.focusedOn(QStringLiteral("WidgetAppField_input")));
        QVERIFY(!sl<ServicePayloads>()->payload());
        QVERIFY(!sl<ServiceTerminals>()->connectData());
        QVERIFY(!sl<ServiceAppContext>()->context());
        // Nothing of that guest stays behind the pairing dialog.
        for (const QString& gone :
             {QStringLiteral("Штрудель"), QStringLiteral("Ангелина"), QStringLiteral("770")})
            QVERIFY2(s.waitFor([&] { return !drawn(gone); }), qPrintable(gone));
        // Both keys must be absent, not just blank; storedPayload() could not tell the difference.
        QVERIFY(!sl<ToolsStorage>()->getStringNullable(ServicePayloads::keyPayload));
        QVERIFY(!sl<ToolsStorage>()->getStringNullable(ServiceTerminals::keyStorage));
        // A timer left running could fire after the pairing it belongs to is gone.
        QVERIFY(!sl<ServiceTerminals>()->isSubscriptionTimerPending());
        QCOMPARE(sl<ServiceTerminals>()->terminalId(), terminalId);

        // Neither the close icon, the back action nor a tap beside it closes it (once the
        // status dialog, which had one, has faded out).
        QVERIFY(s.waitFor([&] { return !s.closingFrame(); }));
        // The status dialog has a close icon under the same object name. Only after its frame has
        // gone does this check speak for the pairing dialog.
        QVERIFY(!s.shown(QStringLiteral("WidgetGeneralDialog_Close")));
        QTest::keyClick(s.window, Qt::Key_Escape);
        QTest::mouseClick(s.window, Qt::LeftButton, {}, QPoint(5, 5));
        // A dialog that did react would need a moment to close, so the list is read after a pause.
        s.pump(300);
        QCOMPARE(s.dialogs(), QStringList{ConnectDialogs::nameConnect});

        // Paired again: connect and a fresh broker link.
        const size_t brokerClients = s.amqp.clients.size();
        // Typed without a new focus wait: the Escape key and the click in the corner must have
        // left the keyboard on the field.
        s.type(kCode);
        s.tap(QStringLiteral("DialogConnect_button"));
        QVERIFY(s.waitFor([&] { return s.shown(QStringLiteral("WidgetAlert_message")); }));
        s.tap(QStringLiteral("WidgetAlert_button"));
        QVERIFY2(s.waitFor([&] { return s.dialogs() == QStringList{ConnectDialogs::nameStatus}; }),
                 qPrintable(s.dialogs().join(u',')));
        QVERIFY(sl<ServiceTerminals>()->connectData());
        QVERIFY(s.waitFor([&] { return s.amqp.clients.size() > brokerClients; }));
        QCOMPARE(sl<ServiceTerminals>()->terminalId(), terminalId);
        GS_VERIFY_NO_QML_WARNINGS(s.warnings);
    }

    // The same dialog under two rules: at start-up it can't be dismissed by the user, but opened
    // from the settings entry it has a close icon and answers Escape.
    void settingsEntryWithoutPairingOpensACancelablePairingDialog() {
        // No PIN set anywhere: straight to the pairing dialog, which may be closed.
        Screen s;
        // An empty default PIN, set before the window opens. The display isn't paired, so there is
        // no PIN from the back end either and the PIN dialog is skipped.
        s.config->values.insert(QStringLiteral("device/default_settings_pin"), QString());
        s.show();
        QTRY_VERIFY(s.shown(QStringLiteral("DialogConnect")));
        QVERIFY(s.focusedOn(QStringLiteral("WidgetAppField_input")));
        // Takes away the pairing dialog from start-up, so that the one found later can only have
        // come from the settings entry.
        sl<ToolsNavigator>()->clearBackStack();
        QTRY_VERIFY(s.dialogs().isEmpty());
        s.openSettings();
        QTRY_COMPARE(s.dialogs(), QStringList{ConnectDialogs::nameConnect});
        QTRY_VERIFY(s.shown(QStringLiteral("WidgetGeneralDialog_Close")));
        QTest::keyClick(s.window, Qt::Key_Escape);
        QTRY_VERIFY(s.dialogs().isEmpty());
        GS_VERIFY_NO_QML_WARNINGS(s.warnings);
    }

    void wrongPinShowsTheErrorAndTheRightOneAnswersTrue() {
        Screen s;
        s.linkUp();
        QCOMPARE(sl<ServiceTerminals>()->getSettingsPin(), QStringLiteral("4321"));
        // Starts as a value that is neither an answer nor empty, so the check for true can pass
        // only if the dialog really returned something.
        QVariant result = QStringLiteral("unset");
        bool done = false;
        // The coroutine reaches its captures through the lambda object, which therefore has to
        // outlive it. Keeping it in a named local does that; a lambda called on the spot would be
        // destroyed while its coroutine is still suspended.
        auto run = [&]() -> QCoro::Task<void> {
            result = co_await ConnectDialogs::instance()->showSettingsPin();
            done = true;
        };
        runDetached(run());
        QTRY_VERIFY(s.shown(QStringLiteral("DialogSettingsPin")));
        QVERIFY(s.focusedOn(QStringLiteral("code_input")));
        QCOMPARE(s.dialogs(), QStringList{ConnectDialogs::nameSettingsPin});
        // One cell for each digit of the PIN, and 4321 has four.
        QCOMPARE(s.pinState()->property("cellCount").toInt(), 4);
        // Letters never reach the cells; a fifth digit is refused.
        s.type(QStringLiteral("1a2b34"));
        // Of "1a2b34" the two letters are dropped and 1234 is left, which fills the four cells.
        QCOMPARE(s.entered(), QStringLiteral("1234"));
        QCOMPARE(s.digits(), Screen::dots(4));
        s.type(QStringLiteral("5"));
        QCOMPARE(s.entered(), QStringLiteral("1234"));
        QCOMPARE(s.digits(), Screen::dots(4));
        s.tap(QStringLiteral("DialogSettingsPin_button"));
        QCOMPARE(s.text(QStringLiteral("DialogSettingsPin_error")), QStringLiteral("Неверный код"));
        s.screenshot(QStringLiteral("dialog_settings_pin_wrong"));
        // A wrong PIN leaves the dialog open and the coroutine suspended, so the caller hasn't
        // been told anything yet.
        QVERIFY(!done);
        // The next edit takes the error away.
        QTest::keyClick(s.window, Qt::Key_Backspace);
        QCOMPARE(s.text(QStringLiteral("DialogSettingsPin_error")), QString());
        QCOMPARE(s.entered(), QStringLiteral("123"));
        QCOMPARE(s.digits(), Screen::dots(3));
        // After the first Backspace 123 is left. The field refuses digits once it is full, so it
        // has to be emptied before the right PIN can be typed.
        for (int i = 0; i < 3; ++i) QTest::keyClick(s.window, Qt::Key_Backspace);
        s.type(QStringLiteral("4321"));
        s.tap(QStringLiteral("DialogSettingsPin_button"));
        QVERIFY(s.waitFor([&] { return done; }));
        QVERIFY(ConnectDialogs::isResultTrue(result));
        QTRY_VERIFY(s.dialogs().isEmpty());

        // Closed any other way: no "true".
        done = false;
        // The result still holds true from the first round. The check below therefore also proves
        // that closing by the icon wrote a different answer.
        runDetached(run());
        QTRY_VERIFY(s.shown(QStringLiteral("DialogSettingsPin")));
        QVERIFY(s.focusedOn(QStringLiteral("code_input")));
        s.type(QStringLiteral("4321"));
        s.tap(QStringLiteral("WidgetGeneralDialog_Close"));
        QVERIFY(s.waitFor([&] { return done; }));
        QVERIFY(!ConnectDialogs::isResultTrue(result));
        QTRY_VERIFY(s.dialogs().isEmpty());

        // The settings entry: the right PIN typed but the dialog closed by its icon opens nothing.
        s.openSettings();
        QTRY_VERIFY(s.shown(QStringLiteral("DialogSettingsPin")));
        QVERIFY(s.focusedOn(QStringLiteral("code_input")));
        s.type(QStringLiteral("4321"));
        s.tap(QStringLiteral("WidgetGeneralDialog_Close"));
        // Gives a status dialog that shouldn't come the time to appear before the list is checked.
        s.pump(300);
        QVERIFY2(s.dialogs().isEmpty(), qPrintable(s.dialogs().join(u',')));
        GS_VERIFY_NO_QML_WARNINGS(s.warnings);
    }

    // Drives the guard's lock with the test scheduler: five wrong entries start 30 seconds, the
    // text counts them down, and the entry works again when they are over.
    void fiveWrongPinsLockTheEntryUntilTheLockEnds() {
        Screen s;
        s.linkUp();
        auto guard = sl<SettingsPinGuard>();
        s.openSettings();
        QTRY_VERIFY(s.shown(QStringLiteral("DialogSettingsPin")));
        QVERIFY(s.focusedOn(QStringLiteral("code_input")));
        for (int i = 0; i < SettingsPinGuard::maxWrongInRow; ++i) {
            s.type(QStringLiteral("0000"));
            s.tap(QStringLiteral("DialogSettingsPin_button"));
            // The wrong entry stays until edited away.
            if (i + 1 < SettingsPinGuard::maxWrongInRow) {
                // Four key presses empty the four cells for the next try. After the last wrong
                // entry this is left out, because the lock has begun and takes no edits.
                for (int k = 0; k < 4; ++k) QTest::keyClick(s.window, Qt::Key_Backspace);
            }
        }
        QVERIFY(guard->isLocked());
        QVERIFY(s.pinState()->property("locked").toBool());
        // The full 30 seconds are still shown, so nothing since the last tap may have moved the
        // scheduler's clock.
        QCOMPARE(s.text(QStringLiteral("DialogSettingsPin_error")),
                 QStringLiteral("Неверный код 0:30"));
        QVERIFY(
            s.services.logContains(QStringLiteral("Ввод PIN настроек заблокирован секунд[30]")));
        // Not s.screenshot(): its pump would move the lock's clock on.
        QVERIFY(s.view.nextFrame());
        saveScreenshot(s.window, QStringLiteral("dialog_settings_pin_locked"));
        // Typing, even the right PIN, is ignored while locked.
        s.type(QStringLiteral("4321"));
        // The cells are empty, so the lock has also thrown away the last 0000, and the digits
        // typed now did not get in.
        QCOMPARE(s.digits(), (QStringList{"", "", "", ""}));
        s.tap(QStringLiteral("DialogSettingsPin_button"));
        QCOMPARE(s.dialogs(), QStringList{ConnectDialogs::nameSettingsPin});

        // Time moves only as far as the test says: 30 less 10 leaves 0:20, and the next 20 seconds
        // end the lock exactly. No real waiting is involved.
        s.services.scheduler().advance(Millis(10000));
        QCOMPARE(s.text(QStringLiteral("DialogSettingsPin_error")),
                 QStringLiteral("Неверный код 0:20"));
        s.services.scheduler().advance(Millis(20000));
        QVERIFY(!guard->isLocked());
        QVERIFY(!s.pinState()->property("locked").toBool());
        QCOMPARE(s.text(QStringLiteral("DialogSettingsPin_error")), QString());
        s.type(QStringLiteral("4321"));
        QCOMPARE(s.digits(), Screen::dots(4));
        s.tap(QStringLiteral("DialogSettingsPin_button"));
        QVERIFY2(s.waitFor([&] { return s.dialogs() == QStringList{ConnectDialogs::nameStatus}; }),
                 qPrintable(s.dialogs().join(u',')));
        // The right PIN also wipes the count, so earlier mistakes don't bring the next lock
        // closer.
        QCOMPARE(guard->wrongInRow(), 0);
        GS_VERIFY_NO_QML_WARNINGS(s.warnings);
    }

    // The debug button is a staff door like the settings entry: the PIN first. What the
    // dialog draws while the PIN is typed holds no digit of it.
    void debugButtonAsksForThePinAndDrawsDotsOnly() {
        Screen s;
        s.linkUp();
        s.knockAtTheDebugDoor();
        QCOMPARE(s.dialogs(), QStringList{ConnectDialogs::nameSettingsPin});
        // The debug screen must not even exist behind the dialog before the PIN is accepted.
        QVERIFY(!s.item(QStringLiteral("ScreenDebug")));
        // Lets the fade-in finish first. The colour match is exact, so in a half-faded frame it
        // would miss a mark that is there, and the zero would mean nothing.
        s.pump(300);
        QCOMPARE(s.inkInFirstCell(), 0);

        const QString pin = QStringLiteral("4321");
        s.type(pin);
        QCOMPARE(s.entered(), pin);
        QCOMPARE(s.digits(), Screen::dots(4));
        s.screenshot(QStringLiteral("dialog_settings_pin_dots"));
        // Something is drawn in the cell, and no drawn text carries a typed digit.
        QVERIFY(s.inkInFirstCell() > 0);
        const QStringList drawn = s.drawnTexts(QStringLiteral("DialogSettingsPin"));
        // Proves that the walk reached the cells; without it an empty list would satisfy the loop
        // below.
        QVERIFY(drawn.contains(DialogSettingsPinState::dot));
        for (const QString& text : drawn) {
            // Each digit is looked for on its own, so a single visible one fails the test, not
            // only the complete PIN.
            for (const QChar digit : pin) QVERIFY2(!text.contains(digit), qPrintable(text));
        }

        s.tap(QStringLiteral("DialogSettingsPin_button"));
        QTRY_VERIFY(s.shown(QStringLiteral("ScreenDebug")));
        QVERIFY(s.dialogs().isEmpty());
        GS_VERIFY_NO_QML_WARNINGS(s.warnings);
    }

    // The number of cells comes from the PIN itself and is not fixed at four.
    void aLongerPinFromTheBackEndGetsAsManyCells() {
        // The stub takes its PIN from the environment, so it has to be passed at construction,
        // before the stub starts.
        Screen s(QStringLiteral("basic"), {}, {{"GS_STUB_SETTINGS_PIN", "654321"}});
        s.linkUp();
        QCOMPARE(sl<ServiceTerminals>()->getSettingsPin(), QStringLiteral("654321"));
        s.openSettings();
        QTRY_VERIFY(s.shown(QStringLiteral("DialogSettingsPin")));
        QVERIFY(s.focusedOn(QStringLiteral("code_input")));
        QCOMPARE(s.pinState()->property("cellCount").toInt(), 6);
        s.type(QStringLiteral("6543210"));
        // Seven digits are typed into six cells and the last one, 0, is refused.
        QCOMPARE(s.entered(), QStringLiteral("654321"));
        QCOMPARE(s.digits(), Screen::dots(6, 6));
        // Cells are numbered from zero, so digit_5 is the sixth.
        QVERIFY(s.shown(QStringLiteral("DialogSettingsPin_digit_5")));
        QCOMPARE(s.text(QStringLiteral("DialogSettingsPin_digit_5")), DialogSettingsPinState::dot);
        s.screenshot(QStringLiteral("dialog_settings_pin_six_digits"));
        s.tap(QStringLiteral("DialogSettingsPin_button"));
        QVERIFY2(s.waitFor([&] { return s.dialogs() == QStringList{ConnectDialogs::nameStatus}; }),
                 qPrintable(s.dialogs().join(u',')));
        GS_VERIFY_NO_QML_WARNINGS(s.warnings);
    }

    // Pairs the display without a single key press on a keyboard, as on a device that has only its
    // touch screen.
    void theKeypadAlonePairsTheDisplay() {
        Screen s(QStringLiteral("basic"), QStringLiteral("on"));
        s.show();
        QTRY_VERIFY(s.shown(QStringLiteral("WidgetKeypad")));
        for (const QChar c : kCode) s.tap(QStringLiteral("WidgetKeypad_key_") + c);
        // A wrong key taken back again.
        s.tap(QStringLiteral("WidgetKeypad_key_7"));
        // The code field takes more than six digits: 2468107 becomes 246810 again. Had the 7 been
        // refused, this key would have removed the 0 and the check below would find 24681.
        s.tap(QStringLiteral("WidgetKeypad_key_back"));
        QCOMPARE(s.item(QStringLiteral("DialogConnect_field"))->property("text").toString(), kCode);
        s.screenshot(QStringLiteral("dialog_connect_keypad"));
        s.tap(QStringLiteral("DialogConnect_button"));
        QVERIFY(s.waitFor([&] { return s.shown(QStringLiteral("WidgetAlert_message")); }));
        s.tap(QStringLiteral("WidgetAlert_button"));
        QVERIFY2(s.waitFor([&] { return s.dialogs() == QStringList{ConnectDialogs::nameStatus}; }),
                 qPrintable(s.dialogs().join(u',')));
        QCOMPARE(sl<ServicePayloads>()->payload()->payload.terminalInfo.terminal.id, kPosTerminal);
        QVERIFY(s.waitFor([] { return sl<ServiceTerminals>()->subscribedAt().has_value(); }));
        GS_VERIFY_NO_QML_WARNINGS(s.warnings);
    }

    void theKeypadTypesThePinThroughTheMask() {
        Screen s(QStringLiteral("basic"), QStringLiteral("on"));
        s.linkUp();
        s.openSettings();
        QTRY_VERIFY(s.shown(QStringLiteral("DialogSettingsPin")));
        QVERIFY(s.focusedOn(QStringLiteral("code_input")));
        QTRY_VERIFY(s.shown(QStringLiteral("WidgetKeypad")));
        // Step by step: 43, then 439, back to 43, then 432 and 4321. The closing 8 finds no free
        // cell and is dropped, so the keypad keeps the same limit as the keyboard.
        for (const char* k : {"4", "3", "9", "back", "2", "1", "8"})
            s.tap(QStringLiteral("WidgetKeypad_key_") + QLatin1String(k));
        QCOMPARE(s.entered(), QStringLiteral("4321"));
        QCOMPARE(s.digits(), Screen::dots(4));
        s.tap(QStringLiteral("DialogSettingsPin_button"));
        QVERIFY2(s.waitFor([&] { return s.dialogs() == QStringList{ConnectDialogs::nameStatus}; }),
                 qPrintable(s.dialogs().join(u',')));
        GS_VERIFY_NO_QML_WARNINGS(s.warnings);
    }

    // One row per preset and theme. The colours carry the suffix u because QRgb is an unsigned
    // type and the streamed type has to match the column's. Filled and digit are the same in basic
    // and modern, so only the classic rows notice if those two are mixed up; next and error
    // coincide in modern.
    void pinDialogTakesThePresetColours_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");  // empty: the preset's own theme
        QTest::addColumn<QRgb>("filled");
        QTest::addColumn<QRgb>("next");
        QTest::addColumn<QRgb>("beyond");
        QTest::addColumn<QRgb>("digit");
        QTest::addColumn<QRgb>("error");
        QTest::newRow("basic light")
            << "basic"
            << "" << 0xFF101010u << 0xFFFEC001u << 0xFFD8D8D8u << 0xFF101010u << 0xFFFF1E1Eu;
        QTest::newRow("basic dark")
            << "basic"
            << "dark" << 0xFFF8F8F8u << 0xFFD4A000u << 0xFF646464u << 0xFFF8F8F8u << 0xFFFF1E1Eu;
        QTest::newRow("classic dark")
            << "classic"
            << "" << 0xFFD8D8D8u << 0xFF625225u << 0xFF808080u << 0xFFF8F8F8u << 0xFFD1B155u;
        QTest::newRow("classic light")
            << "classic"
            << "light" << 0xFF303030u << 0xFF625225u << 0xFF808080u << 0xFF080808u << 0xFF977C2Cu;
        QTest::newRow("modern light")
            << "modern"
            << "" << 0xFF202020u << 0xFFFFDC60u << 0xFFD0D0D0u << 0xFF202020u << 0xFFFFDC60u;
        QTest::newRow("modern dark")
            << "modern"
            << "dark" << 0xFFF0F0F0u << 0xFFCB552Au << 0xFFD0D0D0u << 0xFFF0F0F0u << 0xFFCB552Au;
    }
    // Walks through the dialogs in one preset, taking a picture of each stage. The colour checks
    // are in the PIN dialog; the other stages are there for the pictures and the QML warnings.
    void pinDialogTakesThePresetColours() {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(QRgb, filled);
        QFETCH(QRgb, next);
        QFETCH(QRgb, beyond);
        QFETCH(QRgb, digit);
        QFETCH(QRgb, error);
        Screen s(preset, QStringLiteral("on"));
        // Comes after the constructor has chosen the preset and before the window opens. An empty
        // theme is skipped, which leaves the preset with its own.
        if (!theme.isEmpty()) sl<ServiceOrvaneDesign>()->setDesignConfigColor(theme);
        // This display is never linked to the back end, so the PIN dialog falls back on the
        // default from the config.
        s.config->values.insert(QStringLiteral("device/default_settings_pin"),
                                QStringLiteral("2468"));
        s.show();
        // Turns a row name such as "basic light" into basic_light, so it can be part of a file
        // name.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        QTRY_VERIFY(s.shown(QStringLiteral("DialogConnect")));
        QVERIFY(s.focusedOn(QStringLiteral("WidgetAppField_input")));
        s.screenshot(QStringLiteral("dialog_connect_") + tag);
        s.type(QStringLiteral("13"));
        s.tap(QStringLiteral("DialogConnect_button"));
        QVERIFY(s.waitFor([&] { return s.shown(QStringLiteral("WidgetAppField_label")); }));
        s.screenshot(QStringLiteral("dialog_connect_unknown_code_") + tag);
        // Two key presses remove the 13; otherwise the known code would be added behind it.
        QTest::keyClick(s.window, Qt::Key_Backspace);
        QTest::keyClick(s.window, Qt::Key_Backspace);
        s.type(kCode);
        s.tap(QStringLiteral("DialogConnect_button"));
        QVERIFY(s.waitFor([&] { return s.shown(QStringLiteral("WidgetAlert_message")); }));
        s.screenshot(QStringLiteral("dialog_connect_confirmation_") + tag);

        // Drops the confirmation and the pairing dialog together without an answer, so the display
        // stays unpaired.
        sl<ToolsNavigator>()->clearBackStack();
        QTRY_VERIFY(s.dialogs().isEmpty());
        s.openSettings();
        QTRY_VERIFY(s.shown(QStringLiteral("DialogSettingsPin")));
        QVERIFY(s.focusedOn(QStringLiteral("code_input")));
        s.type(QStringLiteral("24"));
        const auto color = [&](const QString& name) {
            return s.item(name)->property("color").value<QColor>().rgba();
        };
        // With 24 typed, bars 0 and 1 are filled, bar 2 marks the cell that is next and bar 3 lies
        // beyond it, so one entry shows all three colours.
        QCOMPARE(color(QStringLiteral("DialogSettingsPin_bar_0")), filled);
        QCOMPARE(color(QStringLiteral("DialogSettingsPin_bar_1")), filled);
        QCOMPARE(color(QStringLiteral("DialogSettingsPin_bar_2")), next);
        QCOMPARE(color(QStringLiteral("DialogSettingsPin_bar_3")), beyond);
        QCOMPARE(color(QStringLiteral("DialogSettingsPin_digit_0")), digit);
        QCOMPARE(s.text(QStringLiteral("DialogSettingsPin_digit_1")), DialogSettingsPinState::dot);
        s.screenshot(QStringLiteral("dialog_settings_pin_") + tag);
        // Sending only two of the four digits counts as a wrong PIN, which brings up the error.
        s.tap(QStringLiteral("DialogSettingsPin_button"));
        QCOMPARE(color(QStringLiteral("DialogSettingsPin_error")), error);
        QCOMPARE(s.text(QStringLiteral("DialogSettingsPin_error")), QStringLiteral("Неверный код"));
        // As drawn: the next bar under the third cell.
        QQuickItem* bar = s.item(QStringLiteral("DialogSettingsPin_bar_2"));
        s.pump(300);
        // Measured after the pump, when the dialog has stopped moving. The point is the middle of
        // the bar's upper edge.
        const QPointF top = bar->mapToScene(QPointF(bar->width() / 2, 0));
        const auto drawn = [&] {
            // A one-pixel bar lands on the row its scene position rounds to.
            const QImage image = s.window->grabWindow();
            // Looks at the row of the rounded-down position and at the ones above and below it,
            // and asks for the exact colour. A property check alone would not notice a bar that is
            // covered or never painted.
            for (int dy = -1; dy <= 1; ++dy) {
                if (image.pixel(int(top.x()), int(std::floor(top.y())) + dy) == next) return true;
            }
            return false;
        };
        QTRY_VERIFY(drawn());
        s.screenshot(QStringLiteral("dialog_settings_pin_error_") + tag);
        // Starts at 1 because the tap above was already the first wrong entry. Here 24 stays in
        // the cells and is sent four more times, five in all, which starts the lock.
        for (int i = 1; i < SettingsPinGuard::maxWrongInRow; ++i)
            s.tap(QStringLiteral("DialogSettingsPin_button"));
        QVERIFY(s.pinState()->property("locked").toBool());
        s.screenshot(QStringLiteral("dialog_settings_pin_locked_") + tag);

        // The status and the unpair question over a pairing with a restaurant.
        sl<ToolsNavigator>()->clearBackStack();
        QTRY_VERIFY(s.dialogs().isEmpty());
        RootPayload root;
        root.payload.terminalInfo.terminal.id = kPosTerminal;
        root.payload.terminalInfo.restaurant.name = kRestaurant;
        // Puts a pairing straight into the service without any request; the status dialog needs
        // only the terminal number and the restaurant from it.
        sl<ServicePayloads>()->setData(root);
        runDetached(openStatus());
        QTRY_VERIFY(s.shown(QStringLiteral("DialogStatus")));
        s.screenshot(QStringLiteral("dialog_status_") + tag);
        s.tap(QStringLiteral("WidgetAlert_button"));
        QVERIFY2(s.waitFor([&] { return s.dialogs() == QStringList{QStringLiteral("alert")}; }),
                 qPrintable(s.dialogs().join(u',')));
        s.screenshot(QStringLiteral("dialog_disconnect_confirmation_") + tag);
        GS_VERIFY_NO_QML_WARNINGS(s.warnings);
    }

    // One lock for both doors, and it survives a restart of the display.
    void fiveWrongPinsLockBothDoorsAcrossARestart() {
        Screen s;
        s.linkUp();
        s.knockAtTheDebugDoor();
        for (int i = 0; i < SettingsPinGuard::maxWrongInRow; ++i) {
            s.type(QStringLiteral("0000"));
            s.tap(QStringLiteral("DialogSettingsPin_button"));
            if (i + 1 < SettingsPinGuard::maxWrongInRow) {
                for (int k = 0; k < 4; ++k) QTest::keyClick(s.window, Qt::Key_Backspace);
            }
        }
        QVERIFY(sl<SettingsPinGuard>()->isLocked());
        QCOMPARE(s.text(QStringLiteral("DialogSettingsPin_error")),
                 QStringLiteral("Неверный код 0:30"));

        // The settings entry meets the same lock: even the right PIN does not open it.
        sl<ToolsNavigator>()->clearBackStack();
        QTRY_VERIFY(s.dialogs().isEmpty());
        s.openSettings();
        QTRY_VERIFY(s.shown(QStringLiteral("DialogSettingsPin")));
        QVERIFY(s.pinState()->property("locked").toBool());
        // Polled by Qt Test and not through focusedOn(), so that this wait doesn't run the
        // scheduler: after the restart the remaining time is compared to the millisecond.
        QTRY_VERIFY(s.window->activeFocusItem() &&
                    s.window->activeFocusItem()->objectName() == QStringLiteral("code_input"));
        s.type(QStringLiteral("4321"));
        QCOMPARE(s.digits(), Screen::dots(0));
        // Return sends the PIN just as the button does, and during the lock it must leave the
        // dialog open.
        QTest::keyClick(s.window, Qt::Key_Return);
        QCOMPARE(s.dialogs(), QStringList{ConnectDialogs::nameSettingsPin});

        // A restart ten seconds into the lock: twenty seconds are left.
        s.services.scheduler().advance(Millis(10000));
        s.restartAndShow();
        // Fetched only now, so that the questions go to the guard of the restarted display and not
        // to the one from before.
        auto guard = sl<SettingsPinGuard>();
        QVERIFY(guard->isLocked());
        // 30 seconds less the 10 that had passed. A lock that started afresh would show 30000, a
        // forgotten one would not be locked at all.
        QCOMPARE(guard->lockRemaining(), Millis(20000));
        s.openSettings();
        QTRY_VERIFY(s.shown(QStringLiteral("DialogSettingsPin")));
        QVERIFY(s.pinState()->property("locked").toBool());
        QCOMPARE(s.text(QStringLiteral("DialogSettingsPin_error")),
                 QStringLiteral("Неверный код 0:20"));
        QVERIFY(s.services.logContains(
            QStringLiteral("Блокировка ввода PIN настроек восстановлена секунд[20]")));

        // The restored remainder has to run out by itself, without another wrong entry or restart,
        // and then the right PIN is accepted.
        s.services.scheduler().advance(Millis(20000));
        QVERIFY(!guard->isLocked());
        QTRY_VERIFY(s.window->activeFocusItem() &&
                    s.window->activeFocusItem()->objectName() == QStringLiteral("code_input"));
        s.type(QStringLiteral("4321"));
        QTest::keyClick(s.window, Qt::Key_Return);
        QVERIFY2(s.waitFor([&] { return s.dialogs() == QStringList{ConnectDialogs::nameStatus}; }),
                 qPrintable(s.dialogs().join(u',')));
        GS_VERIFY_NO_QML_WARNINGS(s.warnings);
    }
};

// Supplies main() with the application object that Qt Quick needs and runs the private slots. The
// moc file is included after it because the Q_OBJECT class is declared in a source file and not in
// a header.
QTEST_MAIN(TestServiceDialogs)
#include "test_service_dialogs.moc"
