#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "support/utils/run_detached.h"

class ToolsEventBus;

class EventBusSubscriber : public std::enable_shared_from_this<EventBusSubscriber> {
public:
    EventBusSubscriber(std::type_index type, ToolsEventBus* bus,
                       std::function<void(const void*)> callback)
        : type(type), m_bus(bus), m_callback(std::move(callback)) {}

    void unsubscribe();
    const std::type_index type;

private:
    friend class ToolsEventBus;
    ToolsEventBus* m_bus;
    std::function<void(const void*)> m_callback;
};

// In-process bus: synchronous delivery to subscribers of exactly the event's own type.
class ToolsEventBus {
public:
    template <class T>
    std::shared_ptr<EventBusSubscriber> subscribe(std::function<void(const T&)> callback) {
        auto s = std::make_shared<EventBusSubscriber>(
            std::type_index(typeid(T)), this,
            [cb = std::move(callback)](const void* e) { cb(*static_cast<const T*>(e)); });
        m_subscribers.push_back(s);
        return s;
    }

    template <class T>
    void post(const T& event) {
        // A copy: subscribers added or removed while delivering count from the next post.
        const auto snapshot = m_subscribers;
        const std::type_index type(typeid(event));
        for (const auto& s : snapshot) {
            // One failing subscriber neither stops the others nor reaches the poster.
            if (s->type == type) guardEntry("ToolsEventBus.post", s->m_callback, &event);
        }
    }

    void unsubscribe(const std::shared_ptr<EventBusSubscriber>& subscriber) {
        unsubscribe(subscriber.get());
    }
    void unsubscribe(const EventBusSubscriber* subscriber);
    std::size_t subscriberCount() const { return m_subscribers.size(); }

private:
    std::vector<std::shared_ptr<EventBusSubscriber>> m_subscribers;
};
