#include "app/app.h"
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
    r.registerLazySingleton<ServicePayloads>([] { return std::make_shared<ServicePayloads>(); });
    r.registerLazySingleton<ServiceAppContext>(
        [] { return std::make_shared<ServiceAppContext>(); });
    r.registerLazySingleton<ToolsMapperDecimal>(
        [] { return std::make_shared<ToolsMapperDecimal>(); });
}
