#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QStringList>
#include <limits>
#include <memory>
#include <optional>

#include "support/utils/scheduler.h"

class EventBusSubscriber;
class ToolsEventBus;

// What the idle carousel shows and when it turns: the greeting pictures that can still be
// shown, the page the pager stands on, the 6-second turn and what a broken picture does.
// WidgetIdle.qml lays out and animates; every rule is here so it runs without drawing.
class WidgetIdleState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList images READ images NOTIFY imagesChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY imagesChanged FINAL)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged FINAL)
    // The pager's fractional page; NaN while it has none.
    Q_PROPERTY(double position READ position WRITE setPosition NOTIFY positionChanged FINAL)
    Q_PROPERTY(int turnDurationMs READ turnDurationMs CONSTANT FINAL)
    // The home screen's scaffold colour: plain_1 / basic_3 / general.
    Q_PROPERTY(QColor scaffoldColor READ scaffoldColor NOTIFY scaffoldColorChanged FINAL)

public:
    static constexpr Millis autoScrollPeriod{6000};
    static constexpr int turnMs = 500;

    struct Turn {
        std::optional<int> jumpTo;  // without animation, first
        int animateTo = 0;
        bool operator==(const Turn&) const = default;
    };
    // One tick of the carousel over `count` pictures standing on `page` (none: no page yet).
    static Turn turn(std::optional<double> page, int count);
    // A fractional page rounded for the indicator: above one half up, exactly one half down.
    static qint64 roundPage(double page);
    // The picture index shown at `page`: rounded, modulo `count`, never negative.
    static int indexFor(double page, int count);

    explicit WidgetIdleState(QObject* parent = nullptr);
    ~WidgetIdleState() override;

    QStringList images() const { return m_images; }
    int count() const { return static_cast<int>(m_images.size()); }
    int currentIndex() const { return m_currentIndex; }
    double position() const { return m_position; }
    void setPosition(double position);
    int turnDurationMs() const { return turnMs; }
    QColor scaffoldColor() const;

    // Reads the pictures again from the app context service.
    Q_INVOKABLE void refresh();
    // The picture's failure listener and its error view: both log, the first to see the
    // address records it as failed, and the carousel goes on without it.
    Q_INVOKABLE void imageFailed(const QString& address);
    Q_INVOKABLE void errorViewShown(const QString& address);

Q_SIGNALS:
    void imagesChanged();
    void currentIndexChanged();
    void positionChanged();
    void jumpRequested(int page);
    void animateRequested(int page);
    void scaffoldColorChanged();

private:
    void startAutoScroll();
    void onTick();
    void updateIndex();
    QString failureReason(const QString& address) const;
    void recordFailure(const QString& address);

    QStringList m_images;
    int m_currentIndex = 0;
    double m_position = std::numeric_limits<double>::quiet_NaN();
    qint64 m_page = 0;
    std::shared_ptr<Scheduler> m_scheduler;
    TimerHandle m_autoScrollTimer;
    std::weak_ptr<ToolsEventBus> m_bus;
    std::shared_ptr<EventBusSubscriber> m_subscription;
};
