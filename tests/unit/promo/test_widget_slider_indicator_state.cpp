/*
 * Pins down what the slider indicator shows for a given page count, page index, design preset and
 * dark flag. The calls under test are static, so no indicator object is built and no state passes
 * between cases. Qt Test pairs a slot with the one of the same name ending in _data: that one
 * fills a table, and the test slot then runs once per row and fetches its columns by name.
 */
#include <QtTest>

#include "views/promo/widget_slider_indicator_state.h"

using Preset = DesignSwitch::Preset;
using State = WidgetSliderIndicatorState;
// A type must be known to the meta-type system before it can serve as a column in addColumn and
// QFETCH. Form is not registered, so its values travel through the table as int.
Q_DECLARE_METATYPE(Preset)
Q_DECLARE_METATYPE(State::Style)

class TestWidgetSliderIndicatorState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void form_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("form");
        // The rows sit on both sides of each threshold: 0 and 1 give no indicator, 2 to 5 give
        // dots, and 6 or more give text.
        QTest::newRow("none") << 0 << int(State::Form::none);
        QTest::newRow("one page") << 1 << int(State::Form::none);
        QTest::newRow("two pages") << 2 << int(State::Form::dots);
        QTest::newRow("five pages") << 5 << int(State::Form::dots);
        QTest::newRow("six pages") << 6 << int(State::Form::text);
        QTest::newRow("forty pages") << 40 << int(State::Form::text);
    }
    void form() {
        QFETCH(int, count);
        QFETCH(int, form);
        QCOMPARE(int(State::form(count)), form);
    }

    void pageText() {
        // The index is zero-based and the label one-based, so index 11 of 12 reads "12 / 12".
        QCOMPARE(State::text(0, 6), QStringLiteral("1 / 6"));
        QCOMPARE(State::text(11, 12), QStringLiteral("12 / 12"));
    }

    void style_data() {
        QTest::addColumn<Preset>("preset");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<State::Style>("expected");
        // Leaves lineHeight and weight at their defaults, so the basic and classic rows also check
        // that those two stay unset. The modern rows assign them afterwards.
        auto style = [](QString bg, double dotsRadius, QString textStyle, QString textColor,
                        State::Dot current, State::Dot other) {
            State::Style s;
            s.background = bg;
            s.dotsRadius = dotsRadius;
            s.textStyle = textStyle;
            s.textColor = textColor;
            s.current = current;
            s.other = other;
            return s;
        };
        QTest::newRow("basic dark")
            << Preset::basic << true
            << style("basic_1", 12, "small_2", "light", {10, "secondary", 255, {}, 0},
                     {10, {}, 255, "light", 1.5});
        QTest::newRow("basic light")
            << Preset::basic << false
            << style("basic_3", 12, "small", "plain_1", {10, "secondary", 255, {}, 0},
                     {10, {}, 255, "secondary", 1.5});
        // Classic must look the same in dark and light, so both rows share one expected value.
        // addRow is used because it formats the row name.
        for (bool dark : {true, false}) {
            QTest::addRow("classic %s", dark ? "dark" : "light")
                << Preset::classic << dark
                << style("basic_3", 0, "small", "basic_1", {10, "general", 255, {}, 0},
                         {10, "basic_2", 102, {}, 0});
        }
        State::Style modernDark =
            style("basic_1", 0, "small_2", "basic_3", {10, "secondary", 255, {}, 0},
                  {6, {}, 255, "basic_3", 2.0});
        modernDark.lineHeight = 1.0;
        modernDark.weight = 700;
        State::Style modernLight =
            style("plain_1", 0, "small_2", "basic_1", {10, "secondary", 255, {}, 0},
                  {6, {}, 255, "basic_2", 2.0});
        modernLight.lineHeight = 1.0;
        modernLight.weight = 700;
        QTest::newRow("modern dark") << Preset::modern << true << modernDark;
        QTest::newRow("modern light") << Preset::modern << false << modernLight;
    }
    void style() {
        QFETCH(Preset, preset);
        QFETCH(bool, dark);
        QFETCH(State::Style, expected);
        const State::Style s = State::style(preset, dark);
        // Comparing field by field makes a failure point at the field that differs instead of at
        // the whole style.
        QCOMPARE(s.background, expected.background);
        QCOMPARE(s.dotsRadius, expected.dotsRadius);
        QCOMPARE(s.textStyle, expected.textStyle);
        QCOMPARE(s.textColor, expected.textColor);
        QVERIFY(s.lineHeight == expected.lineHeight);
        QVERIFY(s.weight == expected.weight);
        QVERIFY(s.current == expected.current);
        QVERIFY(s.other == expected.other);
    }
};

QTEST_GUILESS_MAIN(TestWidgetSliderIndicatorState)
#include "test_widget_slider_indicator_state.moc"
