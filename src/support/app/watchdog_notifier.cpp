#include "support/app/watchdog_notifier.h"

#include <QQuickWindow>

#include "support/libs/logger/logger.h"
#include "support/utils/run_detached.h"

#ifdef GS_HAVE_SYSTEMD
#include <systemd/sd-daemon.h>
#include <unistd.h>
#endif

WatchdogNotifier::WatchdogNotifier(std::shared_ptr<Scheduler> scheduler, Millis watchdog,
                                   Notify notify)
    : m_scheduler(std::move(scheduler)), m_watchdog(watchdog), m_notify(std::move(notify)) {}

WatchdogNotifier::~WatchdogNotifier() {
    m_timer.cancel();
}

std::shared_ptr<WatchdogNotifier> WatchdogNotifier::fromEnvironment(
    std::shared_ptr<Scheduler> scheduler) {
    Millis watchdog{0};
    Notify notify = [](const QByteArray&) {};
#ifdef GS_HAVE_SYSTEMD
    // systemd names the unit's main process in WATCHDOG_PID, which libsystemd compares with
    // ours; in the kiosk that process is the compositor that started us, so our parent counts.
    const QByteArray pid = qgetenv("WATCHDOG_PID");
    const qint64 named = pid.toLongLong();
    const bool forUs = pid.isEmpty() || named == qint64(getpid()) || named == qint64(getppid());
    bool ok = false;
    const qint64 usec = qgetenv("WATCHDOG_USEC").toLongLong(&ok);
    if (forUs && ok && usec > 0) watchdog = Millis(usec / 1000);
    notify = [](const QByteArray& state) {
        if (const int rc = sd_notify(0, state.constData()); rc < 0)
            logE(QStringLiteral("systemd notify failed state[") + QString::fromLatin1(state) +
                 QStringLiteral("] rc[") + QString::number(rc) + u']');
    };
#endif
    return std::make_shared<WatchdogNotifier>(std::move(scheduler), watchdog, std::move(notify));
}

void WatchdogNotifier::homeFrameDrawn(QQuickWindow* window) {
    if (m_ready || !window) return;
    m_ready = true;
    m_window = window;
    m_notify("READY=1");
    logI(QStringLiteral("systemd READY отправлен watchdogMs[") +
         QString::number(m_watchdog.count()) + u']');
    if (m_watchdog.count() <= 0) return;
    // Swapped on the render thread, the frame is known here only once the UI thread gets round
    // to it (a queued call): that is the point.
    connect(window, &QQuickWindow::frameSwapped, this,
            guarded("WatchdogNotifier.frame", [this] { m_frameSinceTick = true; }));
    m_frameSinceTick = true;
    m_timer =
        m_scheduler->periodic(pingPeriod(), guarded("WatchdogNotifier.tick", [this] { tick(); }));
}

void WatchdogNotifier::tick() {
    if (!m_window) {
        m_timer.cancel();
        return;
    }
    // A window that is not exposed (monitor unplugged) draws nothing: the turning loop is then
    // the only proof there is.
    if (std::exchange(m_frameSinceTick, false) || !m_window->isExposed()) m_notify("WATCHDOG=1");
    // A screen at rest draws nothing: ask for one frame, the proof for the next ping.
    m_window->update();
}
