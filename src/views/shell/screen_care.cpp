/*
 * Runs two independent timers on one scheduler: one moves the picture along a closed loop of
 * offsets while the idle carousel runs, the other compares the local time with the night span and
 * sets the brightness. start() always goes through stop() first, so a restart begins undimmed and
 * in place. The idle flag outlives both calls, so setIdleRunning() may come before or after
 * start(). Signals go out only when a value really changes.
 */
#include "views/shell/screen_care.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <algorithm>

#include "configs/config.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"

namespace {
// An empty text means the time is not configured and passes silently; only an unreadable one is
// logged. Both give nullopt. The single H lets "7:30" through.
std::optional<QTime> readTime(const QString& key, const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    const QTime time = QTime::fromString(text.trimmed(), QStringLiteral("H:mm"));
    if (!time.isValid()) {
        logE(QStringLiteral("screen care: unreadable time ") + key + QStringLiteral(" [") + text +
             QStringLiteral("], expected HH:mm; no night dimming"));
        return std::nullopt;
    }
    return time;
}
}  // namespace

ScreenCare::Settings ScreenCare::Settings::fromConfig(const Config& config) {
    Settings s;
    if (const QString text = config.shiftPixels().trimmed(); !text.isEmpty()) {
        bool ok = false;
        const int pixels = text.toInt(&ok);
        // Zero is a valid choice: it gives an empty path, which keeps the drift off.
        if (ok && pixels >= 0 && pixels <= 32) {
            s.shiftPixels = pixels;
        } else {
            logE(QStringLiteral("screen care: shift_pixels [") + text +
                 QStringLiteral("] is not a number from 0 to 32; ") +
                 QString::number(s.shiftPixels) + QStringLiteral(" is used"));
        }
    }
    s.nightStart = readTime(QStringLiteral("night_start"), config.nightStart());
    s.nightEnd = readTime(QStringLiteral("night_end"), config.nightEnd());
    // The night needs both ends. Clearing them together lets start() and checkNight() test
    // nightStart alone before they dereference nightEnd.
    if (!s.nightStart || !s.nightEnd) s.nightStart = s.nightEnd = std::nullopt;
    if (const QString text = config.nightBrightness().trimmed(); !text.isEmpty()) {
        bool ok = false;
        const double value = text.toDouble(&ok);
        // A "nan" text converts successfully but fails these comparisons, so it is rejected as
        // well.
        if (ok && value >= minBrightness && value <= 1.0) {
            s.nightBrightness = value;
        } else {
            logE(QStringLiteral("screen care: night_brightness [") + text +
                 QStringLiteral("] is not a number from 0.1 to 1; ") +
                 QString::number(s.nightBrightness) + QStringLiteral(" is used"));
        }
    }
    return s;
}

ScreenCare::ScreenCare(QObject* parent) : QObject(parent) {}

ScreenCare::~ScreenCare() {
    // Both callbacks capture `this`, so neither timer may outlive the object.
    m_shiftTimer.cancel();
    m_nightTimer.cancel();
}

ScreenCare* ScreenCare::instance() {
    static ScreenCare* care = new ScreenCare(QCoreApplication::instance());
    return care;
}

ScreenCare* ScreenCare::create(QQmlEngine*, QJSEngine*) {
    ScreenCare* care = instance();
    QQmlEngine::setObjectOwnership(care, QQmlEngine::CppOwnership);
    return care;
}

// With maxShift 1 the path has 10 points: (0,0), (1,0), (1,1), (0,1), (-1,1), (-1,0), (-1,-1),
// (0,-1), (1,-1), (1,0). The default of 4 gives 40 points, a loop of 20 minutes at one step per 30
// seconds.
std::vector<QPoint> ScreenCare::shiftPath(int maxShift) {
    std::vector<QPoint> path;
    if (maxShift <= 0) return path;
    // A loop through every quadrant: right, down, left, up, right, down, left, back home.
    const int m = maxShift;
    const std::pair<QPoint, int> legs[] = {
        {QPoint(1, 0), m},     {QPoint(0, 1), m}, {QPoint(-1, 0), 2 * m}, {QPoint(0, -1), 2 * m},
        {QPoint(1, 0), 2 * m}, {QPoint(0, 1), m}, {QPoint(-1, 0), m},
    };
    QPoint at(0, 0);
    for (const auto& [direction, length] : legs) {
        for (int i = 0; i < length; ++i) {
            // Storing the point before moving puts home first and leaves the closing (0, 0) out,
            // so wrapping from the last index to 0 is again a single pixel.
            path.push_back(at);
            at += direction;
        }
    }
    return path;  // `at` is (0, 0) again: the loop closes
}

bool ScreenCare::isNight(const QTime& time, const QTime& start, const QTime& end) {
    // Equal times mean no night at all, not a whole day of it.
    if (start == end) return false;
    if (start < end) return time >= start && time < end;
    // The span crosses midnight. For 22:00 to 07:00, 23:30 passes the first test and 03:00 the
    // second; 12:00 passes neither, and 07:00 itself is already day.
    return time >= start || time < end;
}

void ScreenCare::start(std::shared_ptr<Scheduler> scheduler, const Settings& settings) {
    stop();
    m_scheduler = std::move(scheduler);
    m_settings = settings;
    m_path = shiftPath(settings.shiftPixels);
    m_step = 0;
    if (m_settings.nightStart) {
        logI(QStringLiteral("screen care: night from ") +
             m_settings.nightStart->toString(QStringLiteral("HH:mm")) + QStringLiteral(" to ") +
             m_settings.nightEnd->toString(QStringLiteral("HH:mm")) +
             QStringLiteral(" at brightness ") + QString::number(m_settings.nightBrightness));
        // Sets the right level at once instead of leaving it to the timer.
        checkNight();
        m_nightTimer = m_scheduler->periodic(nightCheck, [this] { checkNight(); });
    }
    // The carousel may have been reported as running before there was a scheduler; this picks that
    // up.
    updateShiftTimer();
}

void ScreenCare::attach() {
    start(sl<Scheduler>(), Settings::fromConfig(*sl<Config>()));
}

void ScreenCare::stop() {
    m_shiftTimer.cancel();
    m_nightTimer.cancel();
    // Without a scheduler, setIdleRunning() only records its flag and checkNight() returns early.
    m_scheduler.reset();
    setShift(QPoint());
    if (m_brightness != 1.0) {
        m_brightness = 1.0;
        Q_EMIT brightnessChanged();
    }
}

void ScreenCare::setIdleRunning(bool running) {
    if (m_idleRunning == running) return;
    m_idleRunning = running;
    updateShiftTimer();
}

void ScreenCare::updateShiftTimer() {
    const bool drift = m_idleRunning && m_scheduler && !m_path.empty();
    // Nothing to do when the timer is already in the wanted state; a running drift keeps its place
    // on the path.
    if (drift == m_shiftTimer.isActive()) return;
    m_shiftTimer.cancel();
    if (!drift) {
        // Working layout: everything in its designed place.
        m_step = 0;
        setShift(QPoint());
        return;
    }
    m_shiftTimer = m_scheduler->periodic(shiftStep, [this] {
        // The picture already sits at step 0, so the first tick goes to step 1. The path is not
        // empty here, as `drift` requires, so the modulo is valid.
        m_step = (m_step + 1) % m_path.size();
        setShift(m_path[m_step]);
    });
}

void ScreenCare::setShift(QPoint shift) {
    if (m_shift == shift) return;
    m_shift = shift;
    Q_EMIT shiftChanged();
}

void ScreenCare::checkNight() {
    if (!m_scheduler || !m_settings.nightStart) return;
    // The configured times are local times of day, so the clock is converted before comparing.
    const QTime now = m_scheduler->now().toLocalTime().time();
    const double level = isNight(now, *m_settings.nightStart, *m_settings.nightEnd)
                             ? m_settings.nightBrightness
                             : 1.0;
    // The check repeats every minute, but the log line and the signal come only when day and night
    // change over.
    if (level == m_brightness) return;
    m_brightness = level;
    logI(QStringLiteral("screen care: brightness[") + QString::number(level) + u']');
    Q_EMIT brightnessChanged();
}
