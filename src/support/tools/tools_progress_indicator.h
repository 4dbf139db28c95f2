#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "support/utils/scheduler.h"

struct DialogParams {
    std::function<void()> onCancel;
    bool isCancelable = true;
    QString key;
};

// The outer shell that draws the overlay. Until it exists, requests are only recorded.
class ProgressOverlayHost {
public:
    virtual ~ProgressOverlayHost() = default;
    virtual bool isReady() const = 0;
    virtual void showOverlay() = 0;
    virtual void hideOverlay() = 0;
};

// Reference-counted progress overlay: up while at least one request is open.
class ToolsProgressIndicator {
public:
    static constexpr Millis hideDelay{100};

    explicit ToolsProgressIndicator(std::shared_ptr<Scheduler> scheduler)
        : m_scheduler(std::move(scheduler)) {}

    QString show(bool isCancelable = true, std::function<void()> onCancel = nullptr);
    QCoro::Task<void> hide(QString key);
    // The same without a caller waiting: a plain timer, so nothing is left suspended when the
    // scheduler goes first.
    void hideSoon(const QString& key);
    // The user's back action on the overlay. Always answers that the route itself stays.
    bool onBackAction();

    void setHost(ProgressOverlayHost* host);
    bool isOverlayShown() const { return m_overlayShown; }
    const std::vector<DialogParams>& requests() const { return m_requests; }
    // Re-run the update when the host appears after requests were opened.
    void update();

private:
    std::shared_ptr<Scheduler> m_scheduler;
    std::vector<DialogParams> m_requests;
    ProgressOverlayHost* m_host = nullptr;
    bool m_overlayShown = false;
    quint64 m_nextKey = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
