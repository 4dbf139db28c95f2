#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPoint>
#include <QTime>
#include <memory>
#include <optional>
#include <vector>

#include "support/utils/scheduler.h"

class Config;
class QQmlEngine;
class QJSEngine;

// Care for a panel that stays on for years. While the idle carousel runs, the whole picture
// drifts one pixel at a time along a slow loop around its place, so no edge sits on the same
// pixels for hours; during the configured night hours the picture is dimmed. The root view
// applies both (a translation of the shell and a black veil over it).
class ScreenCare : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int shiftX READ shiftX NOTIFY shiftChanged FINAL)
    Q_PROPERTY(int shiftY READ shiftY NOTIFY shiftChanged FINAL)
    // 1 by day; the night brightness during the night hours.
    Q_PROPERTY(double brightness READ brightness NOTIFY brightnessChanged FINAL)

public:
    struct Settings {
        int shiftPixels = 4;
        std::optional<QTime> nightStart;
        std::optional<QTime> nightEnd;
        double nightBrightness = 0.5;
        // Unreadable values are logged and leave the built-in behaviour in place.
        static Settings fromConfig(const Config& config);
    };

    // One pixel per step: the loop takes 10 x shiftPixels steps.
    static constexpr Millis shiftStep{30000};
    static constexpr Millis nightCheck{60000};
    static constexpr double minBrightness = 0.1;

    explicit ScreenCare(QObject* parent = nullptr);
    ~ScreenCare() override;
    static ScreenCare* instance();
    static ScreenCare* create(QQmlEngine*, QJSEngine*);

    // The offsets the picture passes through, from (0, 0) back to just before (0, 0), each
    // one pixel along one axis from the last, none farther than `maxShift` on either axis.
    static std::vector<QPoint> shiftPath(int maxShift);
    // Whether a local time of day falls in the night span [start, end), which may cross
    // midnight.
    static bool isNight(const QTime& time, const QTime& start, const QTime& end);

    // Runs on this clock with these settings until stop().
    void start(std::shared_ptr<Scheduler> scheduler, const Settings& settings);
    // The root view: the registry's clock and the deployment settings.
    Q_INVOKABLE void attach();
    Q_INVOKABLE void stop();
    // The idle carousel is on screen (or gone).
    void setIdleRunning(bool running);
    bool idleRunning() const { return m_idleRunning; }

    int shiftX() const { return m_shift.x(); }
    int shiftY() const { return m_shift.y(); }
    QPoint shift() const { return m_shift; }
    double brightness() const { return m_brightness; }

Q_SIGNALS:
    void shiftChanged();
    void brightnessChanged();

private:
    void updateShiftTimer();
    void setShift(QPoint shift);
    void checkNight();

    std::shared_ptr<Scheduler> m_scheduler;
    Settings m_settings;
    std::vector<QPoint> m_path;
    std::size_t m_step = 0;
    bool m_idleRunning = false;
    QPoint m_shift;
    double m_brightness = 1.0;
    TimerHandle m_shiftTimer;
    TimerHandle m_nightTimer;
};
