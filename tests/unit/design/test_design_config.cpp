/*
 * Checks how design and build configuration JSON is decoded into C++ records and written back. The
 * converters for colours, numbers and text styles are tested first, then whole DesignConfig and
 * BuildConfig objects. Most cases send JSON text through a fromJson and compare the resulting
 * fields, or the JSON that toJson gives back. Malformed colours and values of the wrong kind must
 * throw DesignDecodeError, while unreadable numbers, shapes, themes and caps values quietly fall
 * back to a default or to no value. The test class holds no state, so a test can be run alone.
 */
#include <QtTest>

#include "app/libs/orvane_core/models/build_config.h"
#include "app/libs/orvane_core/models/design_config.h"

// QTest data columns store their values through Qt's meta-type system, so the type must be
// declared before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
// ordered_json keeps object keys in the order they were added, which the exact dump comparisons
// below rely on. Malformed text makes parse throw.
ordered_json j(const char* text) {
    return ordered_json::parse(text);
}

// One value of every kind in the table, in its written form.
ordered_json everyKey() {
    // The path is built from the GS_SOURCE_DIR environment variable, which must name the source
    // root. If it is unset the prefix is empty and the path starts at "/tests".
    QFile f(qEnvironmentVariable("GS_SOURCE_DIR") +
            QStringLiteral("/tests/unit/design/data/design_every_key.json"));
    // An unopened file gives JSON null instead of an exception; everyKeyRoundTrips catches that
    // with its is_object check.
    if (!f.open(QIODevice::ReadOnly)) return nullptr;
    return ordered_json::parse(f.readAll().toStdString());
}
}  // namespace

// QTest runs the private slots as tests. A slot whose name ends in _data is run before its
// namesake and supplies the rows, and the namesake then runs once per row.
class TestDesignConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Six digits get an opaque alpha, so 1a2b3c becomes 0xFF1A2B3C, with or without the leading
    // "#". Eight digits carry their own alpha in front.
    void colourForms_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("argb");
        QTest::newRow("#RRGGBB") << "#1a2b3c" << 0xFF1A2B3Cu;
        QTest::newRow("RRGGBB") << "1a2b3c" << 0xFF1A2B3Cu;
        QTest::newRow("#AARRGGBB") << "#801a2b3c" << 0x801A2B3Cu;
        // Three digits are read as a plain hex number, without doubling each digit. The result is
        // 0x00000FFF, whose alpha is zero, not opaque white.
        QTest::newRow("#fff is not short form") << "#fff" << 0x00000FFFu;
        QTest::newRow("upper case") << "#FFFEFEFE" << 0xFFFEFEFEu;
    }
    void colourForms() {
        QFETCH(QString, text);
        QFETCH(quint32, argb);
        QCOMPARE(DesignValues::asColor(text), argb);
    }

    // Writing always uses eight lower-case digits with alpha first, even for opaque colours. The
    // padded row guards the leading zero: without it 0x05000000 would come out with seven digits.
    void colourWriting_data() {
        QTest::addColumn<quint32>("argb");
        QTest::addColumn<QString>("text");
        QTest::newRow("opaque") << 0xFF1A2B3Cu << "#ff1a2b3c";
        QTest::newRow("zero padded") << 0x05000000u << "#05000000";
        QTest::newRow("white") << 0xFFFFFFFFu << "#ffffffff";
    }
    void colourWriting() {
        QFETCH(quint32, argb);
        QFETCH(QString, text);
        QCOMPARE(DesignValues::colorText(argb), text);
    }

    // Each row is well-formed JSON, so the failure has to come from decoding. The rows cover bad
    // colour text, a colour nested inside a preset object, wrong value kinds for text and object
    // keys, and a style that lacks its family.
    void badColourFailsTheRecord_data() {
        QTest::addColumn<QString>("json");
        QTest::newRow("not hex") << "{\"preloader_tone\": \"#zzzzzz\"}";
        QTest::newRow("empty") << "{\"level_1\": \"\"}";
        QTest::newRow("number") << "{\"level_1\": 255}";
        QTest::newRow("inside a preset") << "{\"design_config_basic\": {\"plain_1\": \"blue\"}}";
        QTest::newRow("text key holds a number") << "{\"preset\": 1}";
        QTest::newRow("object key holds a list") << "{\"maps\": []}";
        QTest::newRow("style without family") << "{\"font_styles\": {\"small\": {\"size\": 12}}}";
    }
    void badColourFailsTheRecord() {
        QFETCH(QString, json);
        // The macro accepts only the named exception type. A parse error from the JSON library
        // would be a different type and fail the test.
        QVERIFY_THROWS_EXCEPTION(DesignDecodeError,
                                 DesignConfig::fromJson(ordered_json::parse(json.toStdString())));
    }

    void numbers_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<std::optional<double>>("value");
        QTest::newRow("integer") << "14" << std::optional<double>(14.0);
        QTest::newRow("real") << "1.5" << std::optional<double>(1.5);
        // Blanks inside number text are dropped before conversion, so "1 4" reads as 14 and not as
        // 1.
        QTest::newRow("text with blank") << "\"1 4\"" << std::optional<double>(14.0);
        // Unlike colours, values that are not numbers give an empty optional and do not throw. A
        // boolean is not turned into 1 or 0.
        QTest::newRow("text not a number") << "\"big\"" << std::optional<double>();
        QTest::newRow("null") << "null" << std::optional<double>();
        QTest::newRow("boolean") << "true" << std::optional<double>();
    }
    void numbers() {
        QFETCH(QString, json);
        QFETCH(std::optional<double>, value);
        QCOMPARE(DesignValues::asDoubleNullable(ordered_json::parse(json.toStdString())), value);
    }

    void textStyles_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("family");
        QTest::addColumn<std::optional<double>>("size");
        QTest::addColumn<std::optional<double>>("spacing");
        // Letter spacing is written as a percentage of the font size and stored as an absolute
        // amount: 2 percent of 20 is 0.4. The family is the last part of the path without its
        // extension.
        QTest::newRow("path family, spacing in percent")
            << "{\"font_family\": \"fonts/Pragmatica.ttf\", \"size\": 20, \"letter_spacing\": 2}"
            << "Pragmatica" << std::optional<double>(20) << std::optional<double>(0.4);
        // The two adjacent literals join into one URL. The family is again cut from its last part,
        // and the blank inside the name stays.
        QTest::newRow("url family")
            << "{\"font_family\": \"https:/"
               "/h/x/Helsa Display.otf\"}"
            << "Helsa Display" << std::optional<double>() << std::optional<double>();
        // A percentage has nothing to refer to without a size, so the spacing is left empty
        // instead of being kept as 2.
        QTest::newRow("spacing without size")
            << "{\"font_family\": \"Roboto\", \"letter_spacing\": 2}"
            << "Roboto" << std::optional<double>() << std::optional<double>();
        QTest::newRow("size text with blank")
            << "{\"font_family\": \"Roboto\", \"size\": \"1 4\"}"
            << "Roboto" << std::optional<double>(14) << std::optional<double>();
        // An unreadable size leaves the field empty and the rest of the style still decodes. Only
        // a missing family is an error, as the "style without family" row shows.
        QTest::newRow("size text not a number")
            << "{\"font_family\": \"Roboto\", \"size\": \"x\"}"
            << "Roboto" << std::optional<double>() << std::optional<double>();
    }
    void textStyles() {
        QFETCH(QString, json);
        QFETCH(QString, family);
        QFETCH(std::optional<double>, size);
        QFETCH(std::optional<double>, spacing);
        const TextStyle s =
            TextStyleConverter::fromJson(ordered_json::parse(json.toStdString()), "test");
        QCOMPARE(s.fontFamily, family);
        QCOMPARE(s.fontSize, size);
        QCOMPARE(s.letterSpacing, spacing);
        QCOMPARE(s.fontFamilyFallback, QStringList{QStringLiteral("Pragmatica")});
    }

    void textStyleWritesBack() {
        const TextStyle s = TextStyleConverter::fromJson(
            j("{\"font_family\": \"fonts/Pragmatica.ttf\", \"size\": 20, \"letter_spacing\": 2}"),
            "t");
        QVERIFY(!s.height);
        QVERIFY(s.fontVariations.empty());
        const ordered_json out = TextStyleConverter::toJson(s);
        // The whole text is compared, which fixes the key order too. An unset height is written as
        // null, while weight and width are left out when there are no variations.
        QCOMPARE(out.dump(), std::string("{\"size\":20.0,\"height\":null,\"font_family\":"
                                         "\"Pragmatica\",\"letter_spacing\":2.0}"));

        // Width comes first in the input, yet "wght" must be stored before "wdth". The list order
        // is therefore set by the converter and not by the JSON.
        const TextStyle v = TextStyleConverter::fromJson(
            j("{\"font_family\": \"P\", \"width\": 80, \"weight\": 600}"), "t");
        QCOMPARE(v.fontVariations.at(0).first, QStringLiteral("wght"));
        QCOMPARE(v.fontVariations.at(1).first, QStringLiteral("wdth"));
        QCOMPARE(TextStyleConverter::toJson(v)["weight"].get<double>(), 600.0);
    }

    // Names are matched with exact case. "Rectangle" and "Dark" are not recognised and act as if
    // the key were absent, without an error.
    void shapeAndTheme_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("rectangle");
        QTest::addColumn<bool>("themeSet");
        QTest::newRow("Rectangle capital R")
            << "{\"product_image_shape\": \"Rectangle\", \"color_theme\": \"dark\"}" << false
            << true;
        QTest::newRow("rectangle") << "{\"product_image_shape\": \"rectangle\"}" << true << false;
        QTest::newRow("Dark capital D") << "{\"color_theme\": \"Dark\"}" << false << false;
        QTest::newRow("absent") << "{}" << false << false;
    }
    void shapeAndTheme() {
        QFETCH(QString, json);
        QFETCH(bool, rectangle);
        QFETCH(bool, themeSet);
        const auto c = DesignConfig::fromJson(ordered_json::parse(json.toStdString()));
        QCOMPARE(c.getProductImageShape() == ProductImageShape::rectangle, rectangle);
        QCOMPARE(c.colorTheme().has_value(), themeSet);
        // This reads as an implication: color_theme may appear in the output only if a theme was
        // decoded, so an unknown name is not written back.
        QVERIFY(!c.toJson().contains("color_theme") || themeSet);
    }

    // Upper case is the default, and only a recognised negative turns it off: false, 0, or text
    // such as "no" and "OFF" in either case. Unreadable text keeps the default.
    void caps_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("upper");
        QTest::newRow("absent") << "{}" << true;
        QTest::newRow("true") << "{\"caps\": true}" << true;
        QTest::newRow("false") << "{\"caps\": false}" << false;
        QTest::newRow("no") << "{\"caps\": \"no\"}" << false;
        QTest::newRow("OFF") << "{\"caps\": \"OFF\"}" << false;
        QTest::newRow("0") << "{\"caps\": 0}" << false;
        QTest::newRow("unreadable") << "{\"caps\": \"maybe\"}" << true;
    }
    void caps() {
        QFETCH(QString, json);
        QFETCH(bool, upper);
        QCOMPARE(
            DesignConfig::fromJson(ordered_json::parse(json.toStdString())).isDefaultUpperCase(),
            upper);
    }

    // A record with no field set must leave the defaults untouched in all three presets. The
    // modern case gets its empty record by decoding an empty object, so that route must leave
    // every field unset as well.
    void fromOptionalOfEmptyIsClassDefault() {
        QVERIFY(DesignConfigBasic::fromOptional(DesignConfigBasicOptional{}, DesignConfigBasic()) ==
                DesignConfigBasic());
        QVERIFY(DesignConfigClassic::fromOptional(DesignConfigClassicOptional{},
                                                  DesignConfigClassic()) == DesignConfigClassic());
        QVERIFY(DesignConfigModern::fromOptional(DesignConfigModernOptional::fromJson(j("{}")),
                                                 DesignConfigModern()) == DesignConfigModern());
    }

    void builtInValues() {
        const DesignConfigBasic basic;
        QCOMPARE(basic.colorPlainFFFFFF, 0xFFFFFFFFu);
        // The light variant differs slightly from the class default: 0xFFFEFEFE against pure white
        // 0xFFFFFFFF. The two must not be merged into one constant.
        QCOMPARE(*DesignConfigBasicOptional::light().colorPlainFFFFFF, 0xFFFEFEFEu);
        QCOMPARE(*DesignConfigBasicOptional::dark().colorGeneralFF1E1E, 0xFFFF4040u);
        QCOMPARE(*basic.styleSmall14.letterSpacing, 0.24);
        // Height is a multiple of the font size, so a 17 unit line at size 14 is stored as 17/14.
        // QCOMPARE compares doubles approximately, which absorbs the rounding.
        QCOMPARE(*basic.styleSmall14.height * 14, 17.0);
        QCOMPARE(*basic.styleBig100.variation(QStringLiteral("wdth")), 50.0);
        // Classic: class default equals the dark variant; "basic" is 50 despite its field name.
        const auto classicDefault = DesignConfigClassic();
        QVERIFY(DesignConfigClassic::fromOptional(DesignConfigClassicOptional::dark(),
                                                  DesignConfigClassic()) == classicDefault);
        QCOMPARE(*classicDefault.styleBasic60.fontSize, 50.0);
        QVERIFY(classicDefault.styleName50.fontVariations.empty());
        QCOMPARE(classicDefault.styleBig110.fontFamily, QStringLiteral("Helsa Display"));
        QCOMPARE(*DesignConfigClassicOptional::light().colorProcess, 0xFFCD9800u);
        const DesignConfigModern modern;
        QVERIFY(!modern.styleName42.letterSpacing);
        QCOMPARE(*DesignConfigModernOptional::dark().colorHint, 0xFF981F1Fu);
        // Built-in letter spacing survives the percent form.
        const auto back =
            TextStyleConverter::fromJson(TextStyleConverter::toJson(basic.styleSmall12), "small");
        QCOMPARE(*back.letterSpacing, 0.48);
    }

    // Font and colour style sets share one vocabulary across presets, and a preset takes only the
    // keys it has. Here "medium" lands in styleMedium20 and "general" in colorGeneralFF1E1E, while
    // "title" and "tertiary" have no place in basic and must not leak into its JSON.
    void copyWithStylesDropsForeignKeys() {
        const auto basic = DesignConfigBasicOptional::light();
        const auto fonts =
            FontStyles::fromJson(j("{\"title\": {\"font_family\": \"X\", \"size\": 10}, "
                                   "\"medium\": {\"font_family\": \"Y\"}}"));
        const auto copy = basic.copyWithFontStyle(fonts);
        QCOMPARE(copy.styleMedium20->fontFamily, QStringLiteral("Y"));
        QVERIFY(!copy.toJson().contains("title"));
        const auto colors =
            ColorStyles::fromJson(j("{\"tertiary\": \"#ff000000\", \"general\": \"#ff00ff00\"}"));
        const auto painted = basic.copyWithColorStyle(colors);
        QCOMPARE(*painted.colorGeneralFF1E1E, 0xFF00FF00u);
        QVERIFY(!painted.toJson().contains("tertiary"));
        // Passing no colour styles at all gives back an equal record.
        QVERIFY(basic.copyWithColorStyle(std::nullopt) == basic);
    }

    void everyKeyRoundTrips() {
        const ordered_json in = everyKey();
        QVERIFY(in.is_object());
        // Tying the data file to the key table makes the test fail when a top-level key is added
        // to one and not to the other.
        QCOMPARE(in.size(), DesignConfig::keys().size());
        const ordered_json out = DesignConfig::fromJson(in).toJson();
        // Comparing dumped text checks key order and number form as well as values. The data file
        // must therefore be kept in the exact form toJson writes.
        QCOMPARE(QString::fromStdString(out.dump()), QString::fromStdString(in.dump()));
        QCOMPARE(DesignConfig::fromJson(out).toJson(), out);
    }

    void buildConfigDecoding() {
        const auto c = BuildConfig::fromJson(
            j("{"
              "          \"localizations\": [{\"name\": \"ru\", \"server_url\": \"https:/"
              "/x.example\"}],"
              "          \"texts_model\": {\"orderTitle\": {\"en\": \"Order\"}, "
              "\"orderSummaryTotal\": \"Всего\", \"alertError\": {\"ru\": \"Сбой\"}}}"));
        // Decoding adds the missing trailing slash to the server address.
        QCOMPARE(c.localizations.at(0).serverUrl, QStringLiteral("https://x.example/"));
        // A text may be a plain string or an object keyed by language. "orderTitle" has only an
        // English entry, so the lookup gives nothing instead of falling back to English.
        QVERIFY(!c.getTranslate(QStringLiteral("orderTitle")));
        QCOMPARE(*c.getTranslate(QStringLiteral("orderSummaryTotal")), QStringLiteral("Всего"));
        QCOMPARE(*c.getTranslate(QStringLiteral("alertError")), QStringLiteral("Сбой"));
        // No "general_config": an empty design configuration.
        QCOMPARE(c.generalConfig.designConfig.toJson(), ordered_json::object());
        const ordered_json written = c.toJson();
        // All three sections are written even though the input had no general_config, whereas an
        // unset firebase_config is left out of it.
        QVERIFY(written.contains("general_config") && written.contains("localizations") &&
                written.contains("texts_model"));
        QVERIFY(!written["general_config"].contains("firebase_config"));
        QCOMPARE(BuildConfig::fromJson(written).toJson(), written);
        QVERIFY_THROWS_EXCEPTION(DesignDecodeError,
                                 BuildConfig::fromJson(j("{\"general_config\": {\"title\": 3}}")));
        QVERIFY_THROWS_EXCEPTION(DesignDecodeError,
                                 BuildConfig::fromJson(j("{\"localizations\": {}}")));
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. Including the moc output
// below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDesignConfig)
#include "test_design_config.moc"
