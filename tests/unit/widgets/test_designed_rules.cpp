/*
 * Checks the colours, radii and preloader choice that DesignedRules gives for a branding config.
 * The config-driven tests install a JSON config through a local BrandingServices and then call
 * DesignedRules, whose functions take no config argument, so the install has to come first.
 * Expected colours are ARGB numbers compared with QColor::rgba(), so alpha is checked too. The
 * preloader test also builds a small asset tree on disk and points PackagedAssets at it.
 */
#include <QtTest>

#include "app/libs/orvane_core/tools/designed_rules.h"
#include "branding_fixture.h"
#include "support/utils/packaged_assets.h"

// QtTest finds the tests through the private slots and pairs each X_data with X by name, so a
// table and its test must be renamed together. The test body runs once per row.
class TestDesignedRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this after every test run and every data row, also when a QCOMPARE has returned
    // early. That keeps a root set by preloader() from reaching the next row, as its temporary
    // directory is deleted when the function returns.
    void cleanup() { PackagedAssets::setRoot({}); }

    // With no radius in the config, basic expects 4 and the other two presets expect 0. The last
    // three rows show that button_border_radius overrides both, and that the text "12" counts like
    // the number 12. Values must match the column type exactly, hence 4.0 and not 4 for the double
    // column.
    void primaryButton_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<uint>("fill");
        QTest::addColumn<uint>("caption");
        QTest::addColumn<double>("radius");
        QTest::newRow("basic") << "{}" << true << 0xFFFF1E1Eu << 0xFFF8F8F8u << 4.0;
        QTest::newRow("basic disabled") << "{}" << false << 0xFFF8F8F8u << 0xFFD8D8D8u << 4.0;
        QTest::newRow("classic") << R"({"preset": "classic"})" << true << 0xFFD1B155u << 0xFF080808u
                                 << 0.0;
        QTest::newRow("classic disabled")
            << R"({"preset": "classic"})" << false << 0xFF625225u << 0xFF080808u << 0.0;
        QTest::newRow("modern light")
            << R"({"preset": "modern"})" << true << 0xFFFFDC60u << 0xFF202020u << 0.0;
        // Dark modern reads the light-named role, which the dark variant makes 0xFF202020.
        QTest::newRow("modern dark disabled") << R"({"preset": "modern", "color_theme": "dark"})"
                                              << false << 0xFFA34522u << 0xFF202020u << 0.0;
        QTest::newRow("caption colour from the design")
            << R"({"preset": "classic", "button_primary_text_color": "#123456"})" << true
            << 0xFFD1B155u << 0xFF123456u << 0.0;
        QTest::newRow("radius 12 in basic")
            << R"({"button_border_radius": 12})" << true << 0xFFFF1E1Eu << 0xFFF8F8F8u << 12.0;
        QTest::newRow("radius 12 in classic")
            << R"({"preset": "classic", "button_border_radius": 12})" << true << 0xFFD1B155u
            << 0xFF080808u << 12.0;
        QTest::newRow("radius 12 in modern")
            << R"({"preset": "modern", "button_border_radius": "12"})" << true << 0xFFFFDC60u
            << 0xFF202020u << 12.0;
    }
    void primaryButton() {
        QFETCH(QString, config);
        QFETCH(bool, enabled);
        QFETCH(uint, fill);
        QFETCH(uint, caption);
        QFETCH(double, radius);
        BrandingServices s;
        s.install(generalConfig(config).c_str());
        QCOMPARE(DesignedRules::buttonFill(enabled).rgba(), fill);
        QCOMPARE(DesignedRules::buttonCaptionColor(enabled).rgba(), caption);
        QCOMPARE(DesignedRules::buttonRadius(), radius);
        // Only a disabled modern button is veiled, with its plain role at alpha 26 (white in
        // the dark theme).
        const bool veiled = !enabled && config.contains(QStringLiteral("modern"));
        // 0x1A is alpha 26. The table has one disabled modern row and it uses the dark theme, so
        // white is the only veil colour expected here; the other rows expect a fully transparent
        // layer.
        QCOMPARE(DesignedRules::buttonDisabledLayer(enabled).rgba(),
                 veiled ? 0x1AFFFFFFu : 0x00000000u);
    }

    // By relative luminance, red is about 0.21 and mid grey 0.22, while navy is about 0.016 and
    // 0xFF202020 about 0.014. The rows therefore pin the light/dark limit only to somewhere
    // between 0.016 and 0.21.
    void statusBarIcons_data() {
        QTest::addColumn<uint>("color");
        QTest::addColumn<bool>("light");
        QTest::newRow("white gives dark icons") << 0xFFFFFFFFu << true;
        QTest::newRow("0xFF202020 gives light icons") << 0xFF202020u << false;
        // Mid grey counts as light here although the usual 0.15 threshold calls it dark.
        QTest::newRow("mid grey") << 0xFF808080u << true;
        QTest::newRow("pure red") << 0xFFFF0000u << true;
        QTest::newRow("navy") << 0xFF000080u << false;
    }
    // No BrandingServices is set up here, because the colour is passed in and the expected answer
    // depends on nothing else.
    void statusBarIcons() {
        QFETCH(uint, color);
        QFETCH(bool, light);
        QCOMPARE(DesignedRules::isLightColor(QColor::fromRgba(color)), light);
    }

    // The progress colour equals the barrier colour in every row but the last, where
    // preloader_tone replaces it and leaves the barrier alone.
    void dialogAndProgressColours_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<uint>("barrier");
        QTest::addColumn<uint>("panel");
        QTest::addColumn<uint>("progress");
        QTest::addColumn<uint>("navigationBar");
        // The u suffix matters for values such as 0x66000000: without it the literal fits an int,
        // and QtTest rejects a row whose type differs from the uint column.
        QTest::newRow("basic") << "{}" << 0x66000000u << 0xFFFEFEFEu << 0x66000000u << 0xFF202020u;
        QTest::newRow("classic") << R"({"preset": "classic"})" << 0xCC303030u << 0xFF080808u
                                 << 0xCC303030u << 0xFF080808u;
        QTest::newRow("classic light") << R"({"preset": "classic", "color_theme": "light"})"
                                       << 0xCCD8D8D8u << 0xFFF8F8F8u << 0xCCD8D8D8u << 0xFFD8D8D8u;
        QTest::newRow("modern dark") << R"({"preset": "modern", "color_theme": "dark"})"
                                     << 0x66FFFFFFu << 0xFF202020u << 0x66FFFFFFu << 0xFFF0F0F0u;
        // The tone is written as #AARRGGBB, so "#80102030" is expected back as 0x80102030 with its
        // alpha of 0x80 intact.
        QTest::newRow("preloader tone wins")
            << R"({"preset": "classic", "preloader_tone": "#80102030"})" << 0xCC303030u
            << 0xFF080808u << 0x80102030u << 0xFF080808u;
    }
    void dialogAndProgressColours() {
        QFETCH(QString, config);
        QFETCH(uint, barrier);
        QFETCH(uint, panel);
        QFETCH(uint, progress);
        QFETCH(uint, navigationBar);
        BrandingServices s;
        s.install(generalConfig(config).c_str());
        QCOMPARE(DesignedRules::barrierColor().rgba(), barrier);
        QCOMPARE(DesignedRules::dialogPanelColor().rgba(), panel);
        QCOMPARE(DesignedRules::progressDialogColor().rgba(), progress);
        QCOMPARE(DesignedRules::navigationBarColor().rgba(), navigationBar);
    }

    // The kind is held as an int so that the enum needs no metatype registration. An empty path
    // means the row does not check the path.
    void preloader_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        using K = DesignedRules::PreloaderKind;
        QTest::newRow("none") << "" << int(K::dots) << "";
        // Only the last part of the address counts: the file is looked for as
        // assets/images/missing.png. The path is expected even though nothing is shown.
        QTest::newRow("png not packaged shows nothing")
            << "https://cdn.example/brand/missing.png" << int(K::nothing)
            << "assets/images/missing.png";
        // The upper-case extension still counts as a picture, and the expected path keeps the file
        // name's own case.
        QTest::newRow("packaged png")
            << "brand/spinner.PNG" << int(K::picture) << "assets/images/spinner.PNG";
        QTest::newRow("gif gives the dots") << "brand/spinner.gif" << int(K::dots) << "";
        QTest::newRow("packaged svg") << "loader.svg" << int(K::svg) << "assets/images/loader.svg";
        QTest::newRow("missing svg shows nothing")
            << "gone.svg" << int(K::nothing) << "assets/images/gone.svg";
    }
    // The files are written and the root set before ServiceAssets::init() runs, so that init sees
    // this tree and not the default root. The services are declared after the directory and so are
    // destroyed before it is deleted.
    void preloader() {
        QFETCH(QString, file);
        QFETCH(int, kind);
        QFETCH(QString, path);
        QTemporaryDir dir;
        writeTestFile(dir.path() + QStringLiteral("/assets/build_assets.json"), "{}");
        writeTestFile(dir.path() + QStringLiteral("/assets/FontManifest.json"), "[]");
        writeTestFile(dir.path() + QStringLiteral("/assets/images/spinner.PNG"), "png");
        writeTestFile(dir.path() + QStringLiteral("/assets/images/loader.svg"), "<svg/>");
        PackagedAssets::setRoot(dir.path());
        BrandingServices s;
        const QString config = file.isEmpty()
                                   ? QStringLiteral("{}")
                                   : QStringLiteral(R"({"preloader_file": "%1"})").arg(file);
        s.install(generalConfig(config).c_str());
        // init() is a coroutine; waitFor runs an event loop until it has finished, so preloader()
        // is asked only afterwards.
        QCoro::waitFor(sl<ServiceAssets>()->init());
        const auto p = DesignedRules::preloader();
        QCOMPARE(int(p.kind), kind);
        if (!path.isEmpty()) QCOMPARE(p.path, path);
    }

    // Installs twice into the same services, so the second half also checks that a new config
    // replaces the earlier answers. The dot colours are the same as the enabled button fills of
    // the two presets.
    void preloaderDotsFollowThePreset() {
        BrandingServices s;
        s.install(generalConfig(R"({"preset": "modern"})").c_str());
        QCOMPARE(DesignedRules::preloaderDotColor().rgba(), 0xFFFFDC60u);
        QVERIFY(DesignedRules::preloaderDotsSquare());
        s.install(generalConfig(R"({"preset": "classic"})").c_str());
        QCOMPARE(DesignedRules::preloaderDotColor().rgba(), 0xFFD1B155u);
        QVERIFY(!DesignedRules::preloaderDotsSquare());
    }

    // The basic error row is focused as well, so it shows that an error outranks focus: the
    // underline is 0xFFFF1E1E and not the focused 0xFF101010.
    void fieldUnderlineAndLabel_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<uint>("underline");
        QTest::addColumn<uint>("label");
        QTest::newRow("basic error") << "{}" << true << true << 0xFFFF1E1Eu << 0xFFFF1E1Eu;
        QTest::newRow("basic focused") << "{}" << false << true << 0xFF101010u << 0xFF008D42u;
        QTest::newRow("classic idle keeps the given colour")
            << R"({"preset": "classic"})" << false << false << 0xFF00FF00u << 0xFF625225u;
        QTest::newRow("modern focused")
            << R"({"preset": "modern"})" << false << true << 0xFF583030u << 0xFFF0F0F0u;
    }
    void fieldUnderlineAndLabel() {
        QFETCH(QString, config);
        QFETCH(bool, error);
        QFETCH(bool, focused);
        QFETCH(uint, underline);
        QFETCH(uint, label);
        BrandingServices s;
        s.install(generalConfig(config).c_str());
        // Pure green stands for the caller's own colour. No other expected value in the table is
        // 0xFF00FF00, so seeing it proves that the idle underline was passed through and not taken
        // from the preset.
        QCOMPARE(DesignedRules::fieldUnderlineColor(error, focused, QColor(0, 255, 0)).rgba(),
                 underline);
        QCOMPARE(DesignedRules::fieldLabelColor(error).rgba(), label);
    }
};

// A QCoreApplication is enough, since QColor needs no display, and it supplies the event loop that
// waitFor uses. The moc include below is required because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestDesignedRules)
#include "test_designed_rules.moc"
