/*
 * Removes a subscriber by pointer identity; one that is no longer listed is ignored, so
 * unsubscribing twice is harmless.
 */
#include "support/tools/tools_event_bus.h"

#include <algorithm>

void EventBusSubscriber::unsubscribe() {
    if (m_bus) m_bus->unsubscribe(this);
}

void ToolsEventBus::unsubscribe(const EventBusSubscriber* subscriber) {
    auto it = std::find_if(m_subscribers.begin(), m_subscribers.end(),
                           [subscriber](const auto& s) { return s.get() == subscriber; });
    if (it != m_subscribers.end()) m_subscribers.erase(it);
}
