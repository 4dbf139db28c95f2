#pragma once

#include "app/api/request_texts.h"
#include "app/services/alert_presenter.h"

// Shows the alerts of services and of the request framework as designed alerts in the
// window's DialogLayer.
class WidgetAlertPresenter : public AlertPresenter, public ErrorAlertPresenter {
public:
    // Replaces the registry's presenters (the log-only defaults) with this one.
    static void install();

    bool hasContext() const override;
    // Not cancelable unless `barrierDismissible`; the button runs `onButton`.
    QCoro::Task<void> show(AlertRequest request) override;
    // The request framework's error alert: cancelable, one default button.
    bool showErrorAlert(const QString& title, const QString& debugMessage) override;
};
