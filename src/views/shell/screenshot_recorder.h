#pragma once

#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <memory>

#include "support/utils/scheduler.h"

class EventBusSubscriber;
class ToolsEventBus;

// Demo aid: saves what the window shows shortly after every context change, so a run without
// a monitor still shows the order changing. Bounded, so a demo left running cannot fill a disk.
class ScreenshotRecorder {
public:
    static constexpr int maxPictures = 300;
    static constexpr Millis settleDelay{1500};

    ScreenshotRecorder(QQuickWindow* window, QString dir);
    ~ScreenshotRecorder();

    void capture(const QString& label);

private:
    void schedule();

    QPointer<QQuickWindow> m_window;
    QString m_dir;
    int m_count = 0;
    TimerHandle m_pending;
    std::weak_ptr<ToolsEventBus> m_bus;
    std::shared_ptr<EventBusSubscriber> m_subscription;
};
