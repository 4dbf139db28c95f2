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
#include "support/app/service_registry.h"
#include "support/app/support_di.h"
#include "support/libs/logger/logger.h"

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
}
