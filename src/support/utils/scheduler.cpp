/*
 * Implements timers twice: over QTimer for production, and over a sorted map with virtual time for
 * tests. In both, the TimerHandle and the pending timer share one State, and a callback runs only
 * while that state is active. A one-shot timer turns inactive just before its callback, a periodic
 * one stays active until cancelled. Callbacks go through guardEntry(), so an exception is reported
 * and later timers still run.
 */
#include "support/utils/scheduler.h"

#include <QTimer>

#include "support/utils/run_detached.h"

void TimerHandle::cancel() {
    if (!m_state || !m_state->active) return;
    // Set before onCancel runs, so a second cancel() does nothing.
    m_state->active = false;
    if (auto f = std::move(m_state->onCancel)) f();
}

RealScheduler::RealScheduler() : m_owner(std::make_unique<QObject>()) {}
RealScheduler::~RealScheduler() = default;

QDateTime RealScheduler::now() const {
    return QDateTime::currentDateTimeUtc();
}

TimerHandle RealScheduler::singleShot(Millis delay, std::function<void()> fn) {
    return start(delay, false, std::move(fn));
}

TimerHandle RealScheduler::periodic(Millis period, std::function<void()> fn) {
    return start(period, true, std::move(fn));
}

TimerHandle RealScheduler::start(Millis delay, bool repeat, std::function<void()> fn) {
    auto state = std::make_shared<TimerHandle::State>();
    // A child of m_owner, so timers still pending are deleted with the scheduler and do not fire.
    auto* timer = new QTimer(m_owner.get());
    timer->setSingleShot(!repeat);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, repeat, state, fn = std::move(fn)] {
        if (!state->active) return;
        if (!repeat) {
            // Settled before the callback, so a cancel() from inside it does nothing. onCancel
            // holds a raw pointer to the timer and must not outlive it.
            state->active = false;
            state->onCancel = nullptr;
            timer->deleteLater();
        }
        guardEntry("Scheduler timer", fn);
    });
    state->onCancel = [timer] {
        timer->stop();
        // Deleted later because cancel() may come from this timer's own callback, which is still
        // running.
        timer->deleteLater();
    };
    timer->start(std::max<qint64>(0, delay.count()));
    return TimerHandle(state);
}

FakeScheduler::FakeScheduler(QDateTime start) : m_now(std::move(start)) {}

TimerHandle FakeScheduler::singleShot(Millis delay, std::function<void()> fn) {
    return add(delay, false, std::move(fn));
}

TimerHandle FakeScheduler::periodic(Millis period, std::function<void()> fn) {
    return add(period, true, std::move(fn));
}

TimerHandle FakeScheduler::add(Millis delay, bool repeat, std::function<void()> fn) {
    auto state = std::make_shared<TimerHandle::State>();
    const auto key =
        std::make_pair(m_now.toMSecsSinceEpoch() + std::max<qint64>(0, delay.count()), m_seq++);
    m_timers.emplace(key, Timer{state, delay, repeat, std::move(fn)});
    return TimerHandle(state);
}

void FakeScheduler::advance(Millis by) {
    const qint64 target = m_now.toMSecsSinceEpoch() + by.count();
    while (!m_timers.empty()) {
        auto it = m_timers.begin();
        if (it->first.first > target) break;
        // Taken out of the map before the callback runs, since that may add timers or advance time
        // itself.
        Timer t = std::move(it->second);
        const qint64 due = it->first.first;
        m_timers.erase(it);
        // cancel() leaves the entry in the map; it is dropped here once its time comes.
        if (!t.state->active) continue;
        if (due > m_now.toMSecsSinceEpoch()) m_now = QDateTime::fromMSecsSinceEpoch(due, Qt::UTC);
        if (t.repeat) {
            // Counted from the due time, so no firing is skipped: a 100 ms timer started at 0
            // fires at 100 and 200 during advance(250). The minimum of 1 ms keeps a zero period
            // from looping forever.
            m_timers.emplace(std::make_pair(due + std::max<qint64>(1, t.period.count()), m_seq++),
                             t);
        } else {
            t.state->active = false;
        }
        guardEntry("Scheduler timer", t.fn);
    }
    if (target > m_now.toMSecsSinceEpoch()) m_now = QDateTime::fromMSecsSinceEpoch(target, Qt::UTC);
}

int FakeScheduler::pendingCount() const {
    int n = 0;
    for (const auto& [key, t] : m_timers) n += t.state->active ? 1 : 0;
    return n;
}
