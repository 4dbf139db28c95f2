/*
 * Checks the amounts, the loyalty boxes and the colours that the order panel shows for a given
 * order. Each test builds the order as JSON text, hands it to an OrderPanel, shows the panel and
 * reads texts, sizes and colours back from its items by object name. The `_data` slots fill the
 * tables that Qt Test feeds, one row per run, to the slot of the same name. The first context goes
 * in before show(); a second one, set while the panel is visible, is what starts the total's
 * counter. Each test creates its QmlWarnings before the panel and ends by requiring that none were
 * collected.
 */
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

#include "order_panel_fixture.h"
#include "views/home/screen_home_state.h"
#include "views/texts.h"

// A statically linked QML plugin is registered only when its class is named like this. Without it
// the module's types would not be found when the panel is loaded.
Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
// An order whose loyalty numbers, discount and points are `positive` or all zero.
QString orderWith(bool positive, const char* rule = "Down", const char* cost = "1000",
                  const char* discount = nullptr) {
    // An explicit `discount` wins over `positive`: orderWith(false, "Down", "500", "150.5") has a
    // discount of 150.5 while every loyalty number is 0. Only nullptr selects the default; an
    // empty string would leave 'discountAmount' without a value and break the JSON.
    const QString d = discount   ? QString::fromLatin1(discount)
                      : positive ? QStringLiteral("150.5")
                                 : QStringLiteral("0");
    // A single arg() call with six values fills the placeholders in one pass, so text put in for
    // one is never searched for another. %3 and %5 stand twice each: applied promotions equal
    // earned points, and the product's price equals its cost because its quantity is 1. With
    // `positive` and the defaults that gives a product of 1000, a modifier of 10, a discount of
    // 150.5 and 100 points spent.
    return QStringLiteral(
               "{'roundingRule': '%1', 'order': {'id': 'o', 'status': 'New',"
               " 'discountAmount': %2, 'client': {'name': 'Анна'},"
               " 'loyalty': {'loyaltyEnabled': true, 'bonusEarnEnabled': true,"
               "  'promotionsApplied': %3, 'orderPointsEarned': %3, 'orderPointsSpent': %4},"
               " 'orderItems': [{'primary': {'name': 'Суп', 'quantity': 1, 'price': %5,"
               "  'cost': %5, 'modifiers': [{'name': 'Хлеб', 'quantity': 1, 'price': 10,"
               "  'cost': %6}]}}]}}")
        .arg(QString::fromLatin1(rule), d, positive ? QStringLiteral("3") : QStringLiteral("0"),
             positive ? QStringLiteral("100") : QStringLiteral("0"), QString::fromLatin1(cost),
             positive ? QStringLiteral("10") : QStringLiteral("0"));
}
}  // namespace

// Holds no members: each run of a slot makes its own panel and its own order text.
class TestWidgetOrderColours : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void summaryAmounts_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("discountText");
        QTest::addColumn<QString>("totalText");
        // Cost is the product plus its 0-cost modifier; 0 points spent.
        QTest::newRow("no discount") << "Down"
                                     << "500"
                                     << "0"
                                     << "0"
                                     << "500 ₽";
        // 500 - 150.5 = 349.5, which "Down" turns into 349. Only the total is rounded: the
        // discount keeps its decimals, padded to two, and gets a dash in front.
        QTest::newRow("discount with decimals") << "Down"
                                                << "500"
                                                << "150.5"
                                                << "—150.50"
                                                << "349 ₽";
        QTest::newRow("999.6 down") << "Down"
                                    << "999.6"
                                    << "0"
                                    << "0"
                                    << "999 ₽";
        // The same 999.6 as in the row above goes to 1000 here, which also brings in the dot that
        // groups thousands.
        QTest::newRow("999.6 up") << "Up"
                                  << "999.6"
                                  << "0"
                                  << "0"
                                  << "1.000 ₽";
        // "None" keeps the fraction and shows it with two digits. The dot then serves both as the
        // thousands separator and as the decimal point, hence 1.234.50.
        QTest::newRow("1234.5 none") << "None"
                                     << "1234.5"
                                     << "0"
                                     << "0"
                                     << "1.234.50 ₽";
    }
    void summaryAmounts() {
        QFETCH(QString, rule);
        QFETCH(QString, cost);
        QFETCH(QString, discount);
        QFETCH(QString, discountText);
        QFETCH(QString, totalText);
        QmlWarnings warnings;
        OrderPanel p;
        // The toLatin1() temporaries live until the end of this statement, long enough because
        // orderWith copies their text into the QString it returns.
        p.setContext(orderWith(false, rule.toLatin1(), cost.toLatin1(), discount.toLatin1()));
        QVERIFY(p.show());
        QCOMPARE(p.text("WidgetOrderSummary_discount"), discountText);
        // The discount's currency sign is an item of its own with a leading space, so the discount
        // text above is compared without it. The total below carries the sign in its own text.
        QCOMPARE(p.text("WidgetOrderSummary_discountCurrency"), QStringLiteral(" ₽"));
        QCOMPARE(p.text("WidgetOrderSummary_total"), totalText);
        QCOMPARE(p.text("WidgetOrderSummary_totalLabel"),
                 Texts::instance()->upper("orderSummaryTotal"));
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void totalCountsToTheNewAmount() {
        QmlWarnings warnings;
        OrderPanel p;
        p.setContext(orderWith(false, "Down", "500", "0"));
        QVERIFY(p.show());
        // The amount set before show() stands there at once, with no waiting. It is also the value
        // the counter has to start from later.
        QCOMPARE(p.text("WidgetOrderSummary_total"), QStringLiteral("500 ₽"));
        p.setContext(orderWith(false, "Up", "999.6", "0"));
        auto* total = p.item("WidgetOrderSummary_total");
        auto* counter = total->property("counter").value<QObject*>();
        // Read right after the second context, before the waiting loop below lets time pass. A
        // total that jumped straight to the new amount would pass the text check at the end but
        // fail here.
        QCOMPARE(counter->property("running").toBool(), true);
        QCOMPARE(counter->property("previousValue").toDouble(), 500.0);
        // The counter runs in real time, so the text is polled until it reaches 999.6 rounded up.
        // The limit of 10000 ms replaces the default of 5000.
        QTRY_COMPARE_WITH_TIMEOUT(p.text("WidgetOrderSummary_total"), QStringLiteral("1.000 ₽"),
                                  10000);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void loyaltyBoxes_data() {
        QTest::addColumn<bool>("bonusEarn");
        QTest::addColumn<int>("earned");
        QTest::addColumn<bool>("client");
        QTest::addColumn<QString>("counter");
        // Points are grouped with a space and get a plus sign in front, unlike the total, which
        // groups with a dot.
        QTest::newRow("client earns") << true << 1250 << true << "+ 1 250";
        QTest::newRow("anonymous earns nothing") << true << 0 << false << "0";
        // The counter text stays empty because the test does not look at it when the bonuses box
        // is hidden.
        QTest::newRow("no bonus earning") << false << 0 << true << "";
    }
    void loyaltyBoxes() {
        QFETCH(bool, bonusEarn);
        QFETCH(int, earned);
        QFETCH(bool, client);
        QFETCH(QString, counter);
        QmlWarnings warnings;
        OrderPanel p;
        // The first arg() fills %1 and %2 together and the second one fills %3, the only
        // placeholder left by then. That works as long as the client text contains no placeholder.
        // Without a client the whole 'client' key is left out, which makes the order anonymous.
        p.setContext(QStringLiteral("{'order': {'id': 'o', 'status': 'New', 'discountAmount': 0,"
                                    " 'orderItems': [], %1 'loyalty': {'loyaltyEnabled': true,"
                                    " 'bonusEarnEnabled': %2, 'orderPointsEarned': %3}}}")
                         .arg(client ? QStringLiteral("'client': {'name': 'Анна'},") : QString(),
                              bonusEarn ? QStringLiteral("true") : QStringLiteral("false"))
                         .arg(earned));
        QVERIFY(p.show());
        auto* loyalty = p.item("WidgetOrder_loyalty");
        auto* promotions = p.item("WidgetOrder_promotionsBox");
        QVERIFY(loyalty->isVisible());
        QCOMPARE(promotions->height(), 90.0);
        // The order text has no 'promotionsApplied' at all, so this also covers the value shown
        // when the key is absent.
        QCOMPARE(p.text("WidgetOrder_promotionsValue"), QStringLiteral("0"));
        QCOMPARE(p.item("WidgetOrder_bonusesBox")->isVisible(), bonusEarn);
        // Without the bonuses box the promotions box takes the full width. With it the two share
        // the row equally around a gap of 10: in a row 410 wide each box would be 200.
        if (!bonusEarn) {
            QCOMPARE(promotions->width(), loyalty->width());
        } else {
            QCOMPARE(promotions->width(), (loyalty->width() - 10) / 2);
            QCOMPARE(p.text("WidgetOrder_bonusesValue"), counter);
            QCOMPARE(p.text("WidgetOrder_bonusesLabel"),
                     Texts::instance()->upper(client ? "orderFutureBonuses"
                                                     : "orderFutureBonusesAnonym"));
        }
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    // Every colour of the panel from the tables, per preset and theme, with positive amounts
    // and with zeros.
    void coloursPerPreset_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("positive");
        QTest::addColumn<QStringList>("roles");
        // promotions box, promotions text, bonuses box, bonuses text, name, price,
        // modifier price, heading, heading divider, summary label, cost, discount,
        // discount "₽", points, total, summary divider.
        const auto row = [](const char* tag, const char* preset, const char* theme, bool positive,
                            const char* roles) {
            // The roles are found by position, sixteen to a row in the order given above.
            // Splitting at single spaces means that a doubled space would add an empty entry and
            // shift every role after it; a missing space where two literals meet would fuse two
            // roles into one.
            QTest::newRow(tag) << preset << theme << positive
                               << QString::fromLatin1(roles).split(u' ');
        };
        // The empty theme of the basic and classic rows reaches OrderPanel as nullptr.
        row("basic, amounts", "basic", "", true,
            "general basic_3 secondary basic_3 basic_3 basic_3 dark_1 dark_1 basic_2 plain_2 "
            "basic_3 green plain_2 green plain_2 basic_2");
        row("basic, zeros", "basic", "", false,
            "basic_2 basic_1 basic_2 plain_1 basic_3 basic_3 dark_1 dark_1 basic_2 plain_2 "
            "basic_3 basic_2 basic_2 basic_2 plain_2 basic_2");
        row("classic, amounts", "classic", "", true,
            "general basic_3 general dark_1 basic_1 basic_1 tertiary dark_1 secondary basic_3 "
            "basic_1 secondary basic_3 secondary secondary secondary");
        row("classic, zeros", "classic", "", false,
            "superdark basic_1 superdark plain_1 basic_1 basic_1 dark_1 dark_1 secondary basic_3 "
            "basic_1 basic_3 basic_3 basic_3 secondary secondary");
        // The bonuses box and its text share the role `secondary` here, so the text cannot be
        // drawn in its own role and the expected colour comes from readableOn().
        row("modern light, amounts", "modern", "light", true,
            "plain_1 basic_1 secondary secondary basic_3 basic_3 tertiary basic_3 basic_3 basic_1 "
            "basic_1 secondary basic_1 secondary secondary basic_3");
        row("modern light, zeros", "modern", "light", false,
            "dark_1 basic_3 dark_1 plain_1 basic_3 basic_3 dark_1 basic_3 basic_3 basic_1 "
            "basic_1 dark_1 dark_1 dark_1 secondary basic_3");
        row("modern dark, amounts", "modern", "dark", true,
            "plain_1 basic_1 secondary secondary basic_3 basic_3 tertiary basic_3 basic_3 basic_1 "
            "basic_1 basic_1 basic_1 basic_1 basic_1 basic_1");
        row("modern dark, zeros", "modern", "dark", false,
            "dark_1 basic_3 dark_1 plain_1 basic_3 basic_3 dark_1 basic_3 basic_3 basic_1 "
            "basic_1 basic_1 basic_1 basic_1 basic_1 basic_1");
    }
    void coloursPerPreset() {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(bool, positive);
        QFETCH(QStringList, roles);
        QmlWarnings warnings;
        // The temporary byte arrays last until the constructor returns, so their pointers are
        // valid for the whole call.
        OrderPanel p(preset.toLatin1().constData(),
                     theme.isEmpty() ? nullptr : theme.toLatin1().constData());
        p.setContext(orderWith(positive));
        QVERIFY(p.show());
        const auto expect = [&](int i) { return roleColor(roles[i].toLatin1().constData()); };
        // Texts take the table's role where a guest can read it on what is behind them, else the
        // nearest role that reads there.
        const QColor panel = ScreenHomeState::scaffoldColor();
        // Gives the expected colour of a text from its role and from the colour behind it. Boxes
        // and dividers are compared with expect() alone, because nothing has to be read on them as
        // foreground.
        const auto on = [&](int i, const QColor& behind) {
            return Design::instance()->readableOn(expect(i), behind);
        };
        // The texts of each box are judged against the colour of their own box, not against the
        // panel. The value and the label of the promotions box share role 1.
        QCOMPARE(p.color("WidgetOrder_promotionsBox"), expect(0));
        QCOMPARE(p.color("WidgetOrder_promotionsValue"), on(1, expect(0)));
        QCOMPARE(p.color("WidgetOrder_promotionsLabel"), on(1, expect(0)));
        QCOMPARE(p.color("WidgetOrder_bonusesBox"), expect(2));
        QCOMPARE(p.color("WidgetOrder_bonusesValue"), on(3, expect(2)));
        QCOMPARE(p.color("WidgetOrderItem_name"), on(4, panel));
        // The table has no separate role for a modifier's name: it follows the dish name, role 4.
        QCOMPARE(p.color("WidgetOrderModifier_name"), on(4, panel));
        // Dish and modifier prices use the same cell, so its object name occurs more than once in
        // the panel. The search starts from the price item to get the right one.
        QCOMPARE(findNamed(p.item("WidgetOrderItem_price"), "WidgetOrderPriceCell_value")
                     ->property("color")
                     .value<QColor>(),
                 on(5, panel));
        QCOMPARE(findNamed(p.item("WidgetOrderModifier_price"), "WidgetOrderPriceCell_value")
                     ->property("color")
                     .value<QColor>(),
                 on(6, panel));
        QCOMPARE(p.color("WidgetOrderModifiers_heading"), on(7, panel));
        QCOMPARE(p.color("WidgetOrderModifiers_divider"), expect(8));
        // Only classic has the thicker divider of 1.5.
        QCOMPARE(p.item("WidgetOrderModifiers_divider")->height(),
                 preset == u"classic" ? 1.5 : 1.0);
        // Both summary labels share role 9, while their amounts have roles of their own, 10 and
        // 14.
        QCOMPARE(p.color("WidgetOrderSummary_costLabel"), on(9, panel));
        QCOMPARE(p.color("WidgetOrderSummary_totalLabel"), on(9, panel));
        QCOMPARE(p.color("WidgetOrderSummary_cost"), on(10, panel));
        QCOMPARE(p.color("WidgetOrderSummary_discount"), on(11, panel));
        QCOMPARE(p.color("WidgetOrderSummary_discountCurrency"), on(12, panel));
        QCOMPARE(p.color("WidgetOrderSummary_points"), on(13, panel));
        QCOMPARE(p.color("WidgetOrderSummary_total"), on(14, panel));
        QCOMPARE(p.color("WidgetOrderSummary_divider"), expect(15));
        // Text styles: the counter of the boxes is `title` in classic, `basic` elsewhere.
        const auto styleOf = [&](const char* name) {
            return p.item(name)->property("font").value<QFont>().pixelSize();
        };
        // The expected size goes through the same scaling as the panel's fonts, so the check does
        // not depend on the window size. Only the pixel size is compared, not family or weight.
        QCOMPARE(styleOf("WidgetOrder_bonusesValue"),
                 Design::toFont(DesignSwitch::scaledTextStyle(Design::instance()->roleStyle(
                                    preset == u"classic" ? "title" : "basic")))
                     .pixelSize());
        // Turns the row name into part of a file name: "modern light, zeros" becomes
        // "modern-light-zeros". The comma and its space go first; with spaces replaced first the
        // comma would stay.
        const QString tag = QString::fromLatin1(QTest::currentDataTag())
                                .replace(QStringLiteral(", "), QStringLiteral("-"))
                                .replace(u' ', u'-');
        p.screenshot(QStringLiteral("order-colours-") + tag);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included after it.
// Without that include the class has no meta-object code and the program does not link.
QTEST_MAIN(TestWidgetOrderColours)
#include "test_widget_order_colours.moc"
