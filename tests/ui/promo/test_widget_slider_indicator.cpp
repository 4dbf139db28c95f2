/*
 * Shows the page indicator in a small window of its own and checks what it draws for different
 * page counts and design presets. Each test first wires the services and, where needed, picks a
 * preset, then builds an Indicator, which loads a QML snippet and keeps its window and root item.
 * The tests then find the parts by object name in the visual tree and compare sizes, colours and
 * text. The services have to exist before the window and outlive it, so they are declared first in
 * each test.
 */
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

#include "app_window.h"
#include "branding_fixture.h"
#include "qml_test_support.h"

Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
// Depth first, with a parent ahead of its children and the root itself included. Several items may
// share a name, so all matches are returned; a null root gives an empty list.
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    if (!root) return found;
    if (root->objectName() == name) found << root;
    for (auto* child : root->childItems()) found << itemsNamed(child, name);
    return found;
}

struct Indicator {
    AppWindow view;
    QQuickWindow* window = nullptr;
    bool exposed = false;
    QQuickItem* root = nullptr;

    // A constructor can't report a failed check to the test, so the result of showing the window
    // is kept in `exposed`, and `root` stays null if the item is not found.
    Indicator(int count, int current) {
        exposed = view.show(QStringLiteral("GS.WidgetSliderIndicator { anchors.centerIn: parent; "
                                           "count: %1; current: %2 }")
                                .arg(count)
                                .arg(current)
                                .toUtf8(),
                            200, 60);
        window = view.window;
        root = findNamed(window, QStringLiteral("WidgetSliderIndicator"));
    }
    // Repeater copies are only in the visual tree, so search that.
    QQuickItem* part(const char* name) const {
        // Takes the first match under the whole window, or null when there is none.
        const auto found = itemsNamed(window->contentItem(), QLatin1String(name));
        return found.isEmpty() ? nullptr : found.first();
    }
    // Searches below the indicator only. With a null root the list is empty too, so check `root`
    // before relying on an empty result.
    QList<QQuickItem*> all(const char* name) const { return itemsNamed(root, QLatin1String(name)); }
};
}  // namespace

class TestWidgetSliderIndicator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onePageShowsNothing() {
        QmlWarnings warnings;
        BrandingServices s;
        s.install("{}");
        Indicator indicator(1, 0);
        QVERIFY(indicator.exposed);
        QVERIFY(indicator.root);
        QVERIFY(!indicator.root->isVisible());
        QCOMPARE(indicator.root->implicitWidth(), 0.0);
        QVERIFY(indicator.all("WidgetSliderIndicator_dot").isEmpty());
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void dotsInTheBasicLightTheme() {
        QmlWarnings warnings;
        BrandingServices s;
        s.install("{}");
        Indicator indicator(3, 1);
        QVERIFY(indicator.exposed);
        QVERIFY(indicator.root->isVisible());
        auto* box = indicator.part("WidgetSliderIndicator_dots");
        QVERIFY(box->isVisible());
        QVERIFY(!indicator.part("WidgetSliderIndicator_text")->isVisible());
        // Colour and radius are read by property name, as the QML rectangle has no public C++
        // class.
        QCOMPARE(box->property("color").value<QColor>(), QColor(0x10, 0x10, 0x10));
        QCOMPARE(box->property("radius").toDouble(), 12.0);
        // Three dots of 10 with 5 between them, 5 of padding around.
        QCOMPARE(box->size(), QSizeF(3 * 10 + 2 * 5 + 2 * 5, 10 + 2 * 5));
        auto* current = indicator.part("WidgetSliderIndicator_currentDot");
        QCOMPARE(current->property("color").value<QColor>(), QColor(0xFE, 0xC0, 0x01));
        // x is relative to the parent item: one dot of 10 plus one gap of 5 gives 15, without the
        // box's padding.
        QCOMPARE(current->x(), 15.0);  // the second dot
        const auto others = indicator.all("WidgetSliderIndicator_dot");
        // The current dot has an object name of its own, so three pages leave two matches here.
        QCOMPARE(others.size(), 2);
        for (auto* dot : others) {
            QCOMPARE(dot->size(), QSizeF(10, 10));
            // Alpha 0 makes the other dots hollow: only their border is seen.
            QCOMPARE(dot->property("color").value<QColor>().alpha(), 0);
            auto* border = dot->property("border").value<QObject*>();
            QCOMPARE(border->property("color").value<QColor>(), QColor(0xFE, 0xC0, 0x01));
            QCOMPARE(border->property("width").toDouble(), 1.5);
        }
        saveScreenshot(indicator.window, QStringLiteral("indicator_dots_basic"));
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void dotsInTheClassicAndModernPresets() {
        QmlWarnings warnings;
        BrandingServices s;
        s.install("{}");
        // The preset is set before the window is built, and the inner scope destroys that window
        // before the next preset is chosen.
        sl<ServiceOrvaneDesign>()->setDesignConfigType(QStringLiteral("classic"));
        {
            Indicator indicator(5, 0);
            const auto others = indicator.all("WidgetSliderIndicator_dot");
            QCOMPARE(others.size(), 4);
            QColor faded(0xD8, 0xD8, 0xD8);  // basic_2 of the classic dark theme
            // 102 of 255 is an opacity of 0.4.
            faded.setAlpha(102);
            QCOMPARE(others.first()->property("color").value<QColor>(), faded);
            QCOMPARE(indicator.part("WidgetSliderIndicator_dots")->property("radius").toDouble(),
                     0.0);
            saveScreenshot(indicator.window, QStringLiteral("indicator_dots_classic"));
        }
        sl<ServiceOrvaneDesign>()->setDesignConfigType(QStringLiteral("modern"));
        {
            Indicator indicator(4, 3);
            const auto others = indicator.all("WidgetSliderIndicator_dot");
            QCOMPARE(others.size(), 3);
            // In this preset the other dots are smaller than the current one, 6 against 10.
            QCOMPARE(others.first()->size(), QSizeF(6, 6));
            auto* border = others.first()->property("border").value<QObject*>();
            QCOMPARE(border->property("width").toDouble(), 2.0);
            QCOMPARE(border->property("color").value<QColor>(), QColor(0xD0, 0xD0, 0xD0));
            QCOMPARE(indicator.part("WidgetSliderIndicator_currentDot")->size(), QSizeF(10, 10));
            saveScreenshot(indicator.window, QStringLiteral("indicator_dots_modern"));
        }
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void sixPagesShowThePageNumber() {
        QmlWarnings warnings;
        BrandingServices s;
        s.install("{}");
        Indicator indicator(6, 0);
        QVERIFY(indicator.exposed);
        auto* box = indicator.part("WidgetSliderIndicator_text");
        QVERIFY(box->isVisible());
        QVERIFY(!indicator.part("WidgetSliderIndicator_dots")->isVisible());
        QCOMPARE(box->size(), QSizeF(50, 20));
        QCOMPARE(box->property("radius").toDouble(), 12.0);
        auto* label = indicator.part("WidgetSliderIndicator_label");
        // `current` counts from 0 and the label from 1, so page 0 of 6 reads "1 / 6".
        QCOMPARE(label->property("text").toString(), QStringLiteral("1 / 6"));
        QCOMPARE(label->property("color").value<QColor>(), QColor(0xFE, 0xFE, 0xFE));
        saveScreenshot(indicator.window, QStringLiteral("indicator_text_basic"));

        // Modern: small_2 at weight 700.
        sl<ServiceOrvaneDesign>()->setDesignConfigType(QStringLiteral("modern"));
        // The preset changes under a live window here, so the first comparison waits for the label
        // to follow; the plain ones below rely on that wait.
        QTRY_COMPARE(label->property("font").value<QFont>().weight(), QFont::Bold);
        // Height 1.0 of a 14 px font: fixed lines of 14 px.
        QCOMPARE(label->property("lineHeightMode").toInt(), 1);
        QCOMPARE(label->property("lineHeight").toDouble(), 14.0);
        // The value is read as AARRGGBB, so both expected colours are opaque.
        QCOMPARE(box->property("color").value<QColor>(),
                 QColor::fromRgba(DesignSwitch::isDark() ? 0xFF202020 : 0xFF000000));
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }
};

QTEST_MAIN(TestWidgetSliderIndicator)
#include "test_widget_slider_indicator.moc"
