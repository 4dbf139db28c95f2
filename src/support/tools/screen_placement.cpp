/*
 * Keeps a window on the monitor picked from the setting and the screens now connected. The
 * constructor places it once, then each screen added, removed or made primary schedules another
 * placement through the event loop. Every placement chooses afresh from the current list, which is
 * how the window returns to a monitor that comes back.
 */
#include "support/tools/screen_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "support/libs/logger/logger.h"

namespace {
QString describe(const QScreen* screen) {
    if (!screen) return QStringLiteral("none");
    const QRect g = screen->geometry();
    return screen->name() + QStringLiteral(" (") + QString::number(g.width()) + u'x' +
           QString::number(g.height()) + u'+' + QString::number(g.x()) + u'+' +
           QString::number(g.y()) + u')';
}
}  // namespace

ScreenPlacement::ScreenPlacement(QWindow* window, QString setting, bool fullScreen, QObject* parent)
    : QObject(parent), m_window(window), m_setting(std::move(setting)), m_fullScreen(fullScreen) {
    auto* app = qGuiApp;
    // Plugging and unplugging arrive as separate events; one placement after them is enough.
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        logI(QStringLiteral("monitor added [") + describe(screen) + u']');
        schedulePlace();
    });
    connect(app, &QGuiApplication::screenRemoved, this, [this](QScreen* screen) {
        logI(QStringLiteral("monitor removed [") + describe(screen) + u']');
        schedulePlace();
    });
    connect(app, &QGuiApplication::primaryScreenChanged, this, [this] { schedulePlace(); });
    place();
}

QScreen* ScreenPlacement::choose(const QList<QScreen*>& screens, QScreen* primary,
                                 const QString& setting) {
    // A name match wins over an index, so a monitor actually named "1" is taken before screens[1].
    // With screens A (primary) and B, the settings "b", "1" and an empty one all give B, while "0"
    // gives A. A setting that matches nothing falls through to the automatic choice.
    if (screens.isEmpty()) return nullptr;
    const QString wanted = setting.trimmed();
    if (!wanted.isEmpty()) {
        for (QScreen* s : screens) {
            if (s->name().compare(wanted, Qt::CaseInsensitive) == 0) return s;
        }
        bool isIndex = false;
        const int index = wanted.toInt(&isIndex);
        if (isIndex && index >= 0 && index < screens.size()) return screens[index];
    }
    if (screens.size() >= 2) {
        for (QScreen* s : screens) {
            if (s != primary) return s;
        }
    }
    // The primary is returned only if it is in the list, so a null or unlisted one gives way to
    // the first screen.
    return screens.contains(primary) ? primary : screens.constFirst();
}

void ScreenPlacement::schedulePlace() {
    if (m_pending) return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before placing, so a screen change during place() can schedule another run.
        m_pending = false;
        place();
    });
}

void ScreenPlacement::place() {
    if (!m_window) return;
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* target = choose(screens, QGuiApplication::primaryScreen(), m_setting);
    if (!target) return;
    const QString wanted = m_setting.trimmed();
    // The target fits the setting by name or by its position in the list; if neither holds,
    // choose() fell back to another monitor and the log says so.
    if (!wanted.isEmpty() && target->name().compare(wanted, Qt::CaseInsensitive) != 0 &&
        wanted != QString::number(screens.indexOf(target))) {
        logE(QStringLiteral("display/screen [") + wanted +
             QStringLiteral("] is not connected; the display waits on [") + describe(target) +
             u']');
    }
    const bool moved = target != m_target;
    // The same target is not enough to stop here: the window may have been moved or resized, or
    // the monitor's geometry may have changed. m_target is a QPointer, so a destroyed screen reads
    // as null and the next choice counts as a move.
    if (!moved && m_window->screen() == target && m_window->geometry() == target->geometry())
        return;
    if (moved) {
        logI(QStringLiteral("display on monitor [") + describe(target) + QStringLiteral("] of ") +
             QString::number(screens.size()));
    }
    m_target = target;
    m_window->setScreen(target);
    // Kiosks often run without a window manager, which would ignore the full-screen request:
    // cover the monitor ourselves as well.
    m_window->setGeometry(target->geometry());
    if (m_fullScreen) m_window->showFullScreen();
}
