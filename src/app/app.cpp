#include "app/app.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <exception>

#include "app/services/service_auth.h"
#include "configs/config.h"
#include "support/app/service_registry.h"
#include "support/app/support_di.h"
#include "support/libs/logger/logger.h"
#include "support/libs/reporting/error_reporting_client.h"
#include "support/tools/tools_flushbar.h"
#include "support/tools/tools_storage.h"

namespace {
QCoro::Task<void> guarded(QCoro::Task<void> task) {
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    const ErrorValue error = ErrorValue::fromException(failure);
    logE(QStringLiteral("Unhandled error: ") + error.text + QStringLiteral("\n"));
    auto& r = ServiceRegistry::instance();
    if (r.isRegistered<ErrorReportingClient>())
        r.get<ErrorReportingClient>()->captureException(error);
}
}  // namespace

void App::runDetached(QCoro::Task<void> task) {
    guarded(std::move(task));
}

void App::installErrorHooks() {
    installQtMessageRouting();
    std::set_terminate([] {
        if (auto e = std::current_exception()) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                logE(QStringLiteral("Unhandled error: ") + QString::fromUtf8(ex.what()) +
                     QStringLiteral("\n"));
            } catch (...) {
            }
        }
        std::abort();
    });
}

QCoro::Task<void> App::init(std::shared_ptr<Config> config) {
    AppSupport::color_flushbar_message = QColor(0x8F, 0xC0, 0x56);
    ServiceRegistry::instance().registerSingleton<Config>(config);
    co_await setupDI();
    installErrorHooks();
    auto device = sl<ToolsDevice>();
    device->lockScreenLandscape();
    device->setStatusBarDark();
    co_await sl<ToolsStorage>()->init();
    sl<ServiceAuth>()->init();
}

QCoro::Task<void> App::start(std::shared_ptr<Config> config, QStringList args) {
    co_await init(config);
    Q_UNUSED(args);
    ErrorReportingOptions reporting;
    reporting.dsn = config->errorReportingDsn();
    reporting.debug = false;
    reporting.sampleRate = 1.0;
    reporting.tracesSampleRate = 1.0;
    co_await sl<ErrorReportingClient>()->init(reporting, [] { showRootView(); });
}

QQmlApplicationEngine* App::engine() {
    static QQmlApplicationEngine* instance = nullptr;
    if (!instance) instance = new QQmlApplicationEngine(QCoreApplication::instance());
    return instance;
}

void App::showRootView() {
    auto* e = engine();
    e->load(QUrl(QStringLiteral("qrc:/qt/qml/GuestScreen/Main.qml")));
    if (e->rootObjects().isEmpty()) {
        logE(QStringLiteral("root view could not be created"));
        return;
    }
    if (auto* window = qobject_cast<QQuickWindow*>(e->rootObjects().constFirst())) {
        if (qEnvironmentVariable("GS_WINDOWED") != u"1") window->showFullScreen();
    }
}
