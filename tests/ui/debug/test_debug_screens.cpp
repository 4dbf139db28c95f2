// The log viewer and the data inspector, opened over the home screen by their route names and
// rendered offscreen against a private back end.
#include <QFile>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

#include "app/libs/orvane_core/services/service_orvane_build_config.h"
#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/services/base_cache_manager.h"
#include "app/services/service_terminals.h"
#include "app_window.h"
#include "qml_test_support.h"
#include "stub_app.h"
#include "support/libs/logger/logger.h"
#include "test_support.h"
#include "views/debug/screen_debug_data_model.h"
#include "views/debug/screen_logs_model.h"
#include "views/shell/shell.h"

// Drives the log viewer and the data inspector by taps and search text, then checks the models,
// the properties of the QML items and the pixels of the grabbed window. A test row builds a
// DebugDisplay for its preset, shows it until the terminal is connected, prepares its data (log
// lines or a payload) and only then pushes the route, so the data is waiting when the screen
// opens. Known secrets are then looked for in the drawn texts and in the file the screen writes.
// Both tests end back on the home screen with a check for QML warnings.
Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
// Values the tests search for as plain substrings, so they must not occur in ordinary screen text.
// The PIN comes to the display from the stub; the token and the password are put into the
// inspector's payload by hand.
const QString kPin = QStringLiteral("582046");
const QString kToken = QStringLiteral("tok-ABCDEF-123456");
const QString kPassword = QStringLiteral("pw-secret-98765");

// Compared exactly with item properties and with grabbed pixels, so they have to equal what the
// QML uses: yellow for a warning, red for an error or a search match, green for the chip that is
// on, blue for a request's text.
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kYellow(0xFF, 0xEB, 0x3B);
const QColor kGreen(0x4C, 0xAF, 0x50);
const QColor kBlue(0x21, 0x96, 0xF3);

// Walks the visual tree depth first, the root included, so a parent comes before its children.
// Hidden items are returned too, which is why callers test isVisible() themselves. A null root
// gives an empty list.
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    if (!root) return found;
    if (root->objectName() == name) found << root;
    for (auto* child : root->childItems()) found << itemsNamed(child, name);
    return found;
}

// Every text drawn below `root`, as the items hold it.
QStringList drawnTexts(QQuickItem* root) {
    QStringList out;
    // In Qt Quick isVisible() is false below a hidden parent as well, so a hidden branch is
    // skipped whole.
    if (!root || !root->isVisible()) return out;
    const QVariant text = root->property("text");
    // Only a QString property counts as text. Rich text comes back with its markup, so a word
    // split by a highlight is not found in one piece.
    if (text.isValid() && text.metaType() == QMetaType::fromType<QString>()) out << text.toString();
    for (auto* child : root->childItems()) out << drawnTexts(child);
    return out;
}

// Pixels of exactly that colour inside the item's drawn area (with a tolerance for blends).
int pixelsOf(QQuickWindow* window, QQuickItem* item, const QColor& colour, int tolerance = 0) {
    // Renders a new frame on each call, so the count reflects the current state but costs a full
    // grab.
    const QImage image = window->grabWindow();
    // Scene coordinates serve directly as image pixels, which holds at a device pixel ratio of 1.
    // Clipping to the image keeps pixelColor() in range when the item reaches past the window.
    const QRect r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                        .toAlignedRect()
                        .intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The tolerance applies to each channel separately. At 0 only fully covered pixels
            // count; the blended edges of letters drop out, so callers ask for a modest minimum
            // and not for an exact number.
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    }
    return n;
}

// Source-over blend onto an opaque colour, black by default. over(kRed, 0.3) scales (244, 67, 54)
// to about (73, 20, 16), the colour a 30 percent red background shows on a black page.
QColor over(const QColor& c, double alpha, const QColor& under = Qt::black) {
    return QColor::fromRgbF(float(c.redF() * alpha + under.redF() * (1 - alpha)),
                            float(c.greenF() * alpha + under.greenF() * (1 - alpha)),
                            float(c.blueF() * alpha + under.blueF() * (1 - alpha)));
}

// The display against a private stub, the real QML on top, the home screen first.
struct DebugDisplay : StubApp {
    // Declared before `warnings`, which is a reference into it. As members of a derived class both
    // come up after StubApp and go down before it.
    AppWindow view;
    QmlWarnings& warnings = view.warnings;
    // Null until show() has loaded the root; the lookups and taps below depend on it.
    QQuickWindow* window = nullptr;
    QString preset;

    // The base is built first with the PIN in the stub's settings, so the service lookups in the
    // body come after it. The preset and an empty build configuration are set before show() loads
    // any QML.
    explicit DebugDisplay(const QString& presetName)
        : StubApp({{QStringLiteral("GS_STUB_SETTINGS_PIN"), kPin}}), preset(presetName) {
        sl<ServiceOrvaneBuildConfig>()->setBuildConfig(
            BuildConfig::fromJson(ordered_json::parse("{}")));
        sl<ServiceOrvaneDesign>()->setDesignConfigType(preset);
        pair();
    }
    // Returns void because QVERIFY leaves with a plain `return`. That ends this helper only, not
    // the test that called it.
    void show() {
        QVERIFY(view.showRoot());
        window = view.window;
        // The link sequence runs: token, connect (the PIN arrives), subscribe.
        QElapsedTimer t;
        // Pumps the event loop in 50 ms slices for up to 15 seconds. The check after the loop
        // tells a finished connect from a timeout.
        t.start();
        while (!sl<ServiceTerminals>()->connectData() && t.elapsed() < 15000) pump(50);
        QVERIFY(sl<ServiceTerminals>()->connectData());
        // Time for what follows the connect, the subscription among it, before a screen is pushed
        // on top.
        pump(300);
    }

    void pump(int ms) { view.pump(ms); }

    // What the debug screen's buttons do.
    void pushCupertino(const QString& route) {
        // Runs the push from QML through a throwaway object, so the call goes through the Shell
        // singleton as it does in a screen. Component.onCompleted has run by the time create()
        // returns, so the object may be destroyed at the end of the function. The route is pasted
        // into the source unescaped and has to be a plain name.
        QQmlComponent c(App::engine());
        c.setData(
            "import QtQuick\nimport GuestScreen as GS\nQtObject { Component.onCompleted: "
            "GS.Shell.pushCupertino(\"" +
                route.toUtf8() + "\") }",
            QUrl(QStringLiteral("qrc:/tests/Push.qml")));
        std::unique_ptr<QObject> pusher(c.create());
        QVERIFY2(pusher, qPrintable(c.errorString()));
    }

    QQuickItem* item(const QString& name) const { return findNamed(window, name); }
    void tap(QQuickItem* target, QPointF at = {}) {
        QVERIFY(target);
        // A null point, which is also what (0, 0) is, means the centre of the item. Other points
        // are in the item's own coordinates.
        const QPointF local = at.isNull() ? QPointF(target->width() / 2, target->height() / 2) : at;
        QTest::mouseClick(window, Qt::LeftButton, {}, target->mapToScene(local).toPoint());
        pump(50);
    }
    void screenshot(const QString& name) { saveScreenshot(window, name + u'-' + preset); }
};

// Four lines for the filters to tell apart: a warning, an error with a reason, a plain info line
// and one HTTP request. Only the last has "request" and "GET" in its message, and later checks
// find the others by their Russian words.
void logSamples() {
    logW(QStringLiteral("Rabbit соединение медленное"));
    logE(QStringLiteral("Rabbit сбой связи"), QStringLiteral("причина"));
    logI(QStringLiteral("ToolsStorage set key[x]"));
    sl<Logger>()->info(
        QStringLiteral("Request"),
        QStringLiteral("=> [GET http://127.0.0.1:9/api/v1/payload/77] headers[{Accept: "
                       "application/json, Authorization: ***}] data[null]"));
}

// The first visible entry whose raw line contains the part, case included, or null. It sees only
// entries that exist as items at that moment, so callers either retry or expect null.
QQuickItem* entryWith(QQuickItem* screen, const QString& rawPart) {
    for (auto* e : itemsNamed(screen, QStringLiteral("LogViewEntry"))) {
        if (e->isVisible() && e->property("rawText").toString().contains(rawPart)) return e;
    }
    return nullptr;
}
}  // namespace

class TestDebugScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One row per design preset; dataInspector_data() uses the same rows.
    void logViewer_data() {
        QTest::addColumn<QString>("preset");
        QTest::newRow("basic") << "basic";
        QTest::newRow("classic") << "classic";
        QTest::newRow("modern") << "modern";
    }
    void logViewer() {
        QFETCH(QString, preset);
        DebugDisplay d(preset);
        d.show();
        // Logged before the route is pushed, so the lines are already there when the model first
        // loads.
        logSamples();
        d.pushCupertino(QStringLiteral("ScreenLogs"));
        QTRY_VERIFY(d.item(QStringLiteral("ScreenLogs")));
        QCOMPARE(Shell::instance()->routeNames().last(), QStringLiteral("ScreenLogs"));
        auto* screen = d.item(QStringLiteral("ScreenLogs"));
        auto* model = findNamed<ScreenLogsModel>(screen, QStringLiteral("ScreenLogs_model"));
        QVERIFY(model);
        // Both conditions are needed: `loaded` for the first fill and `busy` for a refilter still
        // running. Counting rows earlier would catch a half-built list.
        QTRY_VERIFY(model->loaded() && !model->busy());
        QTRY_COMPARE(screen->x(), 0.0);  // the slide is over
        d.pump(100);
        // The page under it is not drawn while covered.
        QTRY_VERIFY(!d.item(QStringLiteral("ScreenHome"))->isVisible());

        // "Request" is on at start: green, and only request lines show.
        auto* requestChip = d.item(QStringLiteral("LogViewChip_Request"));
        QVERIFY(requestChip);
        QCOMPARE(requestChip->property("color").value<QColor>(), kGreen);
        const auto entries = itemsNamed(screen, QStringLiteral("LogViewEntry"));
        // Without this the loop below would pass on an empty list.
        QVERIFY(!entries.isEmpty());
        for (auto* e : entries) {
            if (e->isVisible())
                QVERIFY(
                    e->property("rawText").toString().contains(u"request", Qt::CaseInsensitive));
        }
        d.screenshot(QStringLiteral("debug-logs"));

        // Flip the chip: everything shows, the chip turns clear.
        const int requestRows = model->rowCount();
        d.tap(requestChip);
        QTRY_VERIFY(!model->busy());
        d.pump(50);
        requestChip = d.item(QStringLiteral("LogViewChip_Request"));  // chips are rebuilt
        QCOMPARE(requestChip->property("color").value<QColor>().alpha(), 0);
        QVERIFY(model->rowCount() > requestRows);
        d.pump(100);

        // Level colours as drawn: the time in the level's colour.
        QQuickItem* warning = nullptr;
        QQuickItem* error = nullptr;
        // The assignments sit inside the retried condition, so both pointers are looked up again
        // on every attempt until the entries exist.
        QTRY_VERIFY((warning = entryWith(screen, QStringLiteral("медленное"))) &&
                    (error = entryWith(screen, QStringLiteral("сбой связи"))));
        auto* warningTime = findNamed(warning, QStringLiteral("LogViewEntry_time"));
        auto* errorTime = findNamed(error, QStringLiteral("LogViewEntry_time"));
        QCOMPARE(warningTime->property("color").value<QColor>(), kYellow);
        QCOMPARE(errorTime->property("color").value<QColor>(), kRed);
        // The property says which colour was asked for; the pixels show that it reached the
        // screen.
        QVERIFY(pixelsOf(d.window, warningTime, kYellow) > 10);
        QVERIFY(pixelsOf(d.window, errorTime, kRed) > 10);
        // Guards against a highlight or the error colour spilling into the warning's time.
        QCOMPARE(pixelsOf(d.window, warningTime, kRed), 0);

        // Search: only matching lines, the match drawn on red.
        auto* search = d.item(QStringLiteral("ScreenLogs_search"));
        // Set on the field directly, not typed. The comparison two lines down shows that the text
        // got through to the model.
        search->setProperty("text", QStringLiteral("get"));
        QTRY_VERIFY(!model->busy());
        QCOMPARE(model->searchText(), QStringLiteral("get"));
        d.pump(100);
        QVERIFY(model->rowCount() >= 1);
        int shown = 0;
        for (auto* e : itemsNamed(screen, QStringLiteral("LogViewEntry"))) {
            if (!e->isVisible()) continue;
            ++shown;
            QVERIFY(e->property("rawText").toString().contains(u"get", Qt::CaseInsensitive));
        }
        // The loop skips hidden entries, so this makes sure that it checked at least one.
        QVERIFY(shown >= 1);
        QVERIFY(!entryWith(screen, QStringLiteral("медленное")));
        QQuickItem* request = nullptr;
        QTRY_VERIFY((request = entryWith(screen, QStringLiteral("payload/77"))));
        auto* body = findNamed(request, QStringLiteral("LogViewEntry_body"));
        // The match stands between tags of its own and keeps its capitals, though the search was
        // for "get": matching ignores case, and the drawn text is the original.
        QVERIFY(body->property("text").toString().contains(QStringLiteral(">GET<")));
        QCOMPARE(body->property("color").value<QColor>(), kBlue);
        // Exact red can only be the highlight here, since the body text itself is blue; the next
        // line shows that the text outside the match kept its colour.
        QVERIFY(pixelsOf(d.window, body, kRed) > 20);
        QVERIFY(pixelsOf(d.window, body, kBlue) > 10);
        d.screenshot(QStringLiteral("debug-logs-search"));

        // Open the request: the data view with its headers (two keys) and body.
        d.tap(body, QPointF(10, 5));
        QTRY_VERIFY(findNamed(request, QStringLiteral("LogViewEntry_data")));
        auto* data = findNamed(request, QStringLiteral("LogViewEntry_data"));
        // Waits for the view to open up before its texts are read; the item exists sooner than its
        // full height.
        QTRY_VERIFY(data->height() > 40);
        const QStringList inData = drawnTexts(data);
        QVERIFY2(inData.join(u'|').contains(QStringLiteral("Headers")),
                 qPrintable(inData.join(u'|')));
        QVERIFY(inData.join(u'|').contains(QStringLiteral("Accept")));
        QVERIFY(inData.join(u'|').contains(QStringLiteral("Body")));
        QVERIFY(findNamed(request, QStringLiteral("LogViewEntry_copy"))->isVisible());
        QVERIFY(findNamed(request, QStringLiteral("LogViewEntry_share"))->isVisible());
        d.screenshot(QStringLiteral("debug-logs-request"));

        // Save: every line into a file, and a notice; no credential anywhere.
        d.tap(d.item(QStringLiteral("ScreenLogs_save")));
        QTRY_VERIFY(!model->savedPath().isEmpty());
        QTRY_COMPARE(Shell::instance()->toastText(), QStringLiteral("Saved"));
        QFile saved(model->savedPath());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QString savedText = QString::fromUtf8(saved.readAll());
        QVERIFY(savedText.contains(QStringLiteral("payload/77")));
        // The stub's password and the PIN, looked for in the file and on the screen alike.
        for (const QString& secret : {d.stub.password, kPin}) {
            QVERIFY(!savedText.contains(secret));
            QVERIFY(!drawnTexts(screen).join(u'\n').contains(secret));
        }
        // QFile::remove() closes the file first, so it can be deleted while still open here.
        saved.remove();

        d.tap(d.item(QStringLiteral("ScreenLogs_back")));
        // The route leaves the list before the item does. The list is therefore checked first and
        // the item's disappearance is awaited below.
        QTRY_COMPARE(Shell::instance()->routeNames().last(), QStringLiteral("ScreenHome"));
        // Back: the home screen shows again and the log viewer is gone once it has slid out.
        QVERIFY(d.item(QStringLiteral("ScreenHome"))->isVisible());
        QTRY_VERIFY(!d.item(QStringLiteral("ScreenLogs")));
        GS_VERIFY_NO_QML_WARNINGS(d.warnings);
    }

    void dataInspector_data() { logViewer_data(); }
    void dataInspector() {
        QFETCH(QString, preset);
        DebugDisplay d(preset);
        d.show();
        // Makes sure the PIN really arrived from the back end. Otherwise its absence from the
        // screen would prove nothing.
        QCOMPARE(sl<ServiceTerminals>()->connectData()->config.data->settingsPin.value_or(""),
                 kPin);

        // The display's data, and credentials a screen might hand over.
        DebugPayload payload = ScreenDebugDataModel::displayPayload();
        // Added last, so "auth" is the last name in the order checked below. Nested inside
        // "session" are two secrets and one harmless value, which gives the search a match inside
        // a closed list.
        payload.put(QStringLiteral("auth"), ordered_json{{"session",
                                                          {{"access_token", kToken.toStdString()},
                                                           {"password", kPassword.toStdString()},
                                                           {"user", "guest-screen-app"}}}});
        // Handed over before the push, and as a shared copy, so later changes to the local payload
        // would not reach the screen.
        ScreenDebugDataModel::setNextPayload(std::make_shared<const DebugPayload>(payload));
        d.pushCupertino(QStringLiteral("ScreenDebugData"));
        QTRY_VERIFY(d.item(QStringLiteral("ScreenDebugData")));
        auto* screen = d.item(QStringLiteral("ScreenDebugData"));
        QTRY_COMPARE(screen->x(), 0.0);
        d.pump(100);
        QCOMPARE(d.item(QStringLiteral("ScreenDebugData_title"))->property("text").toString(),
                 QStringLiteral("ScreenHome"));
        QCOMPARE(d.item(QStringLiteral("ScreenDebugData_title"))->property("color").value<QColor>(),
                 QColor(Qt::white));
        QStringList names;
        for (auto* n : itemsNamed(screen, QStringLiteral("WidgetDebugData_itemName")))
            if (n->isVisible()) names << n->property("text").toString();
        // Compares the order as well as the names.
        QCOMPARE(names,
                 (QStringList{"terminalId", "config", "context", "startPayloadData", "auth"}));
        const QString drawn = drawnTexts(screen).join(u'\n');
        // The mask is the same whatever the PIN: its length is not drawn either.
        static const QRegularExpression pinMask(QStringLiteral("settings_pin: \\*\\*\\*(?!\\*)"));
        QVERIFY2(drawn.contains(pinMask), qPrintable(drawn));
        d.screenshot(QStringLiteral("debug-data"));

        // Search: "pin" marks the config item and is drawn on red in the value.
        auto* search = d.item(QStringLiteral("ScreenDebugData_search"));
        search->setProperty("text", QStringLiteral("PIN"));
        d.pump(100);
        QQuickItem* configBox = nullptr;
        QQuickItem* pinValue = nullptr;
        // Finds the box by the name inside it, as the boxes all share one object name.
        for (auto* box : itemsNamed(screen, QStringLiteral("WidgetDebugData_itemBox"))) {
            if (findNamed(box, QStringLiteral("WidgetDebugData_itemName"))->property("text") ==
                QStringLiteral("config"))
                configBox = box;
        }
        for (auto* v : itemsNamed(screen, QStringLiteral("WidgetDebugData_value"))) {
            // The search splits "settings_pin" at the match, so only the part before it is still
            // in one piece.
            if (v->isVisible() && v->property("text").toString().contains(u"settings_"))
                pinValue = v;
        }
        QVERIFY(configBox && pinValue);
        QCOMPARE(configBox->property("color").value<QColor>(),
                 QColor::fromRgbF(kRed.redF(), kRed.greenF(), kRed.blueF(), 0.3f));
        // The translucent box is compared with its blend over black, with 3 levels of slack for
        // rounding. The match in the value is solid red and compared exactly.
        QVERIFY(pixelsOf(d.window, configBox, over(kRed, 0.3), 3) > 20);
        QVERIFY(pixelsOf(d.window, pinValue, kRed) > 20);

        // A match only inside a closed list marks the list, which stays closed until tapped.
        search->setProperty("text", QStringLiteral("token"));
        d.pump(100);
        QQuickItem* session = nullptr;
        for (auto* l : itemsNamed(screen, QStringLiteral("WidgetDebugData_listName"))) {
            // Matched by its beginning, so the list's label may go on after the name.
            if (l->isVisible() && l->property("text").toString().startsWith(u"session"))
                session = l;
        }
        // The list has to be found closed: the next check relies on "access_" not being drawn
        // until the tap.
        QVERIFY(session);
        // Drawn with the match marked: the name stands split around it.
        QVERIFY(!drawnTexts(screen).join(u'\n').contains(QStringLiteral("access_")));
        QVERIFY(pixelsOf(d.window, session, over(kRed, 0.3), 3) > 20);
        d.tap(session, QPointF(10, session->height() / 2));
        QTRY_VERIFY(drawnTexts(screen).join(u'\n').contains(QStringLiteral("access_")));
        d.screenshot(QStringLiteral("debug-data-search"));

        // Nothing secret drawn, nothing secret shared.
        const QString all = drawnTexts(screen).join(u'\n');
        for (const QString& secret : {kPin, kToken, kPassword, d.stub.password})
            QVERIFY2(!all.contains(secret), qPrintable(secret));
        search->setProperty("text", QString());
        d.pump(50);
        // Removes a file left by an earlier row; otherwise exists() could succeed before the
        // button has done anything.
        QFile::remove(ScreenDebugDataModel::shareFilePath());
        d.tap(d.item(QStringLiteral("ScreenDebugData_share")));
        QFile shared(ScreenDebugDataModel::shareFilePath());
        QTRY_VERIFY(shared.exists());
        QVERIFY(shared.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(shared.readAll());
        QVERIFY2(text.contains(pinMask), qPrintable(text));
        // Shared off the display: the owner alone may read it.
        QVERIFY(!(shared.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
        QVERIFY(text.contains(QStringLiteral("access_token: ***")));
        // The file still has to be useful: what is not secret, such as the terminal's id, stays
        // readable.
        QVERIFY(text.contains(sl<ServiceTerminals>()->terminalId()));
        for (const QString& secret : {kPin, kToken, kPassword, d.stub.password})
            QVERIFY2(!text.contains(secret), qPrintable(secret));
        QTRY_COMPARE(Shell::instance()->toastText(), QStringLiteral("Saved"));

        d.tap(d.item(QStringLiteral("ScreenDebugData_back")));
        QTRY_COMPARE(Shell::instance()->routeNames().last(), QStringLiteral("ScreenHome"));
        GS_VERIFY_NO_QML_WARNINGS(d.warnings);
    }
};

// Supplies main(). The class is declared in a source file, so the moc output has to be included
// after it for the Q_OBJECT parts to link.
QTEST_MAIN(TestDebugScreens)
#include "test_debug_screens.moc"
