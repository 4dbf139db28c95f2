#include "app/app.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <exception>

#include "app/libs/orvane_core/services/service_orvane_build_config.h"
#include "app/libs/orvane_core/services/service_orvane_debug.h"
#include "app/libs/orvane_core/translate/translate.h"
#include "app/services/base_cache_manager.h"
#include "app/services/service_app_context.h"
#include "app/services/service_assets.h"
#include "app/services/service_auth.h"
#include "app/services/service_connection_health.h"
#include "app/services/service_device.h"
#include "app/services/service_dish_images.h"
#include "app/services/service_payloads.h"
#include "app/services/service_terminals.h"
#include "app/services/settings_pin_guard.h"
#include "app/start_warmup.h"
#include "app/startup_status.h"
#include "app/wired_services.h"
#include "configs/config.h"
#include "support/app/service_registry.h"
#include "support/app/support_di.h"
#include "support/libs/figma/tools_figma.h"
#include "support/libs/logger/logger.h"
#include "support/libs/records/bounded_json.h"
#include "support/libs/reporting/error_reporting_client.h"
#include "support/libs/translator/translator_service.h"
#include "support/tools/screen_placement.h"
#include "support/tools/tools_flushbar.h"
#include "support/tools/tools_navigator.h"
#include "support/tools/tools_storage.h"
#include "support/utils/scheduler.h"

namespace {
QPointer<QQmlApplicationEngine> rootEngine;
bool windowedView = false;
}  // namespace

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

QCoro::Task<void> App::wire(std::shared_ptr<Config> config, AppOverrides overrides) {
    auto& r = ServiceRegistry::instance();
    r.reset();
    r.registerSingleton<Config>(std::move(config));
    // Before any view exists: the views read this at their first frame.
    windowedView = overrides.windowed;
    co_await setupDI(std::move(overrides));
}

void App::checkWiring() {
    []<class... Ts>(ServiceList<Ts...>) {
        auto& r = ServiceRegistry::instance();
        const auto require = [&r]<class T>() {
            if (!r.isRegistered<T>())
                throw ServiceNotRegisteredError(ServiceRegistry::typeName<T>());
        };
        (require.template operator()<Ts>(), ...);
    }(WiredServices{});
}

QCoro::Task<void> App::init() {
    checkWiring();
    AppSupport::color_flushbar_message = QColor(0x8F, 0xC0, 0x56);
    installErrorHooks();
    auto toolsDevice = sl<ToolsDevice>();
    toolsDevice->lockScreenLandscape();
    toolsDevice->setStatusBarDark();
    co_await sl<ToolsStorage>()->init();
    co_await initBranding();
    sl<ToolsFigma>()->init();
    sl<ServiceAuth>()->init();
    auto device = sl<ServiceDevice>();
    device->init();
    co_await device->getDeviceName();
    sl<ServicePayloads>()->init();
    sl<ServiceTerminals>()->init();
    // The PIN lock is back from the preferences before any staff door can be tried.
    sl<SettingsPinGuard>()->reportIfNoPin();
    // Created here so its failed-image list exists before any screen reports into it.
    sl<ServiceAppContext>();
    sl<ServiceConnectionHealth>()->init();
    // The icon is wanted from here on; the home screen switches it off again when it opens.
    auto debug = sl<ServiceOrvaneDebug>();
    debug->setDebugEnabled(true);
    debug->clearDebugForcedOff();
}

// Start steps 9 to 11: texts, the branding package, the packaged assets. A broken packaged
// file does not leave a blank window: it is logged and shown by the root view.
QCoro::Task<void> App::initBranding() {
    // Texts never hold up the start: every key has its built-in text.
    std::optional<QString> translateFailure;
    try {
        co_await sl<Translate>()->init();
    } catch (const std::exception& e) {
        translateFailure = errorText(e);
    }
    if (translateFailure) {
        logE(TranslatorService::fileName +
                 QStringLiteral(" could not be read, the built-in texts are shown"),
             *translateFailure);
    }

    auto buildConfig = sl<ServiceOrvaneBuildConfig>();
    co_await buildConfig->init();
    if (!buildConfig->fileError().isEmpty()) {
        StartupStatus::report(ServiceOrvaneBuildConfig::fileName, buildConfig->fileError());
    }
    if (!buildConfig->hasBuildConfig()) {
        logE(QStringLiteral("no build configuration installed, packaged assets skipped"));
        co_return;
    }
    co_await sl<ServiceAssets>()->init();
}

QCoro::Task<void> App::start(std::shared_ptr<Config> config, QStringList args,
                             AppOverrides overrides) {
    co_await wire(config, std::move(overrides));
    // The task runs until it first waits, for the credential store's answer; the root view's
    // QML and the fonts get ready meanwhile.
    auto initialised = init();
    StartWarmup::begin(engine());
    co_await std::move(initialised);
    applyStartPayload(args);
    ErrorReportingOptions reporting;
    reporting.dsn = config->errorReportingDsn();
    reporting.debug = false;
    reporting.sampleRate = 1.0;
    reporting.tracesSampleRate = 1.0;
    // The home screen runs the link sequence after its first frame.
    co_await sl<ErrorReportingClient>()->init(reporting, [] { showRootView(); });
}

void App::applyStartPayload(const QStringList& args) {
    startPayloadData = tryParsePayloadData(args);
    if (!startPayloadData) return;
    // A payload from the command line is for this start: it replaces any stored pairing.
    RootPayload root;
    root.secondsLeft = 1;
    root.payload = *startPayloadData;
    sl<ServicePayloads>()->setData(std::move(root));
}

std::optional<PayloadData> App::tryParsePayloadData(const QStringList& args) {
    logI(QStringLiteral("tryParsePayloadData in args [") + args.join(QStringLiteral(", ")) + u']');
    if (args.isEmpty()) {
        logI(QStringLiteral("Args is empty skip"));
        return std::nullopt;
    }
    try {
        const QString text = args.join(u' ');
        const auto json = bounded_json::parse(text);
        if (!json.is_object())
            throw AppError(QStringLiteral("start payload must be a JSON object"));
        logI(QStringLiteral("step1 json ") + jsonText(json));
        PayloadData payload = PayloadData::fromJson(json);
        logI(QStringLiteral("step2 payload ") + jsonText(json));
        return payload;
    } catch (const AppError& e) {
        logE(QStringLiteral("Error parse args"), e);
    } catch (const std::exception& e) {
        logE(QStringLiteral("Error parse args"), e);
    }
    return std::nullopt;
}

void App::closeViews() {
    // Whoever waits on a page or dialog ends now, while the services it may touch are there.
    auto& registry = ServiceRegistry::instance();
    if (registry.isRegistered<ToolsNavigator>()) registry.get<ToolsNavigator>()->closeAll();
    delete rootEngine.data();
    // Deferred deletions of the views run while their services are still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void App::shutdown() {
    closeViews();
    ServiceRegistry::instance().reset();
}

QQmlApplicationEngine* App::engine() {
    QPointer<QQmlApplicationEngine>& instance = rootEngine;
    if (!instance) {
        instance = new QQmlApplicationEngine(QCoreApplication::instance());
        // Every network picture the screens show goes through the download cache; the dish
        // cards through their own picture cache on top of it.
        sl<BaseCacheManager>()->installOn(instance);
        sl<ServiceDishImages>()->installOn(instance);
    }
    return instance;
}

QQuickWindow* App::showRootView() {
    auto* e = engine();
    const bool fullScreen = !windowedView && qEnvironmentVariable("GS_WINDOWED") != u"1";
    const QString setting = sl<Config>()->displayScreen();
    if (fullScreen) {
        // Created at the monitor's size: the first layout is the one shown, not redone on
        // placement.
        if (const QScreen* target = ScreenPlacement::choose(
                QGuiApplication::screens(), QGuiApplication::primaryScreen(), setting)) {
            const QRect g = target->geometry();
            e->setInitialProperties({{QStringLiteral("x"), g.x()},
                                     {QStringLiteral("y"), g.y()},
                                     {QStringLiteral("width"), g.width()},
                                     {QStringLiteral("height"), g.height()}});
        }
    }
    e->load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/GuestScreen/Main.qml")));
    if (e->rootObjects().isEmpty()) {
        logE(QStringLiteral("root view could not be created"));
        return nullptr;
    }
    auto* window = qobject_cast<QQuickWindow*>(e->rootObjects().constLast());
    // Full screen on the guest-facing monitor, following it when it is re-plugged.
    if (window && fullScreen) new ScreenPlacement(window, setting, true, window);
    return window;
}
