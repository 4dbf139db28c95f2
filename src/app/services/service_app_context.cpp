/*
 * Publishes the current context as an immutable shared object and posts EventAppContextChanged
 * after each replacement, and also when clear() drops an existing one. The picture getters filter
 * that context against the failed addresses at the moment of the call. An address that fails later
 * therefore shows up only in the next call's list.
 */
#include "app/services/service_app_context.h"

#include "support/app/service_registry.h"
#include "support/tools/tools_event_bus.h"

bool FailedImageUrls::insert(const QString& address) {
    if (m_set.contains(address)) return false;
    m_set.insert(address);
    m_order.push_back(address);
    // The 1025th distinct address pushes out the first. Repeats return early above, so set and
    // queue hold the same addresses.
    if (m_set.size() > capacity) {
        m_set.remove(m_order.front());
        m_order.pop_front();
    }
    return true;
}

void ServiceAppContext::setContext(AppContext ctx) {
    m_context = std::make_shared<const AppContext>(std::move(ctx));
    sl<ToolsEventBus>()->post(EventAppContextChanged{});
}

void ServiceAppContext::setBrokerContext(AppContext ctx) {
    ++m_brokerContexts;
    setContext(std::move(ctx));
}

void ServiceAppContext::clear() {
    if (!m_context) return;
    m_context.reset();
    // The screens follow: the last guest's order must not stay on the glass.
    sl<ToolsEventBus>()->post(EventAppContextChanged{});
}

QList<Promotion> ServiceAppContext::getPromotions() const {
    QList<Promotion> out;
    if (!m_context || !m_context->order) return out;
    for (const auto& p : m_context->order->loyalty.promotions) {
        if (!failedImageUrls.contains(p.imageUrl)) out.append(p);
    }
    return out;
}

QStringList ServiceAppContext::getGreetingPromoImages() const {
    QStringList out;
    if (!m_context) return out;
    for (const auto& url : m_context->greetingPromoImages) {
        if (!failedImageUrls.contains(url)) out.append(url);
    }
    return out;
}
