/*
 * Turns alert requests from services and from the request framework into AlertParams and shows
 * them through Dialogs. install() registers one shared object under both presenter interfaces,
 * replacing what was there.
 */
#include "views/widgets/widget_alert_presenter.h"

#include "support/app/service_registry.h"
#include "support/utils/run_detached.h"
#include "views/widgets/dialogs.h"

void WidgetAlertPresenter::install() {
    auto& r = ServiceRegistry::instance();
    auto presenter = std::make_shared<WidgetAlertPresenter>();
    // The window's presenter takes over from the start-up one the wiring registered.
    if (r.isRegistered<AlertPresenter>()) r.unregister<AlertPresenter>();
    r.registerSingleton<AlertPresenter>(presenter);
    if (r.isRegistered<ErrorAlertPresenter>()) r.unregister<ErrorAlertPresenter>();
    r.registerSingleton<ErrorAlertPresenter>(presenter);
}

bool WidgetAlertPresenter::hasContext() const {
    return Dialogs::instance()->hasLayer();
}

QCoro::Task<void> WidgetAlertPresenter::show(AlertRequest request) {
    AlertParams params;
    params.title = request.title;
    params.buttonText = request.buttonText;
    params.isError = request.isError;
    params.debugMessage = request.debugMessage;
    // Only the callback is moved out; the request's other fields stay readable, as the next
    // statement needs.
    params.onButtonTap = std::move(request.onButton);
    // Resumes once the alert is closed; the value it was closed with is dropped.
    co_await Dialogs::instance()->showAlert(std::move(params), request.barrierDismissible);
}

bool WidgetAlertPresenter::showErrorAlert(const QString& title, const QString& debugMessage) {
    // Without a layer showAlert would throw, so the base class handles the error.
    if (!hasContext()) return ErrorAlertPresenter::showErrorAlert(title, debugMessage);
    AlertParams params;
    params.title = title;
    params.debugMessage = debugMessage;
    params.isError = true;
    // The parameters travel as an argument, not a capture: the coroutine keeps its own copy, while
    // the lambda object is gone after this statement.
    runDetached([](AlertParams p) -> QCoro::Task<void> {
        co_await Dialogs::instance()->showAlert(std::move(p));
    }(std::move(params)));
    return true;
}
