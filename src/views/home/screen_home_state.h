#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickItem>
#include <memory>

#include "support/utils/scheduler.h"

class EventBusSubscriber;
class ToolsEventBus;
class ServiceDisplayScale;
class ServiceStaleOrder;

// The home screen's rules: which layout, which panels, the service-button reveal, the link
// sequence after the first frame, and the colour roles the screen's panels take per preset.
// Every context, design or scale change emits `rebuilt`, and the screen's bindings rebuild
// from the current values.
class ScreenHomeState : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString layout READ layout NOTIFY rebuilt FINAL)
    Q_PROPERTY(bool hasContext READ hasContext NOTIFY rebuilt FINAL)
    Q_PROPERTY(bool hasClient READ hasClient NOTIFY rebuilt FINAL)
    Q_PROPERTY(bool showPromoBar READ showPromoBar NOTIFY rebuilt FINAL)
    Q_PROPERTY(bool paymentOverlay READ paymentOverlay NOTIFY rebuilt FINAL)
    Q_PROPERTY(int leftFlex READ leftFlex NOTIFY rebuilt FINAL)
    Q_PROPERTY(int rightFlex READ rightFlex NOTIFY rebuilt FINAL)
    Q_PROPERTY(bool orderControlsVisible READ orderControlsVisible NOTIFY
                   orderControlsVisibleChanged FINAL)
    Q_PROPERTY(QString clientName READ clientName NOTIFY rebuilt FINAL)
    // The order shown is not known to be current: the link was lost and no context has come
    // since, for longer than the set delay. The order panel dims its totals and says "updating".
    Q_PROPERTY(bool orderStale READ orderStale NOTIFY orderStaleChanged FINAL)
    // Working layout: scaffold (plain_1 / basic_3 / general), the colour the status bar sits
    // on (plain_1 / plain_1 / general), the left panel (basic_1).
    Q_PROPERTY(QColor scaffoldColor READ scaffoldColor NOTIFY rebuilt FINAL)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY rebuilt FINAL)
    Q_PROPERTY(QColor leftPanelColor READ leftPanelColor NOTIFY rebuilt FINAL)
    // The order panel's background: the scaffold's colour.
    Q_PROPERTY(QColor orderPanelColor READ scaffoldColor NOTIFY rebuilt FINAL)
    // The interim payment overlay's veil: "preloader_tone", else black at 40 %.
    Q_PROPERTY(QColor paymentVeilColor READ paymentVeilColor NOTIFY rebuilt FINAL)

public:
    static constexpr Millis orderControlsDuration{5000};

    explicit ScreenHomeState(QQuickItem* parent = nullptr);
    ~ScreenHomeState() override;

    QString layout() const;
    bool hasContext() const;
    bool hasClient() const;
    bool showPromoBar() const;
    bool paymentOverlay() const;
    int leftFlex() const;
    int rightFlex() const;
    bool orderControlsVisible() const { return m_orderControlsVisible; }
    QString clientName() const;
    bool orderStale() const;
    static QColor scaffoldColor();
    static QColor statusColor();
    static QColor leftPanelColor();
    static QColor paymentVeilColor();

    Q_INVOKABLE void onDoubleTap();
    // What the data inspector shows for this screen, as JSON text.
    Q_INVOKABLE QString onDebugTap() const;
    Q_INVOKABLE void checkConfig();

Q_SIGNALS:
    void rebuilt();
    void orderControlsVisibleChanged();
    void orderStaleChanged();
    // Pairing is needed (at start, or again after an unpair): the pairing dialog opens unless
    // it already is.
    void pairingRequested();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void rebuild();
    void setOrderControlsVisible(bool visible);
    void dispose();

    bool m_orderControlsVisible = false;
    bool m_firstFrameSeen = false;
    TimerHandle m_orderControlsTimer;
    std::shared_ptr<EventBusSubscriber> m_designSubscription;
    std::shared_ptr<EventBusSubscriber> m_contextSubscription;
    std::shared_ptr<EventBusSubscriber> m_incomingSubscription;
    std::weak_ptr<ToolsEventBus> m_bus;
    std::weak_ptr<ServiceDisplayScale> m_scale;
    int m_scaleListener = 0;
    std::weak_ptr<ServiceStaleOrder> m_staleOrder;
    int m_staleListener = 0;
    // Lives exactly as long as the screen; the link sequence checks it after each await.
    std::shared_ptr<const bool> m_mounted = std::make_shared<const bool>(true);
};
