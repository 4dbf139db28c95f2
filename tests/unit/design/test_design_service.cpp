/*
 * Checks which preset, theme and styles are in force after a build configuration is installed.
 * Each test creates its own BrandingServices, which must exist before services are fetched through
 * sl, and passes JSON to install. Results are then read through the DesignSwitch helpers or from
 * the preset records held by the design service. Later tests add stored flags, debug choices,
 * language overrides, display scaling and a configuration that is rejected.
 */
#include <QtTest>

#include "app/libs/orvane_core/models/orvane_events.h"
#include "branding_fixture.h"

class TestDesignService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noKeysGivesBasicLight() {
        BrandingServices s;
        s.install("{}");
        QVERIFY(DesignSwitch::isBasic());
        QVERIFY(DesignSwitch::isLight());
        // 0xFFFEFEFE is the plain colour of the light variant. The bare class default would be
        // 0xFFFFFFFF, so this shows that the variant was applied.
        QCOMPARE(s.design().basic().colorPlainFFFFFF, 0xFFFEFEFEu);
        QCOMPARE(DesignSwitch::dividerSize(), 1.0);
        // The installed configuration named no preset, yet the one held by the service does: the
        // fallback choice is written into it.
        QCOMPARE(s.design().designConfig().toJson()["preset"], "basic");
    }

    // The default theme depends on the preset: classic without color_theme is dark, while basic
    // and modern are light. Preset names are case sensitive, so "Modern" falls back to basic,
    // including its divider of 1.0.
    void presetsAndThemes_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("divider");
        QTest::newRow("classic alone is dark") << "{\"preset\": \"classic\"}"
                                               << "classic" << true << 1.5;
        QTest::newRow("classic light") << "{\"preset\": \"classic\", \"color_theme\": \"light\"}"
                                       << "classic" << false << 1.5;
        QTest::newRow("modern") << "{\"preset\": \"modern\"}"
                                << "modern" << false << 2.0;
        QTest::newRow("basic dark") << "{\"color_theme\": \"dark\"}"
                                    << "basic" << true << 1.0;
        QTest::newRow("unknown preset behaves as basic") << "{\"preset\": \"Modern\"}"
                                                         << "basic" << false << 1.0;
    }
    void presetsAndThemes() {
        QFETCH(QString, config);
        QFETCH(QString, preset);
        QFETCH(bool, dark);
        QFETCH(double, divider);
        BrandingServices s;
        // Rows hold only the design part, which is wrapped here at the place where the build
        // configuration expects it.
        const std::string json = "{\"general_config\": {\"config\": " + config.toStdString() + "}}";
        s.install(json.c_str());
        // configSwitch calls the callback that belongs to the preset in force, so the returned
        // name shows which branch was taken.
        const QString inForce = DesignSwitch::configSwitch(
            [](const DesignConfigBasic&) { return QStringLiteral("basic"); },
            [](const DesignConfigClassic&) { return QStringLiteral("classic"); },
            [](const DesignConfigModern&) { return QStringLiteral("modern"); });
        QCOMPARE(inForce, preset);
        QCOMPARE(DesignSwitch::isDark(), dark);
        QCOMPARE(DesignSwitch::dividerSize(), divider);
        if (preset == u"classic") {
            QCOMPARE(s.design().classic().colorGeneralD1B155, dark ? 0xFFD1B155u : 0xFF977C2Cu);
        }
        // onlyModern wraps the callback's result in an optional, which stays empty under the other
        // presets.
        QCOMPARE(DesignSwitch::onlyModern([] { return 1; }).has_value(), preset == u"modern");
    }

    // Debug choices for preset and theme are set separately and win over the installed
    // configuration. Passing nullopt removes a choice, after which the configured classic preset
    // and its own dark default apply again.
    void debugChoicesOverrideAndClear() {
        BrandingServices s;
        int events = 0;
        auto sub = sl<ToolsEventBus>()->subscribe<EventDesignUpdate>(
            [&](const EventDesignUpdate&) { ++events; });
        s.install("{\"general_config\": {\"config\": {\"preset\": \"classic\"}}}");
        auto service = sl<ServiceOrvaneDesign>();
        service->setDesignConfigType(QStringLiteral("modern"));
        QVERIFY(DesignSwitch::isModern());
        service->setDesignConfigColor(QStringLiteral("dark"));
        QCOMPARE(service->modern().colorGeneralFF6060, 0xFF490606u);
        service->setDesignConfigType(std::nullopt);
        service->setDesignConfigColor(std::nullopt);
        QVERIFY(!DesignSwitch::isModern());
        QCOMPARE(DesignSwitch::getColorTheme(), ColorTheme::dark);  // classic again
        // The counter covers install and the four setter calls together. The total must be exactly
        // 4, so a lost or extra notification shows up here.
        QCOMPARE(events, 4);
    }

    void defaultConfigSwitchIgnoresTheBuildConfiguration() {
        BrandingServices s;
        // The flag is stored before install so that it is already in place when the configuration
        // arrives.
        sl<ToolsStorage>()->putBool(ServiceOrvaneDesign::keyUseDefaultConfig, true);
        s.install("{\"general_config\": {\"config\": {\"preset\": \"modern\", \"caps\": false}}}");
        QVERIFY(DesignSwitch::isBasic());
        // The installed caps value of false is ignored along with the preset, so upper case is
        // back at its default.
        QVERIFY(s.design().designConfig().isDefaultUpperCase());
        // The flag shuts out only the build configuration; a debug choice still takes effect.
        sl<ServiceOrvaneDesign>()->setDesignConfigType(QStringLiteral("classic"));
        QCOMPARE(DesignSwitch::presetInForce(), DesignSwitch::Preset::classic);
    }

    // A partial preset object overrides only the keys it names. Six-digit "#00ff00" becomes opaque
    // 0xFF00FF00, and the other colours still come from the light variant.
    void presetObjectWithOnlyGeneral() {
        BrandingServices s;
        s.install(
            "{\"general_config\": {\"config\": {\"design_config_basic\": {\"general\": "
            "\"#00ff00\"}}}}");
        const auto& basic = s.design().basic();
        QCOMPARE(basic.colorGeneralFF1E1E, 0xFF00FF00u);
        QCOMPARE(basic.colorPlainFFFFFF, 0xFFFEFEFEu);
        QCOMPARE(basic.colorHint, 0xFFFFF1DCu);
    }

    // An entry under languages.ru replaces the style of the same key: "big" changes styleBig100,
    // while styleMedium20 keeps its size of 20.
    void russianOverrideReplacesAStyle() {
        BrandingServices s;
        s.install(
            "{\"general_config\": {\"config\": {\"design_config_basic\": {"
            "            \"languages\": {\"ru\": {\"big\": {\"font_family\": \"Roboto\", \"size\": "
            "90}}}}}}}");
        QCOMPARE(s.design().basic().styleBig100.fontFamily, QStringLiteral("Roboto"));
        QCOMPARE(*s.design().basic().styleBig100.fontSize, 90.0);
        QCOMPARE(*s.design().basic().styleMedium20.fontSize, 20.0);
        // Each replacement is logged on its own line, and one override must give exactly one line.
        // The blanks after the key in the check below are part of the expected text.
        int replaced = 0;
        for (const auto& line : s.logLines())
            replaced += line.contains(QStringLiteral("Замена key[")) ? 1 : 0;
        QCOMPARE(replaced, 1);
        QVERIFY(s.logContains(QStringLiteral("Замена key[big]     [")));
    }

    // Top-level styles win over the preset's own object, but only for the preset in force. Classic
    // general goes from 0xFF0000FF to 0xFF010203, while basic keeps its own green.
    void topLevelStylesApplyToThePresetInForce() {
        BrandingServices s;
        s.install(
            "{\"general_config\": {\"config\": {\"preset\": \"classic\","
            "            \"font_styles\": {\"title\": {\"font_family\": \"Roboto\", \"size\": 64}},"
            "            \"color_styles\": {\"general\": \"#ff010203\"},"
            "            \"design_config_basic\": {\"general\": \"#ff00ff00\"},"
            "            \"design_config_classic\": {\"general\": \"#ff0000ff\"}}}}");
        QCOMPARE(s.design().classic().styleTitle70.fontFamily, QStringLiteral("Roboto"));
        QCOMPARE(s.design().classic().colorGeneralD1B155, 0xFF010203u);
        QCOMPARE(s.design().basic().colorGeneralFF1E1E, 0xFF00FF00u);  // not in force: untouched
    }

    // Basic has no "title" style, so the key is dropped. Comparing the whole record proves that no
    // other field changed either.
    void titleHasNoEffectOnBasic() {
        BrandingServices s;
        s.install(
            "{\"general_config\": {\"config\": {\"font_styles\": {\"title\": {\"font_family\": "
            "\"Roboto\", \"size\": 64}}}}}");
        QVERIFY(s.design().basic() == DesignConfigBasic::fromOptional(
                                          DesignConfigBasicOptional::light(), DesignConfigBasic()));
    }

    void textSwitchScalesTheFont() {
        BrandingServices s;
        s.install("{}");
        // At this display size the scale factor works out as 2, so the medium style of 20 is
        // returned as 40.
        sl<ServiceDisplayScale>()->init(QSizeF(2048, 1536), 1);
        const TextStyle t =
            DesignSwitch::textSwitch([](const DesignConfigBasic& b) { return b.styleMedium20; },
                                     [](const DesignConfigClassic& c) { return c.styleMedium20; },
                                     [](const DesignConfigModern& m) { return m.styleMedium20; });
        QCOMPARE(*t.fontSize, 40.0);
        // A style without a size still gets one: 28 at factor 2 corresponds to a base of 14.
        const TextStyle none = DesignSwitch::scaledTextStyle(TextStyle{});
        QCOMPARE(*none.fontSize, 28.0);
    }

    void brokenPresetKeepsThePreviousDesign() {
        BrandingServices s;
        s.install("{\"general_config\": {\"config\": {\"preset\": \"modern\"}}}");
        BuildConfig bad;
        // Decoding accepts this configuration, because the style object under the colour key
        // plain_1 is only rejected when the language override is applied. A throw here would fail
        // the test, as it lies outside the check below.
        bad.generalConfig.designConfig = DesignConfig::fromJson(
            ordered_json::parse("{\"design_config_basic\": {\"languages\": {\"ru\": {\"plain_1\": "
                                "{\"font_family\": \"X\"}}}}}"));
        QVERIFY_THROWS_EXCEPTION(DesignDecodeError,
                                 sl<ServiceOrvaneBuildConfig>()->setBuildConfig(bad));
        // After the exception the design stays at modern, but the stored build configuration is
        // already the new one. The first configuration had no design_config_basic, so its presence
        // proves the replacement.
        QVERIFY(DesignSwitch::isModern());
        QVERIFY(sl<ServiceOrvaneBuildConfig>()
                    ->getBuildConfig()
                    .generalConfig.designConfig.designConfigBasic);
    }
};

QTEST_GUILESS_MAIN(TestDesignService)
#include "test_design_service.moc"
