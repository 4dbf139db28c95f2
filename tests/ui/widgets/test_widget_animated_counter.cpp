/*
 * Checks a counter that writes a number with grouped digits and runs from its old value to a new
 * one along an ease curve. The text rules are tested on formatNumber alone; the rest goes through
 * Counter, which builds the QML item in a window and takes the state object out of it. A test
 * changes properties on the item, moves the state's animation to a chosen time by hand and reads
 * the item's text, so no result depends on the real clock. The branding has to be installed before
 * a Counter is built, because the item takes its text style from the design.
 */
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantAnimation>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

#include "app_window.h"
#include "branding_fixture.h"
#include "qml_test_support.h"
#include "views/widgets/widget_animated_counter_state.h"

Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
// One counter in a window, built with `value` as its first value.
struct Counter {
    AppWindow view;
    QQuickWindow* window = nullptr;
    QQuickItem* item = nullptr;
    WidgetAnimatedCounterState* state = nullptr;

    // The arguments are pasted into QML source, so a separator, prefix or suffix must not contain
    // a quote or a backslash. Prefix and suffix go in through one arg() call, which keeps a marker
    // inside the prefix from being replaced by the suffix.
    Counter(double value, const QString& separator, int precision, const QString& prefix = {},
            const QString& suffix = {}) {
        view.show(QStringLiteral(" GS.WidgetAnimatedCounter { objectName: \"counter\"\n"
                                 "  textStyle: GS.Design.styles.basic; duration: 2000\n"
                                 "  value: %1; separator: \"%2\"; precision: %3\n"
                                 "  prefix: \"%4\"; suffix: \"%5\" }")
                      .arg(value)
                      .arg(separator)
                      .arg(precision)
                      .arg(prefix, suffix)
                      .toUtf8(),
                  300, 80, "white");
        window = view.window;
        item = findNamed(window, QStringLiteral("counter"));
        // The state stays null when the QML did not load or has no such item.
        if (item) state = item->property("counter").value<WidgetAnimatedCounterState*>();
    }
    QString text() const { return item->property("text").toString(); }
    // Holds the count at `ms` into its run, as a frame at that time would draw it.
    void stepTo(int ms) const {
        // Paused first, so that the running clock cannot move the count between this call and the
        // check. Setting the time updates the value at once, and reaching the full duration ends
        // the animation, so stepTo(2000) leaves the counter stopped.
        state->animation()->pause();
        state->animation()->setCurrentTime(ms);
    }
};
}  // namespace

class TestWidgetAnimatedCounter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numberText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << 0 << " "
                              << "0";
        QTest::newRow("thousands, blank") << 1234.0 << 0 << " "
                                          << "1 234";
        QTest::newRow("millions") << 1234567.0 << 0 << " "
                                  << "1 234 567";
        QTest::newRow("three digits stay whole") << 999.0 << 0 << "."
                                                 << "999";
        // Rounding comes before grouping: 999.6 becomes 1000 and only then gets its separator.
        // Grouped first, it would read 1000.
        QTest::newRow("rounded up into a new group") << 999.6 << 0 << "."
                                                     << "1.000";
        // The separator goes between groups only; the decimal mark is a stop whatever the
        // separator is. So 1234.5 becomes 1234.50 and then 1.234.50.
        QTest::newRow("two decimals, stop as separator") << 1234.5 << 2 << "."
                                                         << "1.234.50";
        QTest::newRow("discount with decimals") << 150.5 << 2 << " "
                                                << "150.50";
        QTest::newRow("decimals rounded") << 12.349 << 1 << " "
                                          << "12.3";
        // The minus sign does not count as a digit of a group.
        QTest::newRow("negative") << -1234.0 << 0 << " "
                                  << "-1 234";
        QTest::newRow("no separator") << 1234567.0 << 0 << ""
                                      << "1234567";
        // The grouping runs over the whole text, so four fraction digits are grouped too.
        QTest::newRow("long fraction grouped") << 1234.5678 << 4 << " "
                                               << "1 234.5 678";
    }
    void numberText() {
        QFETCH(double, value);
        QFETCH(int, precision);
        QFETCH(QString, separator);
        QFETCH(QString, expected);
        QCOMPARE(WidgetAnimatedCounterState::formatNumber(value, precision, separator), expected);
    }

    void firstValueShowsAtOnce() {
        QmlWarnings warnings;
        BrandingServices s;
        s.install("{}");
        Counter counter(1234, QStringLiteral(" "), 0, QStringLiteral("+ "), QStringLiteral(" ₽"));
        QVERIFY(counter.state);
        QCOMPARE(counter.text(), QStringLiteral("+ 1 234 ₽"));
        // The first value is not counted up from zero. It is stored as the previous value too, so
        // a later change starts from 1234.
        QVERIFY(!counter.state->running());
        QCOMPARE(counter.state->previousValue(), 1234.0);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void countsFromThePreviousValueWithTheEaseCurve() {
        QmlWarnings warnings;
        BrandingServices s;
        s.install("{}");
        Counter counter(0, QStringLiteral(" "), 0);
        QVERIFY(QTest::qWaitForWindowExposed(counter.window));
        QCOMPARE(counter.text(), QStringLiteral("0"));

        // Setting the property on the item is enough to start the run; the state is not called
        // directly.
        counter.item->setProperty("value", 1234.0);
        QVERIFY(counter.state->running());
        QCOMPARE(counter.state->previousValue(), 0.0);
        QCOMPARE(counter.state->animation()->duration(), 2000);
        counter.stepTo(0);
        QCOMPARE(counter.text(), QStringLiteral("0"));
        counter.stepTo(1000);
        // 1000 of 2000 ms is a progress of 0.5. A straight line would give 1234 * 0.5 = 617 there,
        // and the curve has to be beyond that.
        const double half = 1234 * WidgetAnimatedCounterState::easeCurve().valueForProgress(0.5);
        QVERIFY(half > 617);  // eased: past the straight line at half time
        QCOMPARE(counter.state->shownValue(), half);
        // The count itself keeps its fraction; rounding happens only in the text.
        QCOMPARE(counter.text(), WidgetAnimatedCounterState::formatNumber(half, 0, " "));
        counter.stepTo(2000);
        QCOMPARE(counter.text(), QStringLiteral("1 234"));
        QVERIFY(!counter.state->running());

        // Same value again: nothing restarts.
        counter.item->setProperty("value", 1234.0);
        // A restart would show here as a running animation, with the text falling back towards its
        // start.
        QVERIFY(!counter.state->running());
        QCOMPARE(counter.text(), QStringLiteral("1 234"));
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void aNewValueMidwayCountsFromTheLastTarget() {
        QmlWarnings warnings;
        BrandingServices s;
        s.install("{}");
        Counter counter(100, QStringLiteral("."), 2);
        QCOMPARE(counter.text(), QStringLiteral("100.00"));
        counter.item->setProperty("value", 2000.0);
        // Leaves the run to 2000 a quarter of the way through, with a number between 100 and 2000
        // on screen.
        counter.stepTo(500);
        counter.item->setProperty("value", 50.0);
        // The new run starts from the target of the interrupted one, not from the number shown at
        // that moment, so its first frame reads 2.000.00.
        QCOMPARE(counter.state->previousValue(), 2000.0);
        QVERIFY(counter.state->running());
        counter.stepTo(0);
        QCOMPARE(counter.text(), QStringLiteral("2.000.00"));
        counter.stepTo(2000);
        QCOMPARE(counter.text(), QStringLiteral("50.00"));
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void withoutDurationTheNewValueShowsAtOnce() {
        QmlWarnings warnings;
        BrandingServices s;
        s.install("{}");
        Counter counter(0, QStringLiteral(" "), 0);
        QVERIFY(QTest::qWaitForWindowExposed(counter.window));
        // Set before the value, because the change of value is what starts a run and it goes by
        // the duration in force then.
        counter.item->setProperty("duration", 0);
        // No duration: nothing to count, the new value is drawn as it is.
        counter.item->setProperty("value", 5000.0);
        QVERIFY(!counter.state->running());
        QCOMPARE(counter.text(), QStringLiteral("5 000"));
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }
};

QTEST_MAIN(TestWidgetAnimatedCounter)
#include "test_widget_animated_counter.moc"
