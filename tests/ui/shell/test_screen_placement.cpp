// The display on the guest-facing monitor of a two-monitor till: the offscreen platform with
// two screens, one of them unplugged and plugged back while the window is up.
#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTemporaryFile>
#include <QWindow>
#include <QtTest>

#include "support/tools/screen_placement.h"
#include "test_support.h"

namespace {
// The two rectangles meet at x = 1280 without gap or overlap, so a window's geometry in these
// shared desktop coordinates tells which monitor it fills: one that covers the guest's starts at x
// 1280, not 0.
const QRect cashierGeometry(0, 0, 1280, 800);
const QRect guestGeometry(1280, 0, 1024, 768);

// Logical and base DPI are equal and the pixel ratio is 1.0, so nothing is scaled and a
// full-screen window can be compared with the rectangle number for number.
QJsonObject screen(const char* name, QRect g) {
    return QJsonObject{{"name", QString::fromLatin1(name)},
                       {"x", g.x()},
                       {"y", g.y()},
                       {"width", g.width()},
                       {"height", g.height()},
                       {"logicalDpi", 96},
                       {"logicalBaseDpi", 96},
                       {"dpr", 1.0}};
}

// The cashier's monitor goes first because the offscreen platform makes the first screen primary,
// and init() relies on that. Frame margins are off so that no invented window frame shifts the
// geometries that the tests compare.
QJsonObject monitors(bool withGuest) {
    QJsonArray screens{screen("cashier", cashierGeometry)};
    if (withGuest) screens.append(screen("guest", guestGeometry));
    return QJsonObject{{"synchronousWindowSystemEvents", true},
                       {"windowFrameMargins", false},
                       {"screens", screens}};
}

// Plugs and unplugs monitors of the offscreen platform, as a till's cable would.
void setMonitors(bool withGuest) {
    // The function is looked up by name and comes back as an untyped pointer. The signature in the
    // cast has to match the platform plugin's, as the compiler cannot check it.
    QPlatformNativeInterface* platform = QGuiApplication::platformNativeInterface();
    using SetConfiguration = void (*)(const QJsonObject&, QPlatformNativeInterface*);
    auto set = reinterpret_cast<SetConfiguration>(
        platform->nativeResourceForIntegration("setConfiguration"));
    // A failed check leaves this helper before a null pointer is called, but it does not stop the
    // calling test.
    QVERIFY(set);
    set(monitors(withGuest), platform);
    // Lets work queued by the screen change run before the caller looks at the result.
    QCoreApplication::processEvents();
}

// Gives null when no such monitor is plugged in. Qt owns the screen and deletes it when it is
// unplugged, so the pointer must not be kept across setMonitors(false).
QScreen* screenNamed(const QString& name) {
    for (QScreen* s : QGuiApplication::screens()) {
        if (s->name() == name) return s;
    }
    return nullptr;
}
}  // namespace

class TestScreenPlacement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each data row, so a row that failed while the guest's monitor was
    // unplugged does not leave the next one with a single screen.
    void init() {
        setMonitors(true);
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(QGuiApplication::primaryScreen()->name(), QStringLiteral("cashier"));
    }

    void choosesTheGuestFacingMonitor_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("not set: the one that is not primary") << ""
                                                              << "guest";
        QTest::newRow("by name") << "cashier"
                                 << "cashier";
        QTest::newRow("by name, any case") << " GUEST "
                                           << "guest";
        QTest::newRow("by index") << "0"
                                  << "cashier";
        // Two screens have the indexes 0 and 1, so 7 matches neither and the choice falls back to
        // the one that is not primary, as with an empty setting.
        QTest::newRow("index out of range") << "7"
                                            << "guest";
        QTest::newRow("unknown name") << "HDMI-9"
                                      << "guest";
    }
    void choosesTheGuestFacingMonitor() {
        QFETCH(QString, setting);
        QFETCH(QString, chosen);
        QScreen* s = ScreenPlacement::choose(QGuiApplication::screens(),
                                             QGuiApplication::primaryScreen(), setting);
        QVERIFY(s);
        QCOMPARE(s->name(), chosen);
        // One monitor: that one, whatever the setting says.
        QScreen* cashier = screenNamed(QStringLiteral("cashier"));
        // Even the rows that ask for "GUEST" or index 7 get the cashier's monitor here, since a
        // lone screen wins over the setting.
        QCOMPARE(ScreenPlacement::choose({cashier}, cashier, setting), cashier);
        // Without screens there is nothing to choose, and the answer is null.
        QCOMPARE(ScreenPlacement::choose({}, nullptr, setting), nullptr);
    }

    void opensFullScreenOnTheConfiguredMonitor_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("monitor");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("default") << ""
                                 << "guest" << guestGeometry;
        QTest::newRow("by name") << "cashier"
                                 << "cashier" << cashierGeometry;
        // Index 1 is the second entry of the list that monitors() builds, hence the guest's.
        QTest::newRow("by index") << "1"
                                  << "guest" << guestGeometry;
    }
    void opensFullScreenOnTheConfiguredMonitor() {
        QFETCH(QString, setting);
        QFETCH(QString, monitor);
        QFETCH(QRect, geometry);
        // Created before the placement so that the log already listens when the first move is
        // reported.
        TestServices services;
        QWindow window;
        // Declared after the window it is given, so it is destroyed first and does not outlive it.
        ScreenPlacement placement(&window, setting, true);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.screen()->name(), monitor);
        QCOMPARE(window.geometry(), geometry);
        // The states are flags and others, such as active, may be set as well, so only the
        // full-screen bit is compared.
        QCOMPARE(window.windowStates() & Qt::WindowFullScreen, Qt::WindowFullScreen);
        // The text stops right after the name because the log puts more before the closing
        // bracket.
        QVERIFY(services.logContains(QStringLiteral("display on monitor [") + monitor));
    }

    void followsTheMonitorWhenItIsPluggedBack_data() {
        QTest::addColumn<QString>("setting");
        QTest::newRow("default") << "";
        QTest::newRow("by name") << "guest";
    }
    void followsTheMonitorWhenItIsPluggedBack() {
        QFETCH(QString, setting);
        TestServices services;
        QWindow window;
        ScreenPlacement placement(&window, setting, true);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.screen()->name(), QStringLiteral("guest"));

        setMonitors(false);
        QTRY_COMPARE(window.screen()->name(), QStringLiteral("cashier"));
        QTRY_COMPARE(window.geometry(), cashierGeometry);
        // The log writes a monitor as name, size and position: 1024x768 at +1280+0 is
        // guestGeometry.
        QVERIFY(services.logContains(QStringLiteral("monitor removed [guest (1024x768+1280+0)]")));
        // Only a setting that names a monitor can miss it; the empty one has no name to report.
        if (!setting.isEmpty())
            QVERIFY(
                services.logContains(QStringLiteral("display/screen [guest] is not connected")));

        setMonitors(true);
        // Compared by name, because a monitor plugged back is a new QScreen and an old pointer
        // would be worthless.
        QTRY_COMPARE(window.screen()->name(), QStringLiteral("guest"));
        QTRY_COMPARE(window.geometry(), guestGeometry);
        QCOMPARE(window.windowStates() & Qt::WindowFullScreen, Qt::WindowFullScreen);
        QVERIFY(services.logContains(QStringLiteral("monitor added [guest")));
        const QStringList moves =
            services.logLines().filter(QStringLiteral("display on monitor ["));
        // The exact count also shows that no move is made or logged twice for one change of
        // monitors.
        QCOMPARE(moves.size(), 3);  // guest, cashier while it waits, guest again
        QVERIFY(moves.last().contains(QStringLiteral("display on monitor [guest")));
    }
};

int main(int argc, char* argv[]) {
    // Two monitors from the start: the cashier's (primary) and the guest's.
    QTemporaryFile config;
    if (!config.open()) return 2;
    config.write(QJsonDocument(monitors(true)).toJson());
    // The platform plugin opens the file by its name, so the buffered JSON has to be on disk
    // before the application object is built.
    config.flush();
    // Qt reads this variable while QGuiApplication is being constructed; set any later, it would
    // have no effect. That order is why main is written out here instead of using QTEST_MAIN.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toUtf8());
    QGuiApplication app(argc, argv);
    TestScreenPlacement test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_screen_placement.moc"
