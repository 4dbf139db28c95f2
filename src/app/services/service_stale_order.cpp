/*
 * Runs one timer that marks the context overdue when the link was lost and no context came within
 * the delay. The first loss arms it; a context event from the bus stops it, clears the overdue
 * state and, while the link is still down, arms it afresh. Restoring the link only changes a flag,
 * so the wait goes on until a context arrives. An overdue context counts as a stale order only
 * while it holds an order.
 */
#include "app/services/service_stale_order.h"

#include "app/models/app_context.h"
#include "app/services/service_app_context.h"
#include "configs/config.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/tools/tools_event_bus.h"
#include "support/utils/run_detached.h"

ServiceStaleOrder::ServiceStaleOrder(Millis delay, bool enabled)
    : m_scheduler(sl<Scheduler>()), m_delay(delay), m_enabled(enabled) {
    auto& r = ServiceRegistry::instance();
    auto bus = r.get<ToolsEventBus>();
    m_bus = bus;
    m_contextSubscription = bus->subscribe<EventAppContextChanged>(
        [this](const EventAppContextChanged&) { onContextArrived(); });
}

ServiceStaleOrder::~ServiceStaleOrder() {
    m_timer.cancel();
    // The bus is held weakly, so unsubscribing is skipped when it has already gone.
    if (auto bus = m_bus.lock(); bus && m_contextSubscription)
        bus->unsubscribe(m_contextSubscription);
}

std::shared_ptr<ServiceStaleOrder> ServiceStaleOrder::fromConfig() {
    Millis delay = kDefaultDelay;
    bool enabled = true;
    auto& r = ServiceRegistry::instance();
    auto config = r.get<Config>();
    const QString seconds = config->value(QStringLiteral("link/stale_order_after_seconds"));
    bool ok = false;
    const int value = seconds.trimmed().toInt(&ok);
    // "90" gives 90000 ms. Text, zero and negative numbers keep the default and are logged, while
    // an empty setting keeps it silently.
    if (ok && value > 0) {
        delay = Millis(qint64(value) * 1000);
    } else if (!seconds.trimmed().isEmpty()) {
        logE(QStringLiteral("Настройка link/stale_order_after_seconds не число секунд value[") +
             seconds + QStringLiteral("], берем 60"));
    }
    // Only the exact text false switches it off, so an empty or misspelt value leaves it on.
    enabled = config->value(QStringLiteral("link/stale_order_state")).trimmed() != u"false";
    return std::make_shared<ServiceStaleOrder>(delay, enabled);
}

void ServiceStaleOrder::linkLost() {
    if (m_linkDown) return;
    m_linkDown = true;
    // A loss while already waiting for a context does not restart the wait.
    if (!m_timer.isActive() && !m_overdue) arm();
}

void ServiceStaleOrder::linkRestored() {
    // The order is current again only once a context arrives: the resync may still fail.
    m_linkDown = false;
}

void ServiceStaleOrder::arm() {
    m_timer.cancel();
    // With the default delay, a loss at 12:00:00 and a context at 12:00:40 with the link still
    // down make the context overdue at 12:01:40.
    m_notFreshSince = m_scheduler->now();
    m_timer = m_scheduler->singleShot(m_delay, [this] {
        if (!m_enabled) return;
        setOverdue(true);
        logI(QStringLiteral("Контекст не обновлялся после потери связи с[") +
             m_notFreshSince->toString(Qt::ISODateWithMs) + QStringLiteral("] причина[") + cause() +
             QStringLiteral("] заказНаЭкране[") +
             (hasOrder() ? QStringLiteral("true") : QStringLiteral("false")) + u']');
    });
}

void ServiceStaleOrder::onContextArrived() {
    m_timer.cancel();
    m_notFreshSince.reset();
    if (m_overdue) logI(QStringLiteral("Контекст снова актуален"));
    setOverdue(false);
    // Fresh now, but it ages again while the link stays down.
    if (m_linkDown) arm();
}

void ServiceStaleOrder::setOverdue(bool overdue) {
    if (m_overdue == overdue) return;
    m_overdue = overdue;
    // Iterates a copy, so a listener may add or remove listeners while it runs; one removed in
    // that round is still called.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners) guardEntry("ServiceStaleOrder.listener", listener);
}

bool ServiceStaleOrder::hasOrder() {
    const auto ctx = sl<ServiceAppContext>()->context();
    return ctx && ctx->order;
}

bool ServiceStaleOrder::isOrderStale() const {
    return m_overdue && hasOrder();
}

QString ServiceStaleOrder::cause() const {
    if (!m_overdue) return {};
    return m_linkDown ? QStringLiteral("нет связи с брокером")
                      : QStringLiteral("связь восстановлена, контекст не получен");
}

int ServiceStaleOrder::addListener(std::function<void()> listener) {
    const int id = ++m_nextListener;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void ServiceStaleOrder::removeListener(int id) {
    m_listeners.erase(id);
}
