#pragma once

#include <QDateTime>
#include <QObject>
#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>

using Millis = std::chrono::milliseconds;

// A pending timer as its owner sees it: cancel it, ask whether it is still due.
class TimerHandle {
public:
    struct State {
        bool active = true;
        std::function<void()> onCancel;
    };

    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    void cancel();
    bool isActive() const { return m_state && m_state->active; }

private:
    std::shared_ptr<State> m_state;
};

// All timers and "now" go through here, so tests can run hours of time in no time.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    virtual QDateTime now() const = 0;
    virtual TimerHandle singleShot(Millis delay, std::function<void()> fn) = 0;
    virtual TimerHandle periodic(Millis period, std::function<void()> fn) = 0;

    struct SleepAwaiter {
        Scheduler* scheduler;
        Millis delay;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) {
            scheduler->singleShot(delay, [h] { h.resume(); });
        }
        void await_resume() const noexcept {}
    };
    // co_await scheduler.sleep(d): resumes on the UI loop after d.
    SleepAwaiter sleep(Millis delay) { return SleepAwaiter{this, delay}; }
};

// Production scheduler: QTimer and the system clock, on the thread that created it.
class RealScheduler : public Scheduler {
public:
    RealScheduler();
    ~RealScheduler() override;

    QDateTime now() const override;
    TimerHandle singleShot(Millis delay, std::function<void()> fn) override;
    TimerHandle periodic(Millis period, std::function<void()> fn) override;

private:
    TimerHandle start(Millis delay, bool repeat, std::function<void()> fn);
    std::unique_ptr<QObject> m_owner;
};

// Virtual time for tests: advance() fires due timers in time order, instantly.
class FakeScheduler : public Scheduler {
public:
    explicit FakeScheduler(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC));

    QDateTime now() const override { return m_now; }
    TimerHandle singleShot(Millis delay, std::function<void()> fn) override;
    TimerHandle periodic(Millis period, std::function<void()> fn) override;

    // Moves virtual time forward, firing every timer that falls due on the way.
    void advance(Millis by);
    // Fires timers already due without moving time (zero-delay work).
    void runDue() { advance(Millis(0)); }
    void setNow(const QDateTime& t) { m_now = t; }
    int pendingCount() const;

private:
    struct Timer {
        std::shared_ptr<TimerHandle::State> state;
        Millis period{0};
        bool repeat = false;
        std::function<void()> fn;
    };
    TimerHandle add(Millis delay, bool repeat, std::function<void()> fn);

    QDateTime m_now;
    qint64 m_seq = 0;
    // (due time in ms since epoch, sequence) keeps equal-time timers in creation order.
    std::map<std::pair<qint64, qint64>, Timer> m_timers;
};
