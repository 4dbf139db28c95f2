// Exit order: views, then services newest first, all while the application object exists;
// what the shell handed to the registry survives the shell going first.
#include <QGuiApplication>
#include <QtTest>

#include "app/app.h"
#include "support/tools/tools_flushbar.h"
#include "support/tools/tools_navigator.h"
#include "support/tools/tools_progress_indicator.h"
#include "test_support.h"
#include "views/shell/shell.h"

namespace {
QStringList destroyedOrder;

template <int N>
struct Probe {
    ~Probe() {
        destroyedOrder << QStringLiteral("service%1%2")
                         .arg(N)
                         .arg(QCoreApplication::instance() ? QString()
                                                           : QStringLiteral(" after app"));
    }
};
}  // namespace

class TestTeardown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void servicesGoNewestFirstWhileTheApplicationLives() {
        TestServices services;
        auto& r = ServiceRegistry::instance();
        r.registerLazySingleton<Probe<1>>([] { return std::make_shared<Probe<1>>(); });
        r.registerLazySingleton<Probe<2>>([] {
            sl<Probe<1>>();  // the second one uses the first
            return std::make_shared<Probe<2>>();
        });
        r.registerLazySingleton<Probe<3>>([] { return std::make_shared<Probe<3>>(); });
        sl<Probe<3>>();
        sl<Probe<2>>();
        destroyedOrder.clear();
        App::shutdown();
        QCOMPARE(destroyedOrder, (QStringList{"service2", "service1", "service3"}));
        QVERIFY(!r.isRegistered<Probe<1>>());
    }

    // Run last: it deletes the one shell of the process.
    void registryAdaptersOutliveTheShell() {
        TestServices services;
        auto& r = ServiceRegistry::instance();
        r.registerLazySingleton<ToolsProgressIndicator>(
            [&] { return std::make_shared<ToolsProgressIndicator>(services.schedulerPtr()); });
        Shell* shell = Shell::instance();
        shell->attach(nullptr);
        sl<ToolsProgressIndicator>()->show();
        QVERIFY(sl<ToolsProgressIndicator>()->isOverlayShown());  // drawn through the shell
        auto hidden = sl<ToolsProgressIndicator>()->hide(
            sl<ToolsProgressIndicator>()->requests().front().key);
        services.scheduler().advance(Millis(200));
        QVERIFY(hidden.isReady());
        QVERIFY(!sl<ToolsProgressIndicator>()->isOverlayShown());
        delete shell;  // the application object takes its children first
        // Under the address sanitizer any use of the deleted shell fails the test.
        sl<ToolsFlushbar>()->showError(QStringLiteral("late notice"));
        sl<ToolsNavigator>()->push(QStringLiteral("ScreenLogs"));
        sl<ToolsNavigator>()->pop({});
        sl<ToolsProgressIndicator>()->show();
        services.scheduler().advance(Millis(1000));
        QVERIFY(!sl<ToolsProgressIndicator>()->isOverlayShown());
    }
};

QTEST_MAIN(TestTeardown)
#include "test_teardown.moc"
