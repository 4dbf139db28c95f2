#include "app/app.h"
#include "support/app/service_registry.h"
#include "support/app/support_di.h"
#include "support/libs/logger/logger.h"

QCoro::Task<void> setupDI() {
    std::vector<std::shared_ptr<LogOutput>> extraOutputs;
    co_await setupSupportDI(std::move(extraOutputs));
    // Application services, all lazy, in their start-up order.
}
