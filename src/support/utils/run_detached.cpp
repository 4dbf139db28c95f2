#include "support/utils/run_detached.h"

#include <cstdio>

#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/reporting/error_reporting_client.h"
#include "support/libs/rest/request_exception.h"

void reportUnhandledError(const QString& where, std::exception_ptr error) noexcept {
    try {
        const ErrorValue value = ErrorValue::fromException(error);
        logE(QStringLiteral("Unhandled error: ") + value.text + QStringLiteral("\nin ") + where);
        // A failure before the reporter is wired, or after it is gone, is only logged.
        auto& r = ServiceRegistry::instance();
        if (r.isRegistered<ErrorReportingClient>())
            r.get<ErrorReportingClient>()->captureException(value);
    } catch (...) {
        // Reporting itself failed (logger or reporter gone at exit): the console is all we have.
        std::fprintf(stderr, "Unhandled error in %s (not reported)\n", qPrintable(where));
    }
}

namespace {
QCoro::Task<void> guardedTask(QCoro::Task<void> task) {
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) reportUnhandledError(QStringLiteral("detached task"), failure);
}
}  // namespace

void runDetached(QCoro::Task<void> task) {
    guardedTask(std::move(task));
}
