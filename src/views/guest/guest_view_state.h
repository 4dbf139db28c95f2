#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <memory>

#include "app/models/app_context.h"

class EventBusSubscriber;
class ToolsEventBus;

// Base of the guest panel's and payment overlay's view-models: they read the current context
// when asked and announce `changed` on every new context, design or text table, so the views'
// bindings rebuild by themselves.
class GuestViewState : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit GuestViewState(QObject* parent = nullptr);
    ~GuestViewState() override;

    // The current context, or none.
    static std::shared_ptr<const AppContext> context();
    // The current order, or an empty one (with an empty loyalty).
    static Order order();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<EventBusSubscriber> m_subscription;
    std::weak_ptr<ToolsEventBus> m_bus;
};
