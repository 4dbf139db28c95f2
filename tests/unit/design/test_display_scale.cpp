/*
 * Checks the screen scale factors worked out from a window size, and the listeners told about each
 * new size. The data rows state the expected factors as plain numbers. The listener tests record
 * calls in a list, so both the order and the number of calls count. Each test builds its own scale
 * object, but h() is static, so a factor could leak from one test into the next.
 */
#include <QtTest>

#include "app/services/service_display_scale.h"
#include "test_support.h"

class TestDisplayScale : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A window wider than it is high is measured against 1024x768: 1920/1024 = 1.875 and 1080/768
    // = 1.40625. Otherwise both sides are divided by 768: 1080/768 = 1.40625 and 1920/768 = 2.5.
    void factors_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("f");
        QTest::addColumn<bool>("wide");
        QTest::newRow("1920x1080")
            << QSizeF(1920, 1080) << 1.0 << 1.875 << 1.40625 << 1.40625 << true;
        QTest::newRow("1080x1920 portrait")
            << QSizeF(1080, 1920) << 1.0 << 1.40625 << 2.5 << 1.40625 << false;
        // A square window counts as not wide, so its width is divided by 768 and not by 1024.
        QTest::newRow("1000x1000") << QSizeF(1000, 1000) << 1.0 << 1.3020833333333333
                                   << 1.3020833333333333 << 1.3020833333333333 << false;
        QTest::newRow("1024x768") << QSizeF(1024, 768) << 1.0 << 1.0 << 1.0 << 1.0 << true;
        // The common factor f is the smaller of the two, here min(1.25, 1.3333) = 1.25, so a
        // design scaled by it fits both ways.
        QTest::newRow("1280x1024 5:4")
            << QSizeF(1280, 1024) << 1.0 << 1.25 << 1.3333333333333333 << 1.25 << true;
        // The pixel ratio leaves the factors as they are. It shows in the log alone, where 1080
        // and 1920 are doubled to 2160 and 3840.
        QTest::newRow("1920x1080 ratio 2")
            << QSizeF(1920, 1080) << 2.0 << 1.875 << 1.40625 << 1.40625 << true;
    }
    void factors() {
        QFETCH(QSizeF, window);
        QFETCH(double, ratio);
        QFETCH(double, w);
        QFETCH(double, h);
        QFETCH(double, f);
        QFETCH(bool, wide);
        TestServices services;
        ServiceDisplayScale scale;
        int calls = 0;
        scale.addListener([&] { ++calls; });
        scale.init(window, ratio);
        QCOMPARE(scale.factorW, w);
        QCOMPARE(scale.factorH, h);
        QCOMPARE(scale.factorF, f);
        QCOMPARE(scale.isWideScreen(), wide);
        // h() is called without an object, yet has to follow the init() just done on this one.
        QCOMPARE(ServiceDisplayScale::h(70), 70 * h);
        QCOMPARE(calls, 1);
        if (ratio == 2.0)
            QVERIFY(services.logContains(QStringLiteral("Display size h[2160] w[3840]")));
    }

    void beforeAnyInit() {
        ServiceDisplayScale scale;
        // factors() has already run in this process and ended on a height factor of 1.40625, so 70
        // here also shows that no old factor survives into a new object.
        QCOMPARE(ServiceDisplayScale::h(70), 70.0);
        QCOMPARE(scale.defaultSize, QSizeF(1024, 768));
    }

    void listenersRunInOrderAndGo() {
        TestServices services;
        ServiceDisplayScale scale;
        QStringList calls;
        const int a = scale.addListener([&] { calls << QStringLiteral("a"); });
        scale.addListener([&] { calls << QStringLiteral("b"); });
        scale.init(QSizeF(800, 600), 1);
        scale.removeListener(a);
        // The size is the same as before and the remaining listener is still called: init()
        // notifies even when nothing changed.
        scale.init(QSizeF(800, 600), 1);
        QCOMPARE(calls,
                 (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b")}));
    }

    void listenerRemovedDuringNotificationIsNotCalled() {
        TestServices services;
        ServiceDisplayScale scale;
        QStringList calls;
        // Declared ahead of the first listener, which captures it by reference and so sees the id
        // assigned further down.
        int second = 0;
        // The first screen goes away and takes the second one with it (a rebuild that
        // disposes a child screen): the second must not run on a dead screen.
        const int first = scale.addListener([&] {
            calls << QStringLiteral("first");
            scale.removeListener(second);
        });
        second = scale.addListener([&] { calls << QStringLiteral("second"); });
        scale.addListener([&] { calls << QStringLiteral("third"); });
        scale.init(QSizeF(1920, 1080), 1);
        QCOMPARE(calls, (QStringList{QStringLiteral("first"), QStringLiteral("third")}));

        // A listener that removes itself runs once and never again.
        calls.clear();
        // The second listener is gone already, so only the third is left before the next part.
        scale.removeListener(first);
        int self = 0;
        self = scale.addListener([&] {
            calls << QStringLiteral("self");
            scale.removeListener(self);
        });
        scale.init(QSizeF(1024, 768), 1);
        scale.init(QSizeF(1024, 768), 1);
        QCOMPARE(calls, (QStringList{QStringLiteral("third"), QStringLiteral("self"),
                                     QStringLiteral("third")}));
    }

    void missingWindowChangesNothing() {
        TestServices services;
        ServiceDisplayScale scale;
        // The cast gives the null a type and so picks the overload that takes a window.
        scale.init(static_cast<const QWindow*>(nullptr));
        QCOMPARE(scale.factorW, 1.0);
        QVERIFY(services.logContains(QStringLiteral("Error init context is Null or not mounted")));
    }
};

QTEST_GUILESS_MAIN(TestDisplayScale)
#include "test_display_scale.moc"
