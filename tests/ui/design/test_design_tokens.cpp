// Design and scale tokens under the real QML: the home screen's panels in each preset and
// theme, live changes of preset, theme and window size, true line heights, unknown roles.
#include <QFontMetricsF>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>
#include <cmath>

#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/services/service_display_scale.h"
#include "app_window.h"
#include "branding_fixture.h"
#include "qml_test_support.h"
#include "views/design.h"
#include "views/scale.h"
#include "views/widgets/dialogs.h"

// A statically linked QML plugin is dropped by the linker unless something refers to it. This
// macro makes that reference, so the "import GuestScreen as GS" in the probes below can resolve.
Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
// A window of live components as the shell builds them: scaled by the root window, with the
// dialog layer over them (alerts open there).
struct Shell {
    AppWindow view;
    // Stays null when view.show() fails, so a test checks it before the first item() or pixel()
    // call. The window belongs to view.
    QQuickWindow* window = nullptr;

    // The panel's width is bound to the horizontal factor, so it shows whether a resize reached
    // the QML. At 1024 x 768 that factor is 1 and the panel is 540 wide.
    Shell() {
        if (view.show("  Component.onCompleted: GS.Scale.attach(root)\n"
                      "  Rectangle { objectName: \"panel\"; width: 540 * GS.Scale.fw; "
                      "height: parent.height;"
                      "    color: GS.Design.colors.basic_1 }\n"
                      "  GS.DialogLayer {}\n",
                      1024, 768, "white"))
            window = view.window;
    }
    // Searches again on each call, so an item that appears later, such as an alert's title, is
    // found once it exists.
    QQuickItem* item(const char* name) const {
        return findNamed(window, QString::fromLatin1(name));
    }
    // Needs the named item to be there already, since the lookup result is used without a check.
    QColor color(const char* name) const { return item(name)->property("color").value<QColor>(); }
    // What the guest sees at a point of the window.
    QRgb pixel(QPointF at) const { return window->grabWindow().pixel(at.toPoint()); }
};

// An empty theme becomes nullopt, which leaves the preset in its own theme: light for basic, dark
// for classic. Both values are set each time, so a test starts from a known pair.
void choose(const QString& preset, const QString& theme) {
    auto design = sl<ServiceOrvaneDesign>();
    design->setDesignConfigType(preset);
    design->setDesignConfigColor(theme.isEmpty() ? std::nullopt : std::optional<QString>(theme));
}

// Builds one item from a QML body. The result is null when the QML fails to compile or its root is
// not an item. With a null parent the caller owns the item, which is why the tests hold it in a
// unique_ptr.
QQuickItem* create(QQmlEngine& engine, const QByteArray& body, QObject* parent) {
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport GuestScreen as GS\n" + body,
                      QUrl(QStringLiteral("qrc:/design_tokens/Probe.qml")));
    auto* item = qobject_cast<QQuickItem*>(component.create());
    // This is the QObject parent, which settles ownership only; the item is not placed in any
    // visual scene.
    if (item) item->setParent(parent);
    return item;
}
}  // namespace

// Each slot installs its own branding services before it builds any QML. Locals are destroyed in
// reverse order, so windows and probes go before the services they read, and a warning recorder
// declared first outlives them all.
class TestDesignTokens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One window and one alert live through every step and the item pointers are taken once, so
    // each new value has to arrive through bindings, not by rebuilding the view.
    void presetThemeAndSizeFollowUnderLiveComponents() {
        QmlWarnings warnings;
        BrandingServices s;
        s.install("{}");
        choose(QStringLiteral("basic"), {});
        Shell shell;
        QVERIFY(shell.window && QTest::qWaitForWindowExposed(shell.window));
        AlertParams params;
        params.title = QStringLiteral("Оплата");
        params.message = QStringLiteral("Приложите карту");
        params.isError = true;
        // The pending result is kept so that it can be awaited after the alert is closed at the
        // end.
        auto shown = Dialogs::instance()->showAlert(params);
        QTRY_VERIFY(shell.item("WidgetAlert_title"));
        QQuickItem* title = shell.item("WidgetAlert_title");
        QQuickItem* message = shell.item("WidgetAlert_message");
        QQuickItem* button = shell.item("WidgetAlert_button");
        QQuickItem* left = shell.item("panel");
        const auto font = [](QQuickItem* i) { return i->property("font").value<QFont>(); };
        // The distance between lines in pixels, whether set in pixels or as a share of the font.
        const auto linePitch = [&](QQuickItem* i) {
            // Mode 0 is Text.ProportionalHeight, where lineHeight is a multiplier: 1.0 at 50 px
            // gives 50. In the fixed mode it is already in pixels and is returned as it is.
            const double h = i->property("lineHeight").toDouble();
            return i->property("lineHeightMode").toInt() == 0 ? h * font(i).pixelSize() : h;
        };

        // Basic, light, 1024 x 768.
        QCOMPARE(shell.color("panel").rgba(), 0xFFF8F8F8u);
        QCOMPARE(shell.color("WidgetGeneralDialog_panel").rgba(), 0xFFFEFEFEu);
        QCOMPARE(title->property("color").value<QColor>().rgba(), 0xFF101010u);
        QCOMPARE(font(title).pixelSize(), 40);
        QCOMPARE(linePitch(title), 35.0);
        QCOMPARE(button->height(), 50.0);
        QCOMPARE(left->width(), 540.0);

        // The preset: classic comes in its dark theme.
        sl<ServiceOrvaneDesign>()->setDesignConfigType(QStringLiteral("classic"));
        // Read straight after the setter with no waiting, so the change must be delivered
        // synchronously. The panel has the same colour in basic light and classic dark, so it is
        // the dialog's colours that prove the switch.
        QCOMPARE(shell.color("panel").rgba(), 0xFFF8F8F8u);
        QCOMPARE(shell.color("WidgetGeneralDialog_panel").rgba(), 0xFF080808u);
        QCOMPARE(title->property("color").value<QColor>().rgba(), 0xFFD8D8D8u);
        QCOMPARE(font(title).family(), QStringLiteral("Helsa Display"));
        QCOMPARE(font(title).pixelSize(), 50);
        QCOMPARE(linePitch(title), 50.0);
        QCOMPARE(message->property("color").value<QColor>().rgba(), 0xFFD8D8D8u);
        QCOMPARE(font(findNamed(button, QStringLiteral("WidgetAppButton_caption"))).pixelSize(),
                 14);

        // The theme: classic light.
        sl<ServiceOrvaneDesign>()->setDesignConfigColor(QStringLiteral("light"));
        // In classic the panel runs against the dialog: light beside a dark dialog before, dark
        // beside a light one now.
        QCOMPARE(shell.color("panel").rgba(), 0xFF080808u);
        QCOMPARE(shell.color("WidgetGeneralDialog_panel").rgba(), 0xFFF8F8F8u);
        QCOMPARE(title->property("color").value<QColor>().rgba(), 0xFF303030u);

        // The window: 1920 x 1080 scales lengths by 1.875 / 1.40625 and fonts by 1.40625.
        shell.window->resize(1920, 1080);
        // A resize reaches the scale through the event loop, unlike a preset change, so this
        // waits. The factors are 1920 / 1024 = 1.875 and 1080 / 768 = 1.40625, and fonts follow
        // the smaller.
        QTRY_COMPARE(Scale::instance()->factorF(), 1.40625);
        QCOMPARE(left->width(), 540 * 1.875);
        QCOMPARE(font(title).pixelSize(), 70);               // 50 x 1.40625, rounded
        // 50 x 1.40625 is 70.3125, while a proportional height on the rounded 70 px font gives 70,
        // hence the tolerance of one pixel.
        QVERIFY(qAbs(linePitch(title) - 50 * 1.40625) < 1);  // a font size in whole pixels
        QCOMPARE(button->height(), 50 * 1.40625);
        // Dialog lengths, even widths, follow the smaller factor: 300 becomes 421.875. Only the
        // panel checked above uses 1.875.
        QCOMPARE(message->width(), 300 * 1.40625);
        QCOMPARE(font(message).pixelSize(), 28);  // 20 x 1.40625
        // As drawn: the left panel still shows the classic light colour.
        QCOMPARE(shell.pixel(left->mapToScene(QPointF(5, left->height() - 5))), 0xFF080808u);
        saveScreenshot(shell.window, QStringLiteral("tokens_live_classic_light_1920"));

        // And back: modern in a square window.
        sl<ServiceOrvaneDesign>()->setDesignConfigType(QStringLiteral("modern"));
        // Withdraws the light theme chosen earlier, so that modern is checked in its own theme.
        sl<ServiceOrvaneDesign>()->setDesignConfigColor(std::nullopt);
        shell.window->resize(768, 768);
        // The width ratio alone would be 768 / 1024 = 0.75, but a square window is expected at
        // 1.0, so the panel returns to 540. The factor was 1.875 until now, so this wait cannot
        // pass early.
        QTRY_COMPARE(Scale::instance()->factorW(), 1.0);
        QCOMPARE(left->width(), 540.0);
        QCOMPARE(shell.color("panel").rgba(), 0xFFF0F0F0u);
        QCOMPARE(shell.color("WidgetGeneralDialog_panel").rgba(), 0xFF202020u);
        QCOMPARE(font(title).pixelSize(), 42);
        QCOMPARE(linePitch(title), 40.0);

        // Closing comes first because it is what completes the pending result. An alert closed
        // this way yields an invalid value.
        Dialogs::instance()->close();
        QVERIFY(!awaitTask(std::move(shown)).isValid());
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    // Legibility over the role table: a role that reads is kept; one that does not gives way to
    // the nearest role of the same preset that does, at the size's own threshold.
    void aRoleThatCannotBeReadGivesWayToTheNearestThatCan() {
        BrandingServices s;
        s.install("{}");
        choose(QStringLiteral("basic"), QStringLiteral("light"));
        const Design* d = Design::instance();
        const QColor white(Qt::white);
        const QColor dark(0x10, 0x10, 0x10);
        QCOMPARE(d->readableOn(dark, white), dark);
        const QColor grey(0x8A, 0x8A, 0x8A);  // 3.5:1 on white
        // The third argument selects a lower threshold: 3.5:1 would not meet the 4.5:1 used below,
        // yet here the grey must come back unchanged.
        QCOMPARE(d->readableOn(grey, white, true), grey);
        const QColor faint(0xF0, 0xF0, 0xF0);
        // This grey has a contrast of only about 1.1:1 on white, so it has to be replaced.
        const QColor mended = d->readableOn(faint, white);
        QVERIFY(Design::contrast(mended, white) >= 4.5);
        // A role of the preset, and none of its readable roles is nearer to the asked colour.
        const auto distance = [&](const QColor& c) {
            // Squared distance in RGB; the root is left out because only the order of distances
            // matters.
            return std::pow(c.redF() - faint.redF(), 2) + std::pow(c.greenF() - faint.greenF(), 2) +
                   std::pow(c.blueF() - faint.blueF(), 2);
        };
        bool isRole = false;
        for (const QString& key : d->colorRoles()) {
            const QColor role = d->roleColor(key);
            // Shows that the replacement was picked from the preset's table and not computed as a
            // new shade.
            if (role == mended) isRole = true;
            // Translucent roles are skipped, as their contrast depends on what lies beneath. The
            // small margin absorbs rounding when two roles are equally near.
            if (role.alpha() == 255 && Design::contrast(role, white) >= 4.5)
                QVERIFY2(distance(role) >= distance(mended) - 1e-9, qPrintable(key));
        }
        QVERIFY(isRole);
        // Black on white is (1 + 0.05) / (0 + 0.05) = 21. Comparing ten times the ratio as an
        // integer avoids floating-point noise.
        QCOMPARE(qRound(Design::contrast(Qt::black, Qt::white) * 10), 210);
    }

    // A resize changes width and height together, yet listeners must hear of it once, not once per
    // dimension.
    void oneResizeRescalesOnce() {
        QmlWarnings warnings;
        BrandingServices s;
        s.install("{}");
        Shell shell;
        QVERIFY(shell.window && QTest::qWaitForWindowExposed(shell.window));
        int rounds = 0;
        // Registered after the window is exposed, so notifications from start-up are not counted.
        // The lambda holds a reference to a local, so it is removed before the test ends.
        const int id = sl<ServiceDisplayScale>()->addListener([&] { ++rounds; });
        shell.window->resize(1920, 1080);
        QTRY_COMPARE(Scale::instance()->factorW(), 1.875);
        // Lets any late second notification arrive before the count is compared.
        QCoreApplication::processEvents();
        QCOMPARE(rounds, 1);
        sl<ServiceDisplayScale>()->removeListener(id);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    // QtTest runs the test below once per row. The column names and types must match its QFETCH
    // lines.
    void alertTitleLinesAreSizeTimesHeight_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("size");
        QTest::addColumn<double>("line");
        QTest::newRow("basic name 40 x 0.875") << "basic" << 40 << 35.0;
        QTest::newRow("classic name 50 x 1.0") << "classic" << 50 << 50.0;
        QTest::newRow("modern name 42 x 20/21") << "modern" << 42 << 40.0;
    }
    void alertTitleLinesAreSizeTimesHeight() {
        QFETCH(QString, preset);
        QFETCH(int, size);
        QFETCH(double, line);
        QmlWarnings warnings;
        BrandingServices s;
        s.install("{}");
        choose(preset, {});
        QQmlEngine& engine = *App::engine();
        // The alert title's style, drawn with one line and with three.
        std::unique_ptr<QQuickItem> probe(
            create(engine,
                   "Column {\n"
                   "  GS.StyledText { objectName: \"one\"; text: \"Оплата\"; textStyle: "
                   "GS.Widgets.alertTitleStyle }\n"
                   "  GS.StyledText { objectName: \"three\"; text: \"Оплата\\nкартой\\nзавершена\";"
                   "    textStyle: GS.Widgets.alertTitleStyle }\n"
                   "}\n",
                   nullptr));
        QVERIFY(probe);
        auto* one = findNamed(probe.get(), QStringLiteral("one"));
        auto* three = findNamed(probe.get(), QStringLiteral("three"));
        const QFont font = three->property("font").value<QFont>();
        QCOMPARE(font.pixelSize(), size);
        QCOMPARE(three->property("lineCount").toInt(), 3);
        // Fixed mode makes lineHeight a pixel distance, which the height comparison below depends
        // on.
        QCOMPARE(three->property("lineHeightMode").toInt(), 1);  // Text.FixedHeight
        // Each further line advances by exactly size x height, not by the font's own spacing.
        QCOMPARE((three->height() - one->height()) / 2, line);
        // Guards the check above: if the font's natural spacing happened to equal the expected
        // line, that check would pass even with the style's height ignored.
        QVERIFY(qAbs(QFontMetricsF(font).lineSpacing() - line) > 0.5);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    // A plain Text with the same font and text serves as the reference, so no font metric has to
    // be written into the test.
    void aStyleWithoutHeightKeepsTheFontsSpacing() {
        QmlWarnings warnings;
        BrandingServices s;
        s.install(generalConfig(QStringLiteral("{\"font_styles\": {\"medium\": "
                                               "{\"font_family\": \"Pragmatica\", \"size\": 20}}}"))
                      .c_str());
        QQmlEngine& engine = *App::engine();
        std::unique_ptr<QQuickItem> probe(create(engine,
                                                 "Column {\n"
                                                 "  GS.StyledText { objectName: \"styled\"; text: "
                                                 "\"А\\nБ\"; textStyle: GS.Design.styles.medium }\n"
                                                 "  Text { objectName: \"plain\"; text: \"А\\nБ\"; "
                                                 "font: GS.Design.styles.medium.font }\n"
                                                 "}\n",
                                                 nullptr));
        QVERIFY(probe);
        auto* styled = findNamed(probe.get(), QStringLiteral("styled"));
        auto* plain = findNamed(probe.get(), QStringLiteral("plain"));
        QCOMPARE(styled->property("lineHeightMode").toInt(), 0);  // Text.ProportionalHeight
        QCOMPARE(styled->property("lineHeight").toDouble(), 1.0);
        QCOMPARE(styled->height(), plain->height());
        QCOMPARE(styled->property("font").value<QFont>().pixelSize(), 20);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    // An unknown role does not stop the view from being created: the colour falls back to
    // transparent and a warning is raised, which the warning check used by the tests turns into a
    // failure.
    void anUnknownRoleIsLoggedOnceAndFailsTheView() {
        QmlWarnings warnings;
        BrandingServices s;
        s.install("{}");
        choose(QStringLiteral("basic"), {});
        QQmlEngine& engine = *App::engine();
        // Basic has no "tertiary" colour and no "title" style.
        const QByteArray body =
            "Rectangle {\n"
            "  color: GS.Design.colors.tertiary\n"
            "  GS.StyledText { text: \"x\"; textStyle: GS.Design.styles.title }\n"
            "}\n";
        std::unique_ptr<QQuickItem> first(create(engine, body, nullptr));
        QVERIFY(first);
        QCOMPARE(first->property("color").value<QColor>(), QColor(Qt::transparent));
        // Taking the warnings also clears them, so the two expected ones neither hide new ones
        // from the second view nor fail the final check.
        QStringList reported = warnings.take();
        QCOMPARE(reported.size(), 2);
        QVERIFY2(reported.filter(QStringLiteral("[tertiary]")).size() == 1,
                 qPrintable(reported.join(u'\n')));
        QVERIFY2(reported.filter(QStringLiteral("[title]")).size() == 1,
                 qPrintable(reported.join(u'\n')));
        // Once: the same roles read again, by another view, say nothing new.
        std::unique_ptr<QQuickItem> second(create(engine, body, nullptr));
        QVERIFY(second);
        QVERIFY(warnings.take().isEmpty());
        // Classic has both.
        sl<ServiceOrvaneDesign>()->setDesignConfigType(QStringLiteral("classic"));
        // The first view was built while the role was unknown. Its binding must still pick up the
        // colour once a preset supplies it, so a failed lookup is not final.
        QCOMPARE(first->property("color").value<QColor>().rgba(), 0xFFF4B500u);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }
};

// Defines main() with the application object and runs the slots. The .moc include below is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestDesignTokens)
#include "test_design_tokens.moc"
