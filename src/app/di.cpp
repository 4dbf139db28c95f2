#include "app/api/auth_rest_client.h"
#include "app/api/payloads_rest_client.h"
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
#include "support/tools/tools_storage.h"
#include "support/utils/scheduler.h"

QCoro::Task<void> setupDI() {
    std::vector<std::shared_ptr<LogOutput>> extraOutputs;
    if (ServiceRegistry::instance().isRegistered<Config>() && sl<Config>()->logToConsole()) {
        extraOutputs.push_back(std::make_shared<StdoutLogOutput>());
    }
    // Log shipping collects from the very first record, so it exists before the logger.
    {
        auto& reg = ServiceRegistry::instance();
        if (!reg.isRegistered<Scheduler>())
            reg.registerSingleton<Scheduler>(std::make_shared<RealScheduler>());
        if (!reg.isRegistered<ServiceLogSender>())
            reg.registerSingleton<ServiceLogSender>(ServiceLogSender::fromConfig());
        extraOutputs.push_back(std::make_shared<LogSenderOutput>(sl<ServiceLogSender>()));
    }
    co_await setupSupportDI(std::move(extraOutputs));
    // The real-number formatter lives with the application's tools, so it is wired here.
    auto& reg = ServiceRegistry::instance();
    if (!reg.isRegistered<ToolsMapper>())
        reg.registerLazySingleton<ToolsMapper>([] { return std::make_shared<ToolsMapper>(); });
    // Application services, all lazy, in their start-up order.
    auto& r = ServiceRegistry::instance();
    r.registerLazySingleton<Translate>([] {
        auto& registry = ServiceRegistry::instance();
        return std::make_shared<Translate>(registry.isRegistered<Config>()
                                               ? sl<Config>()->uiLanguage()
                                               : Translate::fallbackLanguage);
    });
    r.registerLazySingleton<ServiceOrvaneBuildConfig>(
        [] { return std::make_shared<ServiceOrvaneBuildConfig>(sl<Config>()); });
    r.registerLazySingleton<ServiceOrvaneDesign>(
        [] { return std::make_shared<ServiceOrvaneDesign>(); });
    r.registerLazySingleton<ServiceOrvaneDebug>(
        [] { return std::make_shared<ServiceOrvaneDebug>(); });
    r.registerLazySingleton<ServiceOrvaneBaseUrl>(
        [] { return std::make_shared<ServiceOrvaneBaseUrl>(); });
    r.registerLazySingleton<BaseCacheManager>([] { return std::make_shared<BaseCacheManager>(); });
    r.registerLazySingleton<ServiceAssets>([] { return std::make_shared<ServiceAssets>(); });
    r.registerLazySingleton<ServiceAuth>([] { return std::make_shared<ServiceAuth>(); });
    r.registerLazySingleton<ServicePayloads>([] { return std::make_shared<ServicePayloads>(); });
    r.registerLazySingleton<ServiceTerminals>(
        [] { return std::make_shared<ServiceTerminals>(sl<Scheduler>()); });
    r.registerLazySingleton<SettingsPinGuard>([] {
        return std::make_shared<SettingsPinGuard>(
            sl<Scheduler>(), [] { return sl<ServiceTerminals>()->getSettingsPin(); },
            [] { return sl<Config>()->defaultSettingsPin(); }, sl<ToolsStorage>());
    });
    r.registerLazySingleton<ServiceAppContext>(
        [] { return std::make_shared<ServiceAppContext>(); });
    r.registerLazySingleton<ServiceConnectionHealth>(
        [] { return std::make_shared<ServiceConnectionHealth>(); });
    r.registerLazySingleton<ServiceDevice>([] { return std::make_shared<ServiceDevice>(); });
    r.registerLazySingleton<ServiceStaleOrder>([] {
        auto stale = ServiceStaleOrder::fromConfig();
        sl<ServiceConnectionHealth>()->setStaleOrder(stale);
        return stale;
    });
    r.registerLazySingleton<AmqpPortProbe>([] { return std::make_shared<AmqpPortProbeTcp>(); });
    if (!r.isRegistered<ServiceRabbit>()) {
        r.registerLazySingleton<ServiceRabbit>([] {
            auto rabbit =
                std::make_shared<ServiceRabbit>(std::make_shared<ServiceRabbitLinkRegistry>());
            rabbit->errorReporter = [](const QString& error) {
                sl<ErrorReportingClient>()->captureException(ErrorValue::fromText(error));
            };
            return rabbit;
        });
    }
    r.registerLazySingleton<AuthRestClient>([] {
        auto config = sl<Config>();
        return std::make_shared<AuthRestClient>(config->authBaseUrl(), config->clientId());
    });
    r.registerLazySingleton<PayloadsRestClient>(
        [] { return std::make_shared<PayloadsRestClient>(sl<Config>()->payloadsBaseUrl()); });
    r.registerLazySingleton<TerminalsRestClient>(
        [] { return std::make_shared<TerminalsRestClient>(sl<Config>()->terminalsBaseUrl()); });
    r.registerLazySingleton<ServiceDisplayScale>(
        [] { return std::make_shared<ServiceDisplayScale>(); });
    r.registerLazySingleton<ToolsMapperDecimal>(
        [] { return std::make_shared<ToolsMapperDecimal>(); });
    r.registerLazySingleton<ErrorReportingClient>(
        [] { return std::make_shared<ErrorReportingClient>(); });
    r.registerLazySingleton<LinkSequence>(
        [] { return std::make_shared<LinkSequence>(sl<Scheduler>()); });
    // Alerts from outside any screen; the window replaces it once it is up.
    if (!r.isRegistered<AlertPresenter>()) {
        r.registerLazySingleton<AlertPresenter>([] { return std::make_shared<AlertPresenter>(); });
    }
}
