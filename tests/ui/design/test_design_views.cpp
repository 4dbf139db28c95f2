/*
 * Tests the display's root window and the view singletons behind it: a startup failure takes the
 * place of the home screen, a clean start shows that screen and scales with the window, and
 * colours and fonts follow the chosen preset. Each test creates its BrandingServices before it
 * touches a view. StartupStatus is static and outlives a test, so it is cleared in between.
 */
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

#include "app/libs/orvane_core/models/orvane_events.h"
#include "app/startup_status.h"
#include "app_window.h"
#include "branding_fixture.h"
#include "views/design.h"
#include "views/scale.h"
#include "views/texts.h"

Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

class TestDesignViews : public QObject {
    Q_OBJECT

    static QObject* find(QQuickWindow* window, const char* name) {
        return findNamed<QObject>(window, QString::fromLatin1(name));
    }

private Q_SLOTS:
    // QtTest runs this after each test, even a failed one, so a reported error cannot reach the
    // next window.
    void cleanup() { StartupStatus::clear(); }

    void brokenPackagedFileIsShown() {
        BrandingServices s;
        // Reported before the root is shown, so the window has to pick the error up as it loads.
        StartupStatus::report(QStringLiteral("assets/build_config.json"),
                              QStringLiteral("JSON: unexpected end of input"));
        AppWindow view;
        QVERIFY(view.showRoot());
        auto* text = find(view.window, "startupErrorText");
        QVERIFY(text);
        QVERIFY(
            text->property("text").toString().contains(QStringLiteral("assets/build_config.json")));
        QVERIFY(find(view.window, "startupError")->property("visible").toBool());
        QVERIFY(!find(view.window, "ScreenHome"));
    }

    void cleanStartShowsTheHomeScreenAndScales() {
        BrandingServices s;
        s.install("{}");
        AppWindow view;
        QVERIFY(view.showRoot());
        QVERIFY(find(view.window, "ScreenHome"));
        QVERIFY(!find(view.window, "startupError")->property("visible").toBool());
        QQuickWindow* window = view.window;
        QSignalSpy spy(Scale::instance(), &Scale::scaleChanged);
        window->resize(1920, 1080);
        // 1080 / 768 = 1.40625, so h(70) below gives 98.4375. The resize may take effect later,
        // hence the waiting compare.
        QTRY_COMPARE(Scale::instance()->factorH(), 1.40625);
        QVERIFY(spy.count() >= 1);
        QCOMPARE(Scale::instance()->h(70), 70 * 1.40625);
    }

    void designFollowsTheDebugChoices() {
        BrandingServices s;
        s.install("{}");
        Design* design = Design::instance();
        QCOMPARE(design->color(QStringLiteral("plain_1"), QStringLiteral("plain_1"),
                               QStringLiteral("plain_1")),
                 QColor::fromRgba(0xFFFEFEFE));
        QSignalSpy spy(design, &Design::designChanged);
        sl<ServiceOrvaneDesign>()->setDesignConfigType(QStringLiteral("classic"));
        QCOMPARE(spy.count(), 1);
        QVERIFY(design->isClassic());
        QVERIFY(design->isDark());
        QCOMPARE(design->dividerSize(), 1.5);
        // Only the second name differs, so this colour shows that classic reads the second
        // argument.
        QCOMPARE(design->color(QStringLiteral("plain_1"), QStringLiteral("general"),
                               QStringLiteral("plain_1")),
                 QColor::fromRgba(0xFFD1B155));
        const QFont title =
            design->font(QStringLiteral("big"), QStringLiteral("title"), QStringLiteral("big"));
        QCOMPARE(title.pixelSize(), 70);
        QCOMPARE(title.family(), QStringLiteral("Helsa Display"));
        QCOMPARE(Texts::instance()->upper(QStringLiteral("orderTitle")), QStringLiteral("ЗАКАЗ"));
        // 21 ends in 1 and takes the singular.
        QCOMPARE(Texts::instance()->pluralBonus(21), QStringLiteral("Балл"));
    }
};

QTEST_MAIN(TestDesignViews)
#include "test_design_views.moc"
