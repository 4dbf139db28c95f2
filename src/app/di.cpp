/*
 * Registers the application's services in the shared registry, which App::wire has just emptied
 * and given a Config. The scheduler, the log sender and the support services are set up first,
 * since logging depends on them. The rest are mostly lazy factories that run at the first lookup
 * and fetch their own dependencies then, so a factory may refer to a service registered further
 * down. Values from the overrides replace the product's own parts where a test supplies them.
 */
#include "app/api/auth_rest_client.h"
#include "app/api/payloads_rest_client.h"
#include "app/api/request_texts.h"
#include "app/api/terminals_rest_client.h"
#include "app/app.h"
#include "app/libs/orvane_core/services/service_orvane_base_url.h"
#include "app/libs/orvane_core/services/service_orvane_build_config.h"
#include "app/libs/orvane_core/services/service_orvane_debug.h"
#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/libs/orvane_core/translate/translate.h"
#include "app/services/alert_presenter.h"
#include "app/services/amqp_port_probe.h"
#include "app/services/base_cache_manager.h"
#include "app/services/link_sequence.h"
#include "app/services/service_app_context.h"
#include "app/services/service_assets.h"
#include "app/services/service_auth.h"
#include "app/services/service_connection_health.h"
#include "app/services/service_device.h"
#include "app/services/service_dish_images.h"
#include "app/services/service_display_scale.h"
#include "app/services/service_log_sender.h"
#include "app/services/service_payloads.h"
#include "app/services/service_rabbit.h"
#include "app/services/service_rabbit_link.h"
#include "app/services/service_stale_order.h"
#include "app/services/service_terminals.h"
#include "app/services/settings_pin_guard.h"
#include "app/tools/tools_mapper.h"
#include "app/tools/tools_mapper_decimal.h"
#include "configs/config.h"
#include "support/app/service_registry.h"
#include "support/app/support_di.h"
#include "support/libs/logger/logger.h"
#include "support/libs/reporting/error_reporting_client.h"
#include "support/libs/rest/request_exception.h"
#include "support/tools/tools_event_bus.h"
#include "support/tools/tools_storage.h"
#include "support/utils/scheduler.h"

// A coroutine because the support setup is awaited; the application registrations after that point
// exist once the returned task has finished. The overrides are taken by value so they survive the
// suspension.
QCoro::Task<void> setupDI(AppOverrides overrides) {
    auto& r = ServiceRegistry::instance();
    // Config must already be registered. This shared pointer is copied into several factories
    // below.
    auto config = sl<Config>();
    r.registerSingleton<Scheduler>(overrides.scheduler ? overrides.scheduler
                                                       : std::make_shared<RealScheduler>());
    // Log shipping collects from the very first record, so it exists before the logger.
    r.registerLazySingleton<ServiceLogSender>([] { return ServiceLogSender::fromConfig(); });
    std::vector<std::shared_ptr<LogOutput>> extraOutputs;
    if (config->logToConsole()) extraOutputs.push_back(std::make_shared<StdoutLogOutput>());
    // This lookup creates the sender immediately, although its registration is lazy.
    extraOutputs.push_back(std::make_shared<LogSenderOutput>(sl<ServiceLogSender>()));
    // The outputs are moved because they are finished with, but overrides is not: its cache
    // folder, port probe and broker factory are still read below.
    co_await setupSupportDI(std::move(extraOutputs), overrides);
    // The real-number formatter lives with the application's tools, so it is wired here.
    r.registerLazySingleton<ToolsMapper>([] { return std::make_shared<ToolsMapper>(); });
    // Application services, all lazy, in their start-up order.
    r.registerLazySingleton<Translate>(
        [config] { return std::make_shared<Translate>(config->uiLanguage()); });
    // Captured by value because the factory runs after this coroutine's frame is gone; a reference
    // to the local config would dangle.
    r.registerLazySingleton<ServiceOrvaneBuildConfig>(
        [config] { return std::make_shared<ServiceOrvaneBuildConfig>(config); });
    r.registerLazySingleton<ServiceOrvaneDesign>(
        [] { return std::make_shared<ServiceOrvaneDesign>(); });
    r.registerLazySingleton<ServiceOrvaneDebug>(
        [] { return std::make_shared<ServiceOrvaneDebug>(); });
    r.registerLazySingleton<ServiceOrvaneBaseUrl>(
        [] { return std::make_shared<ServiceOrvaneBaseUrl>(); });
    // Copies just the folder out of the overrides. An empty one selects the default constructor,
    // which leaves the choice of folder to the cache manager.
    r.registerLazySingleton<BaseCacheManager>([dir = overrides.imageCacheDir] {
        return dir.isEmpty() ? std::make_shared<BaseCacheManager>()
                             : std::make_shared<BaseCacheManager>(dir);
    });
    r.registerLazySingleton<ServiceAssets>([] { return std::make_shared<ServiceAssets>(); });
    // The lookups sit inside the factory, so the cache and the event bus are resolved when the
    // dish pictures are first wanted, not during registration.
    r.registerLazySingleton<ServiceDishImages>([] {
        return std::make_shared<ServiceDishImages>(sl<BaseCacheManager>(), sl<ToolsEventBus>());
    });
    r.registerLazySingleton<ServiceAuth>([] { return std::make_shared<ServiceAuth>(); });
    r.registerLazySingleton<ServicePayloads>([] { return std::make_shared<ServicePayloads>(); });
    // Takes the registered scheduler, so one supplied by a test drives this service as well.
    r.registerLazySingleton<ServiceTerminals>(
        [] { return std::make_shared<ServiceTerminals>(sl<Scheduler>()); });
    // The guard receives functions instead of PIN values. Each call reads the current PIN from
    // ServiceTerminals or the default from the configuration, so a later change is seen without
    // rebuilding the guard.
    r.registerLazySingleton<SettingsPinGuard>([config] {
        return std::make_shared<SettingsPinGuard>(
            sl<Scheduler>(), [] { return sl<ServiceTerminals>()->getSettingsPin(); },
            [config] { return config->defaultSettingsPin(); }, sl<ToolsStorage>());
    });
    r.registerLazySingleton<ServiceAppContext>(
        [] { return std::make_shared<ServiceAppContext>(); });
    r.registerLazySingleton<ServiceConnectionHealth>(
        [] { return std::make_shared<ServiceConnectionHealth>(); });
    r.registerLazySingleton<ServiceDevice>([] { return std::make_shared<ServiceDevice>(); });
    // Creating this service also attaches it to the connection health service, creating that one
    // if needed. The attachment therefore happens at the first lookup, not at registration.
    r.registerLazySingleton<ServiceStaleOrder>([] {
        auto stale = ServiceStaleOrder::fromConfig();
        sl<ServiceConnectionHealth>()->setStaleOrder(stale);
        return stale;
    });
    // The return type is spelled out because the two branches return different pointer types,
    // which a lambda cannot deduce.
    r.registerLazySingleton<AmqpPortProbe>(
        [probe = overrides.portProbe]() -> std::shared_ptr<AmqpPortProbe> {
            if (probe) return probe;
            return std::make_shared<AmqpPortProbeTcp>();
        });
    // The broker factory is handed over as it is, even when empty. The link registry is made here
    // and reachable through this service, not through the service registry.
    r.registerLazySingleton<ServiceRabbit>([amqp = overrides.amqpClient] {
        auto rabbit =
            std::make_shared<ServiceRabbit>(std::make_shared<ServiceRabbitLinkRegistry>(), amqp);
        // The reporting client is looked up when an error occurs, so creating the broker service
        // does not create it, and its registration can come later in this function.
        rabbit->errorReporter = [](const QString& error) {
            sl<ErrorReportingClient>()->captureException(ErrorValue::fromText(error));
        };
        return rabbit;
    });
    // The address and client id are read from the configuration when the client is first created,
    // then passed to its constructor.
    r.registerLazySingleton<AuthRestClient>([config] {
        return std::make_shared<AuthRestClient>(config->authBaseUrl(), config->clientId());
    });
    r.registerLazySingleton<PayloadsRestClient>(
        [config] { return std::make_shared<PayloadsRestClient>(config->payloadsBaseUrl()); });
    // The bearer token is not passed here: the request configuration looks it up in ServiceAuth.
    r.registerLazySingleton<TerminalsRestClient>(
        [config] { return std::make_shared<TerminalsRestClient>(config->terminalsBaseUrl()); });
    r.registerLazySingleton<ServiceDisplayScale>(
        [] { return std::make_shared<ServiceDisplayScale>(); });
    r.registerLazySingleton<ToolsMapperDecimal>(
        [] { return std::make_shared<ToolsMapperDecimal>(); });
    r.registerLazySingleton<ErrorReportingClient>(
        [] { return std::make_shared<ErrorReportingClient>(); });
    r.registerLazySingleton<LinkSequence>(
        [] { return std::make_shared<LinkSequence>(sl<Scheduler>()); });
    // Alerts from outside any screen; the window replaces both once it is up.
    r.registerLazySingleton<AlertPresenter>([] { return std::make_shared<AlertPresenter>(); });
    // The base class serves as the fallback that logs the alert and returns false.
    r.registerLazySingleton<ErrorAlertPresenter>(
        [] { return std::make_shared<ErrorAlertPresenter>(); });
    r.registerLazySingleton<RequestTexts>([] { return std::make_shared<RequestTexts>(); });
}
