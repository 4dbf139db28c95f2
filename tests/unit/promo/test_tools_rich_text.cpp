/*
 * Checks how the marked-up names of promotions become typed text items and styled spans, how
 * blanks in dish names are joined to prices, and how a font size is searched for. A name is first
 * prepared as a string (line marks, line limit, hidden parts), then split at promo codes, then at
 * colour tags, and many table rows exist to fix that order. Expected items are compared in printed
 * form. buildSpans then gives the items their text case and colour roles for a preset. The size
 * search gets a made-up measuring function, so no font is needed.
 */
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>
#include <cmath>
#include <limits>

#include "app/libs/orvane_core/tools/tools_rich_text.h"
#include "app/models/app_context.h"
#include "test_support.h"

namespace {
using T = TextItemType;
using Preset = DesignSwitch::Preset;

// Plain literals keep the tables short; expect() reads them as UTF-8, which the Cyrillic and emoji
// texts need.
struct Piece {
    const char* text;
    T::Value type;
};

// Expected items as their printed form, one per line, so a mismatch reads as a diff.
QString describe(const QList<TextItem>& items) {
    QStringList lines;
    // The printed form holds text, type and args but not flag, so the tables cannot notice a
    // change of flag.
    for (const auto& item : items) lines << item.toString();
    return lines.join(u'\n');
}

// Goes through describe() as the result does, so both sides are printed the same way.
QString expect(std::initializer_list<Piece> pieces) {
    QList<TextItem> items;
    for (const auto& p : pieces) items.append(TextItem{QString::fromUtf8(p.text), p.type});
    return describe(items);
}

QString nb(const char* text) {
    // The underscore makes a no-break space visible in the tables, so a text with a real
    // underscore cannot be written with this helper.
    return QString::fromUtf8(text).replace(u'_', QChar(0x00A0));
}

// Enters through Promotion, so the table covers the whole chain and not a single step. A maxLines
// of 0 sets no limit.
QList<TextItem> nameItems(const QString& name, int maxLines) {
    Promotion promotion;
    promotion.name = name;
    return promotion.getNameTextItems(maxLines);
}
}  // namespace

class TestToolsRichText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Where two rules meet, the row shows which one acts first. Tags pair up from the left, and a
    // tag left without a partner marks the rest of its item, unless nothing follows it.
    void nameMarkup_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain name")
            << "Скидка 10% на всё" << 3 << expect({{"Скидка 10% на всё", T::text}});
        QTest::newRow("general around a word in the middle")
            << "Скидка @GENERAL@20%@GENERAL@ на пиццу" << 3
            << expect({{"Скидка ", T::text}, {"20%", T::general}, {" на пиццу", T::text}});

        // Every colour tag as the back office writes it.
        const std::initializer_list<std::pair<const char*, T::Value>> tags{
            {"@PLAIN_1@", T::plain_1},
            {"@PLAIN_2@", T::plain_2},
            {"@BASIC_1@", T::basic_1},
            {"@BASIC_2@", T::basic_2},
            {"@BASIC_3@", T::basic_3},
            {"@DARK_1@", T::dark_1},
            {"@DARK_2@", T::dark_2},
            {"@SUPERDARK@", T::superdark},
            {"@LIGHT@", T::light},
            {"@GENERAL@", T::general},
            {"@GENERAL_V2@", T::generalV2},
            {"@SECONDARY@", T::secondary},
            {"@SECONDARY_V2@", T::secondaryV2},
            {"@TERTIARY@", T::tertiary},
            {"@GREEN@", T::green},
            {"@ERROR@", T::error},
            {"@SUCCESS@", T::success},
            {"@HINT@", T::hint}};
        // One row for each of the 18 tags, with the word between blanks to show that they stay
        // with the plain items. The single arg() fills both %1 places, opening and closing tag.
        for (const auto& [tag, type] : tags) {
            QTest::addRow("tag %s", tag)
                << QStringLiteral("до %1слово%1 после").arg(QLatin1String(tag)) << 3
                << describe({TextItem{QStringLiteral("до "), T::text},
                             TextItem{QStringLiteral("слово"), type},
                             TextItem{QStringLiteral(" после"), T::text}});
        }

        // The two tags of a pair may differ in case from each other as well.
        QTest::newRow("tags in any case")
            << "a @general@b@General@ c !CODE!X!Code!" << 3
            << expect({{"a ", T::text}, {"b", T::general}, {" c ", T::text}, {"X", T::promocode}});
        QTest::newRow("promo code in the middle")
            << "Промокод !code!SALE10!code! до пятницы" << 3
            << expect({{"Промокод ", T::text}, {"SALE10", T::promocode}, {" до пятницы", T::text}});
        // The break goes in behind the blank after the code, so that blank stays at the front of
        // the text item.
        QTest::newRow("promo code at the start gets its own line")
            << "!code!SALE!code! Скидка 5%" << 3
            << expect({{"SALE", T::promocode}, {" \nСкидка 5%", T::text}});
        // A and B both stand on the first line, so the break comes after B. C is on a later line
        // and gets none.
        QTest::newRow("leading code: greedy to the last code of the first line")
            << "!code!A!code! и !code!B!code! текст\nдальше !code!C!code! конец" << 0
            << expect({{"A", T::promocode},
                       {" и ", T::text},
                       {"B", T::promocode},
                       {" \nтекст\nдальше ", T::text},
                       {"C", T::promocode},
                       {" конец", T::text}});
        // The break takes the place after a blank, so without one nothing is inserted.
        QTest::newRow("leading code without a blank after it stays inline")
            << "!code!A!code!текст" << 3 << expect({{"A", T::promocode}, {"текст", T::text}});
        // Blanks and breaks in front are trimmed before the code is looked for, so it still counts
        // as leading.
        QTest::newRow("leading code after blanks")
            << "  \n !code!X!code! rest" << 3
            << expect({{"X", T::promocode}, {" \nrest", T::text}});
        // The break is inserted before lines are counted: the text becomes "X", "a", "b", "c" on
        // four lines and a limit of 2 keeps the first two.
        QTest::newRow("leading code line counts against the limit")
            << "!code!X!code! a\nb\nc" << 2 << expect({{"X", T::promocode}, {" \na", T::text}});
        // The empty pair is taken out before any splitting, which is why the two halves come back
        // as one item.
        QTest::newRow("empty promo code vanishes")
            << "Скидка !code!!code!10%" << 3 << expect({{"Скидка 10%", T::text}});
        QTest::newRow("empty promo code at the start, then blanks trimmed")
            << "!code!!code!   Скидка" << 3 << expect({{"Скидка", T::text}});

        // In the C++ literal "\\n" is a backslash and an n. Both it and "/n" become real breaks
        // before the limit is applied.
        QTest::newRow("backslash-n and slash-n break lines")
            << "Первая\\nвторая/nтретья" << 0 << expect({{"Первая\nвторая\nтретья", T::text}});
        QTest::newRow("line limit 3")
            << "один\nдва\nтри\nчетыре" << 3 << expect({{"один\nдва\nтри", T::text}});
        QTest::newRow("line limit 2 with marks")
            << "один/nдва\\nтри" << 2 << expect({{"один\nдва", T::text}});
        QTest::newRow("no limit at 0")
            << "один\nдва\nтри\nчетыре" << 0 << expect({{"один\nдва\nтри\nчетыре", T::text}});
        // Lines are cut before colours are split. What is left is "@GENERAL@один", whose tag has
        // no partner any more.
        QTest::newRow("limit cuts a pair: the opening tag colours what is left")
            << "@GENERAL@один\nдва@GENERAL@\nтри" << 1 << expect({{"один", T::general}});

        // The blanks on both sides of the hidden part remain, so two stand side by side.
        QTest::newRow("hidden part") << "Акция !hide!служебное!hide! для всех" << 3
                                     << expect({{"Акция  для всех", T::text}});
        // Of three marks the outer two count: "d" goes as well, though it stands after what looks
        // like a closing mark.
        QTest::newRow("hidden: greedy from the first to the last mark, across lines")
            << "a!hide!b\nc!hide!d!hide!e" << 0 << expect({{"ae", T::text}});
        QTest::newRow("lone hide mark stays") << "a!hide!b" << 3 << expect({{"a!hide!b", T::text}});
        // The limit acts before hiding, so the closing mark on the third line is already gone and
        // the first one is shown as text.
        QTest::newRow("hide mark cut off by the limit stays")
            << "a!hide!b\nc\nd!hide!e" << 2 << expect({{"a!hide!b\nc", T::text}});
        // Hiding acts before colours. It leaves "Цена 100@GENERAL@", where the tag stands at the
        // very end and has nothing to colour.
        QTest::newRow("hidden tags take their markup with them")
            << "Цена !hide!@GENERAL@!hide!100@GENERAL@" << 3
            << expect({{"Цена 100@GENERAL@", T::text}});

        QTest::newRow("unpaired last tag colours the rest")
            << "Скидка @GENERAL@20%" << 3 << expect({{"Скидка ", T::text}, {"20%", T::general}});
        QTest::newRow("unpaired tag at the very end: nothing to colour, kept as written")
            << "Скидка 20%@GENERAL@" << 3 << expect({{"Скидка 20%@GENERAL@", T::text}});
        // The first two tags pair up around "b"; the third colours everything after it.
        QTest::newRow("third tag has no partner")
            << "a@GENERAL@b@GENERAL@c@GENERAL@d" << 3
            << expect({{"a", T::text}, {"b", T::general}, {"c", T::text}, {"d", T::general}});
        QTest::newRow("unpaired promo code mark makes the rest the code")
            << "Код !code!ABC" << 3 << expect({{"Код ", T::text}, {"ABC", T::promocode}});
        QTest::newRow("unknown tag shown as text")
            << "@PURPLE@a@PURPLE@ b" << 3 << expect({{"@PURPLE@a@PURPLE@ b", T::text}});
        // If splitting leaves no item at all, the text is kept as it was. The empty pair between
        // words below does leave some, and there the tags go.
        QTest::newRow("only tags: nothing to colour, kept as written")
            << "@GENERAL@@GENERAL@" << 3 << expect({{"@GENERAL@@GENERAL@", T::text}});
        // Unlike an empty promo code, an empty colour pair still splits: "x" and "y" stay two
        // items.
        QTest::newRow("empty pair between words")
            << "x@GREEN@@GREEN@y" << 3 << expect({{"x", T::text}, {"y", T::text}});

        // GENERAL is tried before GREEN. Its content is then no longer plain text, so the green
        // tags inside stay as written.
        QTest::newRow("colour inside a colour keeps the inner tags")
            << "@GENERAL@a @GREEN@b@GREEN@ c@GENERAL@" << 3
            << expect({{"a @GREEN@b@GREEN@ c", T::general}});
        // GENERAL cuts out "b" and leaves "@GREEN@a " and " c@GREEN@". The first opens with a lone
        // tag and turns green; the second ends with one and is kept.
        QTest::newRow("crossing pairs: the earlier tag splits first, each half on its own")
            << "@GREEN@a @GENERAL@b@GENERAL@ c@GREEN@" << 3
            << expect({{"a ", T::green}, {"b", T::general}, {" c@GREEN@", T::text}});
        // Codes are cut out before colours are tried, so tags within a code are never looked at.
        QTest::newRow("colour tags inside a promo code stay literal")
            << "!code!@GREEN@X@GREEN@!code! и @GREEN@Y@GREEN@" << 3
            << expect({{"@GREEN@X@GREEN@", T::promocode}, {" \nи ", T::text}, {"Y", T::green}});
        QTest::newRow("adjacent colours") << "@GENERAL@a@GENERAL@@GREEN@b@GREEN@" << 3
                                          << expect({{"a", T::general}, {"b", T::green}});
        // The closing @ belongs to the tag, so "@GENERAL@" finds no match inside "@GENERAL_V2@".
        QTest::newRow("general is not general_v2")
            << "@GENERAL_V2@x@GENERAL_V2@ @GENERAL@y@GENERAL@" << 3
            << expect({{"x", T::generalV2}, {" ", T::text}, {"y", T::general}});

        // These emoji take two UTF-16 units each; a cut at a wrong offset would break one apart.
        QTest::newRow("emoji") << "🍕 @GENERAL@Пицца 🔥@GENERAL@ 😀" << 3
                               << expect(
                                      {{"🍕 ", T::text}, {"Пицца 🔥", T::general}, {" 😀", T::text}});

        // 240 + 9 + 240 + 9 + 2 = 500 characters, as "@GENERAL@" is 9 long.
        const QString a240(240, u'x');
        const QString b240(240, u'y');
        QTest::newRow("500 characters, one pair")
            << a240 + "@GENERAL@" + b240 + "@GENERAL@" + QString(2, u'z') << 3
            << describe({TextItem{a240, T::text}, TextItem{b240, T::general},
                         TextItem{QStringLiteral("zz"), T::text}});
        QTest::newRow("500 characters without markup")
            << QString(500, QChar(0x0430)) << 3
            << describe({TextItem{QString(500, QChar(0x0430)), T::text}});
        QList<TextItem> many;
        QString manyName;
        for (int i = 0; i < 30; ++i) {
            // 16 characters a round, so 30 rounds make 480 and give 60 items. The blank at the
            // very end is kept: only the front of a name is trimmed.
            manyName += QStringLiteral("@GREEN@g@GREEN@ ");
            many << TextItem{QStringLiteral("g"), T::green}
                 << TextItem{QStringLiteral(" "), T::text};
        }
        QTest::newRow("480 characters of pairs") << manyName << 3 << describe(many);
        QString codes;
        // 70 marks of 7 characters with a blank after each. No pair is empty, as the blank counts
        // as content.
        for (int i = 0; i < 70; ++i) codes += QStringLiteral("!code! ");
        // The leading code puts a break at the very end; marks pair up one after another.
        QList<TextItem> codeItems;
        // Gap k lies between marks k and k + 1. Odd gaps are inside a pair and become codes, even
        // ones lie between pairs; gap 69 closes the last pair.
        for (int k = 1; k < 70; ++k)
            codeItems << TextItem{QStringLiteral(" "), k % 2 ? T::promocode : T::text};
        codeItems << TextItem{QStringLiteral(" \n"), T::text};
        QTest::newRow("490 characters of code marks") << codes << 3 << describe(codeItems);
    }
    void nameMarkup() {
        QFETCH(QString, name);
        QFETCH(int, maxLines);
        QFETCH(QString, expected);
        QCOMPARE(describe(nameItems(name, maxLines)), expected);
    }

    void itemsPrintAndCompare() {
        const TextItem item{QStringLiteral("20%"), T::generalV2};
        // The type is printed by its enumerator's name, generalV2, and not by the colour role
        // "general_v2" that the marker table uses.
        QCOMPARE(item.toString(), QStringLiteral("TextItem(text[20%] type[generalV2] args[])"));
        QCOMPARE(item.args, QString());
        QCOMPARE(item.flag, false);
        // Adding a colour type means changing this count and adding a row to the tag list above.
        // The ends of the list are fixed as well; accent is no colour.
        QCOMPARE(T::colors.size(), std::size_t(18));
        QCOMPARE(T::colors.front(), T::plain_1);
        QCOMPARE(T::colors.back(), T::hint);
        QVERIFY(!T::isColor(T::accent));
        QVERIFY(T::isColor(T::plain_1));
    }

    // The splitting steps on their own: codes first, then colours, only on plain items.
    void splittingStepsInPlace() {
        // The name does not begin with a code once the hidden part is gone, but with a colour tag,
        // so no break is inserted.
        QList<TextItem> items = ToolsRichText::prepareText(
            QStringLiteral("!hide!x!hide!@ERROR@!code!A!code!@ERROR@ !code!B!code!"));
        QCOMPARE(describe(items), expect({{"@ERROR@!code!A!code!@ERROR@ !code!B!code!", T::text}}));
        // Splitting at A and B tears the ERROR pair apart, and its two tags end up in different
        // items.
        ToolsRichText::splitByPromocode(items);
        QCOMPARE(describe(items), expect({{"@ERROR@", T::text},
                                          {"A", T::promocode},
                                          {"@ERROR@ ", T::text},
                                          {"B", T::promocode}}));
        // Each plain item alone: a tag that opens it and never closes colours the rest of it.
        ToolsRichText::splitByColors(items);
        // "@ERROR@" alone has nothing after it and is kept. "@ERROR@ " has a blank after its tag,
        // and that blank becomes the coloured item.
        QCOMPARE(
            describe(items),
            expect(
                {{"@ERROR@", T::text}, {"A", T::promocode}, {" ", T::error}, {"B", T::promocode}}));

        // Items of other types than text are never split.
        QList<TextItem> marked{TextItem{QStringLiteral("a@HINT@b@HINT@"), T::accent}};
        // The text holds a complete pair, so the type alone is what keeps it whole. This is also
        // why a later colour cannot split an earlier one's content.
        ToolsRichText::_splitByDoubleTag(marked, QStringLiteral("@HINT@"), T::hint);
        QCOMPARE(describe(marked),
                 describe({TextItem{QStringLiteral("a@HINT@b@HINT@"), T::accent}}));
        // Text without the tag gives an empty result, which tells it apart from text that was
        // split.
        QVERIFY(!ToolsRichText::_parseTextItems(QStringLiteral("abc"), QStringLiteral("@HINT@"),
                                                T::hint));
    }

    // An empty role means the type uses none. A marker role of "transparent" means a colour type
    // that the preset does not draw, such as hint in basic or green in classic.
    void spans_data() {
        QTest::addColumn<bool>("upperCase");
        QTest::addColumn<int>("preset");
        QTest::addColumn<bool>("hasBase");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("colorRoles");
        QTest::addColumn<QStringList>("markerRoles");
        QTest::addColumn<uint>("color");
        QTest::newRow("basic, upper case, base colour")
            << true << int(Preset::basic) << true
            << QStringList{"СКИДКА ", "SALE", "ПИЦЦА", "НА ВСЁ", "ДЛЯ ВАС"}
            << QStringList{"", "general", "", "general", ""}
            << QStringList{"", "", "green", "", "transparent"} << 0xFF101010u;
        // The white comes from the missing base colour and not from the preset.
        QTest::newRow("classic, as written, white without a base colour")
            << false << int(Preset::classic) << false
            << QStringList{"Скидка ", "sale", "пицца", "на всё", "для вас"}
            << QStringList{"", "general", "", "general", ""}
            << QStringList{"", "", "transparent", "", "hint"} << 0xFFFFFFFFu;
        QTest::newRow("modern") << false << int(Preset::modern) << true
                                << QStringList{"Скидка ", "sale", "пицца", "на всё", "для вас"}
                                << QStringList{"", "general", "", "general", ""}
                                << QStringList{"", "", "green", "", "transparent"} << 0xFF101010u;
    }
    void spans() {
        QFETCH(bool, upperCase);
        // The preset travels through the table as an int and is cast back for the call.
        QFETCH(int, preset);
        QFETCH(bool, hasBase);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, colorRoles);
        QFETCH(QStringList, markerRoles);
        QFETCH(uint, color);
        // One item of each kind: plain text, a promo code, two colour types and an accent. Code
        // and accent take the "general" text role, while the colour types get a marker.
        const QList<TextItem> items{{QStringLiteral("Скидка "), T::text},
                                    {QStringLiteral("sale"), T::promocode},
                                    {QStringLiteral("пицца"), T::green},
                                    {QStringLiteral("на всё"), T::accent},
                                    {QStringLiteral("для вас"), T::hint}};
        const auto spans = ToolsRichText::buildSpans(
            items, hasBase ? std::optional<ArgbColor>(0xFF101010u) : std::nullopt, upperCase,
            Preset(preset));
        // Spans match items one to one and in order, which the comparisons by index below rely on.
        QCOMPARE(spans.size(), items.size());
        for (qsizetype i = 0; i < spans.size(); ++i) {
            QCOMPARE(spans[i].text, texts[i]);
            QCOMPARE(spans[i].type, items[i].type);
            QCOMPARE(spans[i].colorRole, colorRoles[i]);
            QCOMPARE(spans[i].markerRole, markerRoles[i]);
            // The base colour goes to every span, also to those with a role of their own.
            QCOMPARE(spans[i].color, ArgbColor(color));
        }
    }

    // One row per type with its role in basic, classic and modern. A type that a preset lacks
    // gives "transparent", not a similar colour: plain_2 is drawn in basic alone, tertiary in the
    // other two.
    void markerColours_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("basic");
        QTest::addColumn<QString>("classic");
        QTest::addColumn<QString>("modern");
        const QString none = QStringLiteral("transparent");
        // Stores the type as an int, which markerColours() casts back, so the enum needs no
        // metatype.
        auto row = [&](const char* name, T::Value type, const QString& b, const QString& c,
                       const QString& m) { QTest::newRow(name) << int(type) << b << c << m; };
        row("plain_1", T::plain_1, "plain_1", "plain_1", "plain_1");
        row("basic_2", T::basic_2, "basic_2", "basic_2", "basic_2");
        row("dark_1", T::dark_1, "dark_1", "dark_1", "dark_1");
        row("general", T::general, "general", "general", "general");
        row("secondary", T::secondary, "secondary", "secondary", "secondary");
        row("error", T::error, "error", "error", "error");
        row("success", T::success, "success", "success", "success");
        row("plain_2", T::plain_2, "plain_2", none, none);
        row("light", T::light, "light", none, none);
        row("generalV2", T::generalV2, "general_v2", none, none);
        row("secondaryV2", T::secondaryV2, "secondary_v2", none, none);
        row("dark_2", T::dark_2, none, "dark_2", none);
        row("superdark", T::superdark, "superdark", "superdark", none);
        row("tertiary", T::tertiary, none, "tertiary", "tertiary");
        row("green", T::green, "green", none, "green");
        row("hint", T::hint, none, "hint", none);
        row("plain text has no marker", T::text, none, none, none);
    }
    void markerColours() {
        QFETCH(int, type);
        QFETCH(QString, basic);
        QFETCH(QString, classic);
        QFETCH(QString, modern);
        const auto t = T::Value(type);
        QCOMPARE(ToolsRichText::markerColorRole(t, Preset::basic), basic);
        QCOMPARE(ToolsRichText::markerColorRole(t, Preset::classic), classic);
        QCOMPARE(ToolsRichText::markerColorRole(t, Preset::modern), modern);
    }

    // Every marker the table draws is a colour the preset really has.
    void markerRolesExistInTheirPreset() {
        // Default-made configs are turned into JSON, whose keys are the colour names the roles
        // have to match.
        const std::array<std::pair<Preset, ordered_json>, 3> presets{
            std::pair{Preset::basic, DesignConfigBasic{}.toJson()},
            std::pair{Preset::classic, DesignConfigClassic{}.toJson()},
            std::pair{Preset::modern, DesignConfigModern{}.toJson()}};
        for (const auto& [preset, record] : presets) {
            int drawn = 0;
            for (const auto type : T::colors) {
                const QString role = ToolsRichText::markerColorRole(type, preset);
                // An undrawn type needs no colour in the preset, so it is neither looked up nor
                // counted.
                if (role == ToolsRichText::transparent) continue;
                ++drawn;
                QVERIFY2(record.contains(role.toStdString()),
                         qPrintable(role + QStringLiteral(" in preset ") +
                                    QString::number(int(preset))));
                QVERIFY(record[role.toStdString()].is_string());
            }
            // Without this floor, a table that answered "transparent" to everything would skip
            // each type and pass.
            QVERIFY(drawn >= 11);
        }
    }

    // A blank before the sign becomes a no-break space, and so does one between two numbers right
    // before it. That keeps a price on one line while the blanks in the rest of the name can still
    // break.
    void dishName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("thousands with the sign")
            << "Пицца 30 см 1 200 ₽" << nb("Пицца 30 см 1_200_₽");
        QTest::newRow("price") << "Суп 350 ₽" << nb("Суп 350_₽");
        // The 2 is followed by a word and not by a number, so its blanks stay plain.
        QTest::newRow("count is not part of the price")
            << "Набор 2 шт 990 ₽" << nb("Набор 2 шт 990_₽");
        // "1 2" is not followed by the sign, so the pair is "2 3" and the first blank stays plain.
        QTest::newRow("leftmost pair that ends in the sign") << "1 2 3 ₽" << nb("1 2_3_₽");
        QTest::newRow("two prices") << "12 345 ₽ или 5 ₽" << nb("12_345_₽ или 5_₽");
        QTest::newRow("no price") << "Без цены"
                                  << "Без цены";
        QTest::newRow("sign without a blank") << "100₽"
                                              << "100₽";
        // A no-break space is not taken for a blank, so preparing a name twice changes nothing
        // more.
        QTest::newRow("already joined") << nb("5_₽") << nb("5_₽");
        QTest::newRow("only ASCII digits count") << "٣ ₽"
                                                 << "٣ ₽";
        QTest::newRow("empty") << ""
                               << "";
    }
    void dishName() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(ToolsRichText::prepareDishName(name), expected);
    }

    // The scan gives what the two global regex replacements give, on many odd inputs.
    void dishNameAgreesWithTheRegexForm() {
        // This form has to run first. After it the joined price has no plain blank left, and the
        // second pattern finds only single numbers.
        const QRegularExpression two(QStringLiteral("(\\d+) (\\d+) ₽"));
        const QRegularExpression one(QStringLiteral("(\\d+) ₽"));
        const QString nbsp(QChar(0x00A0));
        // Six characters, the no-break space among them, so that even short random texts often
        // hold a price or nearly one.
        const QString alphabet = QStringLiteral("12 ₽a") + nbsp;
        // The fixed seed gives the same 5000 texts on each run, so a mismatch can be repeated.
        QRandomGenerator random(20261216);
        for (int round = 0; round < 5000; ++round) {
            QString text;
            // The bound is exclusive: lengths run from 0 to 13, the empty text included.
            const int length = random.bounded(14);
            for (int i = 0; i < length; ++i) text += alphabet[random.bounded(alphabet.size())];
            QString viaRegex = text;
            viaRegex.replace(two, QStringLiteral("\\1") + nbsp + QStringLiteral("\\2") + nbsp +
                                      QStringLiteral("₽"));
            viaRegex.replace(one, QStringLiteral("\\1") + nbsp + QStringLiteral("₽"));
            QCOMPARE(ToolsRichText::prepareDishName(text), viaRegex);
        }
        // Two runs of 5000 digits each. The expected text is put together by hand here and does
        // not go through the patterns.
        const QString digits(5000, u'9');
        QCOMPARE(ToolsRichText::prepareDishName(digits + u' ' + digits + QStringLiteral(" ₽")),
                 digits + nbsp + digits + nbsp + QStringLiteral("₽"));
    }

    // A size fits when it is at most largestFitting. The base is tried first; if it is too large,
    // whole sizes down to half of it are searched, and the half is taken even when it does not
    // fit. maxProbes holds the search to halving: 30 steps below 60 need about 5 probes after the
    // first.
    void fontSize_data() {
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("largestFitting");
        QTest::addColumn<double>("expected");
        QTest::addColumn<int>("maxProbes");
        QTest::newRow("fits at the base size") << 60.0 << 1.0 << 100.0 << 60.0 << 1;
        QTest::newRow("largest whole size that fits") << 60.0 << 1.0 << 45.0 << 45.0 << 6;
        QTest::newRow("only the lower bound fits") << 60.0 << 1.0 << 30.0 << 30.0 << 6;
        QTest::newRow("nothing fits: half the base") << 60.0 << 1.0 << 10.0 << 30.0 << 6;
        // The search runs on unscaled sizes and the scale is applied to its result: 45 * 1.5 =
        // 67.5.
        QTest::newRow("text scale multiplies") << 60.0 << 1.5 << 45.0 << 67.5 << 6;
        // Half of 61 is 30.5, and the lower bound is rounded down to 30.
        QTest::newRow("odd base, nothing fits: rounded down") << 61.0 << 1.0 << 0.0 << 30.0 << 7;
        QTest::newRow("odd base") << 61.0 << 1.0 << 40.0 << 40.0 << 7;
        QTest::newRow("fractional base that fits is kept") << 45.5 << 1.0 << 45.7 << 45.5 << 1;
        // 45.5 fails, and the next size tried below is whole, so the answer is 45 and not 45.2.
        QTest::newRow("fractional base searched in whole sizes")
            << 45.5 << 1.0 << 45.2 << 45.0 << 6;
        // Half of 1 rounds down to 0, so the result can be 0 when nothing fits.
        QTest::newRow("tiny base") << 1.0 << 1.0 << -1.0 << 0.0 << 3;
        QTest::newRow("zero base falls back to 60") << 0.0 << 1.0 << 50.0 << 50.0 << 6;
        QTest::newRow("negative base falls back to 60") << -8.0 << 1.0 << 100.0 << 60.0 << 1;
        QTest::newRow("not a number falls back to 60")
            << std::numeric_limits<double>::quiet_NaN() << 1.0 << 100.0 << 60.0 << 1;
        // The base is cut to 10000, which leaves 5000 to 10000 to search: about 13 halvings after
        // the first probe.
        QTest::newRow("huge base is capped") << 1e12 << 1.0 << 7000.0 << 7000.0 << 14;
    }
    void fontSize() {
        QFETCH(double, base);
        QFETCH(double, scale);
        QFETCH(double, largestFitting);
        QFETCH(double, expected);
        QFETCH(int, maxProbes);
        // Has to exist before the call, because the message checked at the end is read from its
        // log.
        TestServices services;
        QList<double> probes;
        const double size = ToolsRichText::_calculateFontSize(base, scale, [&](double x) {
            // Noting each tried size lets the test judge the way to the result as well as the
            // result.
            probes << x;
            return x <= largestFitting;
        });
        QCOMPARE(size, expected);
        QVERIFY2(probes.size() <= maxProbes, qPrintable(QString::number(probes.size())));
        // Whole sizes only below the base; never above its ceiling.
        const double start = (std::isfinite(base) && base > 0) ? std::min(base, 10000.0) : 60.0;
        // Starts at 1 because the first probe is the base itself, which may have a fraction.
        for (qsizetype i = 1; i < probes.size(); ++i) {
            QCOMPARE(probes[i], std::floor(probes[i]));
            QVERIFY(probes[i] >= std::floor(start / 2) && probes[i] <= std::ceil(start));
        }
        // Written as a negated condition so that NaN, for which base > 0 is false, counts as a bad
        // base along with zero and negative ones.
        if (!(std::isfinite(base) && base > 0))
            QVERIFY(services.logContains(QStringLiteral("Недопустимый размер шрифта")));
    }
};

QTEST_GUILESS_MAIN(TestToolsRichText)
#include "test_tools_rich_text.moc"
