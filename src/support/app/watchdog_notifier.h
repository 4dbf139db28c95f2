#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "support/utils/scheduler.h"

class QQuickWindow;

// Tells systemd (a Type=notify unit with WatchdogSec) that the display is up, then that it is
// alive. READY goes once the home screen's first frame is on the glass. After that every half
// watchdog period a timer on the UI thread asks the window for a frame and pings only when the
// frame asked for last time has been swapped: a UI thread that hangs stops both the timer and
// the frames, a scene graph that stops drawing stops the frames, and systemd restarts us.
// Outside systemd (no NOTIFY_SOCKET) every message is dropped, and without WatchdogSec nothing
// is timed.
class WatchdogNotifier : public QObject {
    Q_OBJECT
public:
    // Hands one state line ("READY=1", "WATCHDOG=1") to the service manager.
    using Notify = std::function<void(const QByteArray& state)>;

    // `watchdog`: the unit's watchdog period; zero or less: no watchdog.
    WatchdogNotifier(std::shared_ptr<Scheduler> scheduler, Millis watchdog, Notify notify);
    // From the service manager's environment (libsystemd), sending through it.
    static std::shared_ptr<WatchdogNotifier> fromEnvironment(std::shared_ptr<Scheduler> scheduler);
    ~WatchdogNotifier() override;

    // The home screen's first frame was swapped in `window`; only the first call counts.
    void homeFrameDrawn(QQuickWindow* window);

    bool isReady() const { return m_ready; }
    Millis pingPeriod() const { return m_watchdog / 2; }

private:
    void tick();

    std::shared_ptr<Scheduler> m_scheduler;
    Millis m_watchdog;
    Notify m_notify;
    QPointer<QQuickWindow> m_window;
    bool m_ready = false;
    bool m_frameSinceTick = false;
    TimerHandle m_timer;
};
