/*
 * Wraps one periodic scheduler timer that can be stopped and started again, each start beginning a
 * full new period. The callback receives the timer itself, so it can cancel it from within.
 */
#pragma once

#include <functional>
#include <memory>

#include "support/utils/scheduler.h"

// Restartable periodic timer; the registry's factory creates it already started.
class UtilsTimer : public std::enable_shared_from_this<UtilsTimer> {
public:
    using Callback = std::function<void(UtilsTimer&)>;

    UtilsTimer(std::shared_ptr<Scheduler> scheduler, Millis period, Callback callback)
        : m_scheduler(std::move(scheduler)), m_period(period), m_callback(std::move(callback)) {}
    // The scheduled function captures a plain this, so it must not outlive the object.
    ~UtilsTimer() { cancel(); }

    void start();
    void cancel();
    bool isActive() const { return m_handle.isActive(); }
    Millis period() const { return m_period; }

private:
    std::shared_ptr<Scheduler> m_scheduler;
    Millis m_period;
    Callback m_callback;
    TimerHandle m_handle;
};
