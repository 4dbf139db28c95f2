#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QQuickPaintedItem>
#include <memory>

#include "support/utils/scheduler.h"

class EventBusSubscriber;
class ToolsEventBus;

// The layout overlay around the whole application: whether it is on, the state of the
// download, and the shift and opacity the technician sets with the panel's controls.
class WidgetToolsFigmaState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled NOTIFY figmaChanged FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY figmaChanged FINAL)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY figmaChanged FINAL)
    // The last failure, "null" when there is none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY figmaChanged FINAL)
    Q_PROPERTY(double topOffset READ topOffset WRITE setTopOffset NOTIFY topOffsetChanged FINAL)
    Q_PROPERTY(double alpha READ alpha WRITE setAlpha NOTIFY alphaChanged FINAL)
    Q_PROPERTY(bool panelOpen READ panelOpen WRITE setPanelOpen NOTIFY panelOpenChanged FINAL)
    Q_PROPERTY(double appWidth READ appWidth CONSTANT FINAL)
    Q_PROPERTY(double imageWidth READ imageWidth CONSTANT FINAL)
    Q_PROPERTY(double imageBottomMargin READ imageBottomMargin CONSTANT FINAL)
    Q_PROPERTY(double minOffset READ minOffset CONSTANT FINAL)
    Q_PROPERTY(double maxOffset READ maxOffset CONSTANT FINAL)
    Q_PROPERTY(QColor panelColor READ panelColor CONSTANT FINAL)

public:
    static constexpr Millis holdDelay{500};
    static constexpr Millis repeatPeriod{15};
    static constexpr double repeatStep = 0.2;
    static constexpr double tapStep = 0.1;

    explicit WidgetToolsFigmaState(QObject* parent = nullptr);
    ~WidgetToolsFigmaState() override;

    bool enabled() const;
    bool loading() const;
    bool hasImage() const;
    QString errorText() const;
    double topOffset() const { return m_topOffset; }
    void setTopOffset(double value);
    double alpha() const { return m_alpha; }
    void setAlpha(double value);
    bool panelOpen() const { return m_panelOpen; }
    void setPanelOpen(bool value);
    static double appWidth() { return 390; }
    static double imageWidth() { return 430; }
    static double imageBottomMargin() { return 100; }
    static double minOffset() { return -2000; }
    static double maxOffset() { return 4000; }
    static QColor panelColor() { return QColor(0xE5, 0x39, 0x35); }

    // Press and hold of the plus (+1) or minus (-1) button.
    Q_INVOKABLE void pressStart(int direction);
    Q_INVOKABLE void pressEnd();

Q_SIGNALS:
    void figmaChanged();
    void topOffsetChanged();
    void alphaChanged();
    void panelOpenChanged();

private:
    void stopTimers();

    double m_topOffset = 0;
    double m_alpha = 0.7;
    bool m_panelOpen = true;
    int m_direction = 0;
    bool m_repeating = false;
    TimerHandle m_pressTimer;
    TimerHandle m_repeatTimer;
    std::shared_ptr<EventBusSubscriber> m_subscription;
    std::weak_ptr<ToolsEventBus> m_bus;
};

// The downloaded frame, drawn to the item's width; its implicit height keeps the frame's shape.
class FigmaImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit FigmaImage(QQuickItem* parent = nullptr);
    ~FigmaImage() override;
    void paint(QPainter* painter) override;

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void refresh();

    std::shared_ptr<EventBusSubscriber> m_subscription;
    std::weak_ptr<ToolsEventBus> m_bus;
};

// The debug screen's section for the overlay: the link and the switch.
class WidgetDebugFigmaState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString storedUrl READ storedUrl CONSTANT FINAL)
    Q_PROPERTY(bool figmaEnabled READ figmaEnabled NOTIFY figmaChanged FINAL)

public:
    explicit WidgetDebugFigmaState(QObject* parent = nullptr);
    ~WidgetDebugFigmaState() override;

    QString storedUrl() const;
    bool figmaEnabled() const;
    // Each edit starts a load of its own; the last one's result stays.
    Q_INVOKABLE void setFigmaUrl(const QString& link);
    Q_INVOKABLE void setFigmaEnabled(bool value);

Q_SIGNALS:
    void figmaChanged();

private:
    std::shared_ptr<EventBusSubscriber> m_subscription;
    std::weak_ptr<ToolsEventBus> m_bus;
};
