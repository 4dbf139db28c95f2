#pragma once

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

#include "support/utils/scheduler.h"

// The start-up link sequence the home screen runs after its first frame: pairing check, token,
// connect, subscribe. A failure is logged, reported and offered for retry; without a window to
// show the retry alert in, the sequence retries by itself after `retryDelay`. Once a screen has
// attached itself, a run that outlives it stops quietly.
class LinkSequence {
public:
    static constexpr Millis retryDelay{30000};

    explicit LinkSequence(std::shared_ptr<Scheduler> scheduler)
        : m_scheduler(std::move(scheduler)) {}
    ~LinkSequence() { m_retry.cancel(); }

    QCoro::Task<void> checkConfig();
    // Asked when the display is not paired; the pairing dialog answers it.
    std::function<void()> onNotPaired;
    // The screen that shows the alerts; expires when that screen goes.
    void setScreen(std::weak_ptr<const bool> mounted) {
        m_screen = std::move(mounted);
        m_hasScreen = true;
    }

private:
    QCoro::Task<void> fail(QString logText, std::exception_ptr error);
    bool screenGone() const { return m_hasScreen && m_screen.expired(); }

    std::shared_ptr<Scheduler> m_scheduler;
    TimerHandle m_retry;
    std::weak_ptr<const bool> m_screen;
    bool m_hasScreen = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
