#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "support/utils/scheduler.h"

class EventBusSubscriber;
class ToolsEventBus;

// Decides when the order on screen can no longer pass for the current one: the broker link was
// lost and no context has arrived since, for longer than `delay`. The health monitor reports
// the link; any context that arrives (live or by a subscribe) makes the order current again.
// Screens show a discreet "updating" state over an overdue order instead of pretending the
// amounts are live.
class ServiceStaleOrder {
public:
    static constexpr Millis kDefaultDelay{60000};

    explicit ServiceStaleOrder(Millis delay = kDefaultDelay, bool enabled = true);
    ~ServiceStaleOrder();
    ServiceStaleOrder(const ServiceStaleOrder&) = delete;
    ServiceStaleOrder& operator=(const ServiceStaleOrder&) = delete;

    // From the settings ("link/stale_order_after_seconds", "link/stale_order_state").
    static std::shared_ptr<ServiceStaleOrder> fromConfig();

    void linkLost();
    void linkRestored();

    Millis delay() const { return m_delay; }
    bool isEnabled() const { return m_enabled; }
    bool isLinkDown() const { return m_linkDown; }
    // No context for longer than the delay since the link was lost (the switch on).
    bool isOverdue() const { return m_overdue; }
    // Overdue with an order in the current context.
    bool isOrderStale() const;
    // When the context stopped being fresh: the loss that started the wait.
    std::optional<QDateTime> notFreshSince() const { return m_notFreshSince; }
    // Why the order is not current, for technicians: the link is down, or the link is back and
    // the context has not been fetched again yet. Empty while nothing is overdue.
    QString cause() const;

    // Runs on every change of `isOverdue`; returns an id for removeListener.
    int addListener(std::function<void()> listener);
    void removeListener(int id);

private:
    static bool hasOrder();
    void onContextArrived();
    void arm();
    void setOverdue(bool overdue);

    std::shared_ptr<Scheduler> m_scheduler;
    Millis m_delay;
    bool m_enabled;
    bool m_linkDown = false;
    bool m_overdue = false;
    std::optional<QDateTime> m_notFreshSince;
    TimerHandle m_timer;
    std::weak_ptr<ToolsEventBus> m_bus;
    std::shared_ptr<EventBusSubscriber> m_contextSubscription;
    int m_nextListener = 0;
    std::map<int, std::function<void()>> m_listeners;
};
