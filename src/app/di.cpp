#include "app/api/auth_rest_client.h"
#include "app/api/payloads_rest_client.h"
#include "app/api/terminals_rest_client.h"
#include "app/app.h"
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
