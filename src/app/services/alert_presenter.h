#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>

// A designed alert asked for from outside any screen (timers, services).
struct AlertRequest {
    QString title;
    QString buttonText;
    bool isError = true;
    QString debugMessage;
    bool barrierDismissible = false;
    std::function<void()> onButton;
};

// The shell draws alerts; until a window is up there is no context to show them in.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    virtual bool hasContext() const { return false; }
    // Completes when the alert is closed.
    virtual QCoro::Task<void> show(AlertRequest request) {
        (void)request;
        co_return;
    }
};
