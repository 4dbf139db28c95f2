/*
 * Runs pairing check, login, connect and subscribe as one coroutine, and brings an exception from
 * these steps to a single handler. The handler logs and reports it, then either shows an alert
 * with a repeat button or arms a timer. Both ways of retrying start the whole sequence again from
 * the pairing check.
 */
#include "app/services/link_sequence.h"

#include "app/libs/orvane_core/translate/app_translates.h"
#include "app/services/alert_presenter.h"
#include "app/services/service_auth.h"
#include "app/services/service_payloads.h"
#include "app/services/service_terminals.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/reporting/error_reporting_client.h"
#include "support/libs/rest/request_exception.h"
#include "support/utils/run_detached.h"

QCoro::Task<void> LinkSequence::checkConfig() {
    // A run started by other means drops the waiting timer, or that timer would later start a
    // second sequence.
    m_retry.cancel();
    if (!sl<ServicePayloads>()->payload()) {
        logI(QStringLiteral("not paired: waiting for the pairing dialog"));
        if (onNotPaired) onNotPaired();
        co_return;
    }
    QString step;
    std::exception_ptr failure;
    try {
        auto auth = sl<ServiceAuth>();
        if (!auth->isContainsToken()) {
            // Set before each await, so the handler below knows which call threw.
            step = QStringLiteral("Failed get new token");
            co_await auth->getNewToken(true);
            if (screenGone()) co_return;
        }
        auto terminals = sl<ServiceTerminals>();
        step = QStringLiteral("Failed connect to terminals");
        co_await terminals->sendConnect(false);
        step = QStringLiteral("Failed subscribe to updates");
        co_await terminals->sendSubscribe(ServiceTerminals::sourceManual, true, false, false);
    } catch (...) {
        // C++ forbids co_await inside a catch block, so the exception is carried out of it first.
        failure = std::current_exception();
    }
    if (failure) co_await fail(step, failure);
}

QCoro::Task<void> LinkSequence::fail(QString logText, std::exception_ptr error) {
    const ErrorValue value = ErrorValue::fromException(error);
    logE(logText, value.toString());
    auto& r = ServiceRegistry::instance();
    r.get<ErrorReportingClient>()->captureException(value);

    if (screenGone()) co_return;
    // The button or the timer may fire after this object is destroyed; the expired pointer then
    // keeps `this` from being touched.
    std::weak_ptr<bool> alive = m_alive;
    auto rerun = [this, alive] {
        if (alive.lock()) runDetached(checkConfig());
    };
    auto presenter = r.get<AlertPresenter>();
    if (presenter->hasContext()) {
        AlertRequest alert;
        alert.title = toString(AppTranslates::errorUnknown);
        alert.buttonText = toString(AppTranslates::alertRepeat);
        alert.isError = true;
        alert.debugMessage = value.toString();
        alert.barrierDismissible = false;
        alert.onButton = rerun;
        co_await presenter->show(std::move(alert));
        co_return;
    }
    // Nobody to press the button: try again on our own.
    m_retry = m_scheduler->singleShot(retryDelay, rerun);
}
