#include "app/api/auth_rest_client.h"
#include "app/api/payloads_rest_client.h"
#include "app/api/terminals_rest_client.h"
#include "app/app.h"
#include "app/libs/orvane_core/services/service_orvane_base_url.h"
#include "app/libs/orvane_core/services/service_orvane_build_config.h"
#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/libs/orvane_core/translate/translate.h"
#include "app/services/service_assets.h"
#include "app/services/service_display_scale.h"
#include "configs/config.h"
#include "app/services/service_app_context.h"
#include "app/services/service_payloads.h"
#include "app/tools/tools_mapper_decimal.h"
#include "app/services/service_auth.h"
#include "configs/config.h"
#include "support/app/service_registry.h"
#include "support/app/support_di.h"
#include "support/libs/logger/logger.h"
#include "support/libs/reporting/error_reporting_client.h"

QCoro::Task<void> setupDI() {
    std::vector<std::shared_ptr<LogOutput>> extraOutputs;
    co_await setupSupportDI(std::move(extraOutputs));
    // Application services, all lazy, in their start-up order.
    auto& r = ServiceRegistry::instance();
    r.registerLazySingleton<Translate>([] { return std::make_shared<Translate>(); });
    r.registerLazySingleton<ServiceOrvaneBuildConfig>(
        [] { return std::make_shared<ServiceOrvaneBuildConfig>(sl<Config>()); });
    r.registerLazySingleton<ServiceOrvaneDesign>(
        [] { return std::make_shared<ServiceOrvaneDesign>(); });
    r.registerLazySingleton<ServiceOrvaneBaseUrl>(
        [] { return std::make_shared<ServiceOrvaneBaseUrl>(); });
    r.registerLazySingleton<ServiceAssets>([] { return std::make_shared<ServiceAssets>(); });
    r.registerLazySingleton<ServiceDisplayScale>(
        [] { return std::make_shared<ServiceDisplayScale>(); });
    r.registerLazySingleton<ServicePayloads>([] { return std::make_shared<ServicePayloads>(); });
    r.registerLazySingleton<ServiceAppContext>(
        [] { return std::make_shared<ServiceAppContext>(); });
    r.registerLazySingleton<ToolsMapperDecimal>(
        [] { return std::make_shared<ToolsMapperDecimal>(); });
    r.registerLazySingleton<ServiceAuth>([] { return std::make_shared<ServiceAuth>(); });
    r.registerLazySingleton<AuthRestClient>([] {
        auto config = sl<Config>();
        return std::make_shared<AuthRestClient>(config->authBaseUrl(), config->clientId());
    });
    r.registerLazySingleton<PayloadsRestClient>(
        [] { return std::make_shared<PayloadsRestClient>(sl<Config>()->payloadsBaseUrl()); });
    r.registerLazySingleton<TerminalsRestClient>(
        [] { return std::make_shared<TerminalsRestClient>(sl<Config>()->terminalsBaseUrl()); });
    r.registerLazySingleton<ErrorReportingClient>(
        [] { return std::make_shared<ErrorReportingClient>(); });
}
