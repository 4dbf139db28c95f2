/*
 * Fills the process-wide ServiceRegistry with the support services, mostly as lazy singletons, and
 * sets up the logger at the end. The creators run on the first get(), so what they look up, such
 * as Scheduler, need only be registered by then. Config is the exception: it is fetched during
 * registration and must already be there.
 */
#include "support/app/support_di.h"

#include <QFileInfo>
#include "configs/config.h"
#include "support/app/service_registry.h"
#include "support/app/watchdog_notifier.h"
#include "support/libs/figma/tools_figma.h"
#include "support/libs/logger/logger.h"
#include "support/libs/translator/translator_service.h"
#include "support/tools/secret_store_keychain.h"
#include "support/tools/tools_event_bus.h"
#include "support/tools/tools_flushbar.h"
#include "support/tools/tools_navigator.h"
#include "support/tools/tools_progress_indicator.h"
#include "support/tools/tools_storage.h"
#include "support/utils/scheduler.h"
#include "support/utils/utils_timer.h"

void ToolsDevice::lockScreenLandscape() {
    logD(QStringLiteral("landscape-left, landscape-right"));
}
// Like lockScreenLandscape(), this only writes a log line and changes no window.
void ToolsDevice::setStatusBarDark() {
    logD(QStringLiteral("status bar transparent, dark, light icons"));
}

// Nothing is awaited inside and a QCoro task starts at once, so the registrations are done by the
// time the caller receives the task.
QCoro::Task<void> setupSupportDI(std::vector<std::shared_ptr<LogOutput>> additionalListLogOutput,
                                 SupportOverrides overrides) {
    auto& r = ServiceRegistry::instance();
    r.registerLazySingleton<ToolsDelay>([] { return std::make_shared<ToolsDelay>(); });
    // sl<Config>() is evaluated here, not inside the creator, and throws if Config is not
    // registered. The overrides are captured by copy because the creator may run long after this
    // call has ended.
    r.registerLazySingleton<ToolsStorage>([config = sl<Config>(), overrides] {
        if (overrides.secrets)
            return std::make_shared<ToolsStorage>(overrides.secrets, overrides.preferencesFile);
        // Credentials go to the OS credential store; a plain-text fallback only when the
        // deployment asks for it, and then loudly.
        const bool plain = config->allowPlaintextSecrets();
        // The temporary ToolsStorage, built without a secret store, serves only to learn the
        // preference file's path. If that is /data/prefs.ini, the fallback file becomes
        // /data/credentials-plain.ini.
        const QString fallbackFile =
            QFileInfo(ToolsStorage(nullptr, overrides.preferencesFile).filePath()).absolutePath() +
            QStringLiteral("/credentials-plain.ini");
        auto secrets =
            std::make_shared<SecretStoreKeychain>(QStringLiteral("guest-screen"),
                                                  plain ? SecretStoreKeychain::Fallback::plainFile
                                                        : SecretStoreKeychain::Fallback::memoryOnly,
                                                  fallbackFile);
        return std::make_shared<ToolsStorage>(secrets, overrides.preferencesFile);
    });
    r.registerLazySingleton<ToolsFlushbar>([] { return std::make_shared<ToolsFlushbar>(); });
    r.registerLazySingleton<ToolsNavigator>([] { return std::make_shared<ToolsNavigator>(); });
    r.registerLazySingleton<ToolsDate>([] { return std::make_shared<ToolsDate>(); });
    r.registerLazySingleton<ToolsDevice>([] { return std::make_shared<ToolsDevice>(); });
    r.registerLazySingleton<ToolsFigma>([] { return std::make_shared<ToolsFigma>(); });
    r.registerLazySingleton<WatchdogNotifier>(
        [] { return WatchdogNotifier::fromEnvironment(sl<Scheduler>()); });
    r.registerLazySingleton<ToolsEventBus>([] { return std::make_shared<ToolsEventBus>(); });
    r.registerLazySingleton<ToolsVersionChecker>(
        [] { return std::make_shared<ToolsVersionChecker>(); });
    r.registerLazySingleton<TranslatorService>(
        [] { return std::make_shared<TranslatorService>(); });
    r.registerLazySingleton<ToolsProgressIndicator>(
        [] { return std::make_shared<ToolsProgressIndicator>(sl<Scheduler>()); });
    r.registerFactory<WrapperPlatform>([] { return std::make_shared<WrapperPlatform>(); });
    r.registerFactory<WrapperPackageInfo>([] { return std::make_shared<WrapperPackageInfo>(); });
    // Each get() with a period and a callback yields a new timer, already started, and the
    // registry keeps no reference to it. The argument types must match exactly: a bare lambda is
    // deduced as its own closure type and not found, so wrap it in UtilsTimer::Callback first.
    r.registerFactoryParam<UtilsTimer, Millis, UtilsTimer::Callback>(
        [](Millis period, UtilsTimer::Callback cb) {
            auto timer = std::make_shared<UtilsTimer>(sl<Scheduler>(), period, std::move(cb));
            timer->start();
            return timer;
        });
    // The outputs are moved away here, so the parameter must not be read afterwards.
    registerLogger(false, std::move(additionalListLogOutput));
    // Makes the function a coroutine; without it there would be no task to return.
    co_return;
}
