#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QStringList>
#include <memory>

#include "views/widgets/carousel_state.h"

class EventBusSubscriber;
class ToolsEventBus;

// What the idle carousel shows: the greeting pictures that can still be shown and what a
// broken picture does; the turning is the shared CarouselState. WidgetIdle.qml lays out and
// animates; every rule is here or there so it runs without drawing.
class WidgetIdleState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList images READ images NOTIFY imagesChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY imagesChanged FINAL)
    // What the pages load, index for index with `images`: the cache's picture provider.
    Q_PROPERTY(QStringList sources READ sources NOTIFY imagesChanged FINAL)
    // The pager: endless pages from page 0, one picture per page.
    Q_PROPERTY(CarouselState* carousel READ carousel CONSTANT FINAL)
    // The home screen's scaffold colour: plain_1 / basic_3 / general.
    Q_PROPERTY(QColor scaffoldColor READ scaffoldColor NOTIFY scaffoldColorChanged FINAL)

public:
    explicit WidgetIdleState(QObject* parent = nullptr);
    ~WidgetIdleState() override;

    QStringList images() const { return m_images; }
    int count() const { return static_cast<int>(m_images.size()); }
    QStringList sources() const;
    CarouselState* carousel() const { return m_carousel; }
    QColor scaffoldColor() const;

    // Reads the pictures again from the app context service.
    Q_INVOKABLE void refresh();
    // The picture's failure listener and its error view: both log, the first to see the
    // address records it as failed, and the carousel goes on without it.
    Q_INVOKABLE void imageFailed(const QString& address);
    Q_INVOKABLE void errorViewShown(const QString& address);

Q_SIGNALS:
    void imagesChanged();
    void scaffoldColorChanged();

private:
    QString failureReason(const QString& address) const;
    void recordFailure(const QString& address);

    QStringList m_images;
    CarouselState* m_carousel;
    std::weak_ptr<ToolsEventBus> m_bus;
    std::shared_ptr<EventBusSubscriber> m_subscription;
};
