#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QQmlParserStatus>
#include <memory>

class EventBusSubscriber;
class ToolsEventBus;
class ServiceOrvaneDebug;

// The debug icon floated over a screen: whether it is wanted, its badge and glyph colours per
// preset, and what a tap and a long press open.
class DebugOverlayState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool iconWanted READ iconWanted NOTIFY changed FINAL)
    Q_PROPERTY(QColor badgeColor READ badgeColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor iconColor READ iconColor NOTIFY changed FINAL)
    Q_PROPERTY(double iconSize READ iconSize CONSTANT FINAL)
    Q_PROPERTY(double iconOpacity READ iconOpacity CONSTANT FINAL)
    Q_PROPERTY(double edgeGap READ edgeGap CONSTANT FINAL)

public:
    explicit DebugOverlayState(QObject* parent = nullptr);
    ~DebugOverlayState() override;

    bool iconWanted() const;
    // Basic: black at 12 % with a black glyph; classic and modern: white at 12 %, white glyph.
    static QColor badgeColor();
    static QColor iconColor();
    static double iconSize() { return 32; }
    static double iconOpacity() { return 0.6; }
    static double edgeGap() { return 4; }

    // The data inspector with the screen's payload; nothing when the screen offers none.
    Q_INVOKABLE void openDataInspector(const QString& payload);
    Q_INVOKABLE void openDebugScreen();

    void classBegin() override {}
    // Each build brings the logger in line with the stored log-file switch.
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<EventBusSubscriber> m_designSubscription;
    std::weak_ptr<ToolsEventBus> m_bus;
    std::weak_ptr<ServiceOrvaneDebug> m_debug;
    int m_listener = 0;
};
