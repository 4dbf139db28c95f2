/*
 * Checks how amounts are turned into display text, once for exact Decimal values and once for
 * doubles. The two mappers differ on purpose in these tables: the Decimal one pads to two fraction
 * digits but keeps a third, while the double one cuts after the second. Further tables cover how
 * many decimal places an amount needs and rounding to whole units by a rule. Each table row goes
 * through a newly built mapper, so no state carries over between rows.
 */
#include <QtTest>

#include "app/tools/tools_mapper.h"
#include "app/tools/tools_mapper_decimal.h"

namespace {
// Examples are written with "_" standing for the no-break space.
QString nb(const char* text) {
    // The swap happens after decoding, so each underscore becomes exactly one U+00A0 character. An
    // expected text can therefore not contain a real underscore.
    return QString::fromUtf8(text).replace(u'_', QChar(0x00A0));
}
}  // namespace

class TestToolsMapper : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The last three columns are one value in three forms: plain with two places, grouped by
    // thousands, and grouped with the fraction left out when it is zero.
    void decimalTexts_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("two");
        QTest::addColumn<QString>("grouped");
        QTest::addColumn<QString>("optional");
        QTest::newRow("millions") << "1234567"
                                  << "1234567.00" << nb("1_234_567.00") << nb("1_234_567");
        QTest::newRow("three digits") << "999"
                                      << "999.00"
                                      << "999.00"
                                      << "999";
        // A separator goes before every third character from the right while something is left in
        // front, and the minus sign counts. In -123 three digits leave the sign over, giving
        // "-_123".
        QTest::newRow("minus counts as a character")
            << "-123.4"
            << "-123.40" << nb("-_123.40") << nb("-_123.40");
        // Same rule: after 234 the remaining "-1" is too short for a second separator.
        QTest::newRow("negative thousands") << "-1234"
                                            << "-1234.00" << nb("-1_234.00") << nb("-1_234");
        QTest::newRow("whole") << "12"
                               << "12.00"
                               << "12.00"
                               << "12";
        // The optional form drops a fraction whole or not at all: 12.5 becomes 12.50, not 12.5.
        QTest::newRow("one digit fraction") << "12.5"
                                            << "12.50"
                                            << "12.50"
                                            << "12.50";
        QTest::newRow("trailing zeros dropped") << "12.50"
                                                << "12.50"
                                                << "12.50"
                                                << "12.50";
        QTest::newRow("million") << "1000000"
                                 << "1000000.00" << nb("1_000_000.00") << nb("1_000_000");
        QTest::newRow("tenth") << "0.1"
                               << "0.10"
                               << "0.10"
                               << "0.10";
        // Two places are a minimum for Decimal, so the third digit survives. The double table
        // below gives 0.12 for the same number.
        QTest::newRow("three digits kept") << "0.125"
                                           << "0.125"
                                           << "0.125"
                                           << "0.125";
        QTest::newRow("1200") << "1200"
                              << "1200.00" << nb("1_200.00") << nb("1_200");
        QTest::newRow("120.5") << "120.5"
                               << "120.50"
                               << "120.50"
                               << "120.50";
        QTest::newRow("zero") << "0"
                              << "0.00"
                              << "0.00"
                              << "0";
    }
    void decimalTexts() {
        QFETCH(QString, value);
        const ToolsMapperDecimal m;
        // Parsed from text, so the value never passes through a double and keeps its exact digits.
        const Decimal d = Decimal::parse(value);
        // QTEST compares the result with the named column of the current row.
        QTEST(m.twoAfterDot(d), "two");
        QTEST(m.roundPrice_twoAfterDot(d), "grouped");
        QTEST(m.roundPrice_optionalDot(d), "optional");
    }

    void realTexts_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("two");
        QTest::addColumn<QString>("optional");
        // Rounding would give 12.35 here; the extra digits are cut instead.
        QTest::newRow("cut not rounded") << 12.349 << "12.34"
                                         << "12.34";
        // The cut goes towards zero: rounding down would give -5.68.
        QTest::newRow("negative cut") << -5.678 << "-5.67"
                                      << "-5.67";
        QTest::newRow("million") << 1000000.0 << "1000000.00" << nb("1_000_000");
        QTest::newRow("tenth") << 0.1 << "0.10"
                               << "0.10";
        // Whether a fraction is shown is decided after the cut: 1.005 becomes 1.00, so the
        // optional form is just 1.
        QTest::newRow("1.005 just below") << 1.005 << "1.00"
                                          << "1";
        QTest::newRow("0.125") << 0.125 << "0.12"
                               << "0.12";
        QTest::newRow("seven") << 7.0 << "7.00"
                               << "7";
        // Once the cut leaves nothing but zeros, the minus sign must go too, or the text would
        // read -0.00.
        QTest::newRow("tiny negative is zero") << -0.001 << "0.00"
                                               << "0";
        QTest::newRow("large") << 12345678.9 << "12345678.90" << nb("12_345_678.90");
        // Infinity has no digits to show and falls back to the text for zero.
        QTest::newRow("not finite") << std::numeric_limits<double>::infinity() << "0.00"
                                    << "0";
        // The binary product with 100 lies just below these: the cut works on the shortest text.
        QTest::newRow("8.2 is not 8.19") << 8.2 << "8.20"
                                         << "8.20";
        QTest::newRow("0.29 is not 0.28") << 0.29 << "0.29"
                                          << "0.29";
        QTest::newRow("19.99 is not 19.98") << 19.99 << "19.99"
                                            << "19.99";
        QTest::newRow("-8.2") << -8.2 << "-8.20"
                              << "-8.20";
        QTest::newRow("4.35") << 4.35 << "4.35"
                              << "4.35";
    }
    void realTexts() {
        QFETCH(double, value);
        const ToolsMapper m;
        QTEST(m.twoAfterDot(value), "two");
        QTEST(m.roundPrice_optionalDot(value), "optional");
    }

    // The answer in these rows is 0 or 2: a single fraction digit, as in 123.5, still asks for two
    // places.
    void decimalPlaces_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("places");
        QTest::newRow("whole") << "1234" << 0;
        QTest::newRow("half") << "123.5" << 2;
        // Unlike the double texts, this rounds to cents first: 12.005 becomes 12.01 and needs two
        // places, while 12.004 in the next row becomes 12.00 and needs none.
        QTest::newRow("rounds up to a cent") << "12.005" << 2;
        QTest::newRow("rounds away to nothing") << "12.004" << 0;
        QTest::newRow("negative cent") << "-0.01" << 2;
        // Zeros written after the dot do not count as a fraction.
        QTest::newRow("zero fraction") << "7.000" << 0;
    }
    void decimalPlaces() {
        QFETCH(QString, value);
        QTEST(ToolsMapperDecimal().decimalPlaces(Decimal::parse(value)), "places");
    }

    void roundByRule_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("expected");
        QTest::newRow("down") << "123.99" << int(RoundingRule::down) << "123";
        QTest::newRow("up") << "123.01" << int(RoundingRule::up) << "124";
        QTest::newRow("up whole") << "1234" << int(RoundingRule::up) << "1234";
        // Down means towards minus infinity, not towards zero, so -2.5 goes to -3, and up takes it
        // to -2.
        QTest::newRow("down negative") << "-2.5" << int(RoundingRule::down) << "-3";
        QTest::newRow("up negative") << "-2.5" << int(RoundingRule::up) << "-2";
        // With no rule the amount passes through with its fraction intact.
        QTest::newRow("none") << "123.56" << int(RoundingRule::none) << "123.56";
        QTest::newRow("none half") << "0.5" << int(RoundingRule::none) << "0.5";
        QTest::newRow("down half") << "0.5" << int(RoundingRule::down) << "0";
        QTest::newRow("up half") << "0.5" << int(RoundingRule::up) << "1";
        // A whole negative amount must stay put; stepping down one for every negative value would
        // give -4.
        QTest::newRow("down whole negative") << "-3" << int(RoundingRule::down) << "-3";
    }
    void roundByRule() {
        QFETCH(QString, value);
        QFETCH(int, rule);
        QTEST(
            ToolsMapperDecimal().roundByRule(Decimal::parse(value), RoundingRule(rule)).toString(),
            "expected");
    }
};

// Text formatting needs no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestToolsMapper)
#include "test_tools_mapper.moc"
