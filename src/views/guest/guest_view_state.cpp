/*
 * Turns bus, design, text and scale changes into the single `changed` signal, and reads the
 * context anew on each call instead of keeping a copy for derived view-models.
 */
#include "views/guest/guest_view_state.h"

#include "app/services/service_app_context.h"
#include "support/app/service_registry.h"
#include "support/tools/tools_event_bus.h"
#include "views/design.h"
#include "views/scale.h"
#include "views/texts.h"

GuestViewState::GuestViewState(QObject* parent) : QObject(parent) {
    auto& r = ServiceRegistry::instance();
    auto bus = r.get<ToolsEventBus>();
    m_bus = bus;
    m_subscription = bus->subscribe<EventAppContextChanged>(
        [this](const EventAppContextChanged&) { Q_EMIT changed(); });
    connect(Design::instance(), &Design::designChanged, this, &GuestViewState::changed);
    connect(Texts::instance(), &Texts::textsChanged, this, &GuestViewState::changed);
    connect(Scale::instance(), &Scale::scaleChanged, this, &GuestViewState::changed);
}

GuestViewState::~GuestViewState() {
    // The bus handler holds a raw `this`, so it has to be removed before the object goes. A bus
    // that is already gone needs no unsubscribing.
    if (auto bus = m_bus.lock()) bus->unsubscribe(m_subscription);
}

std::shared_ptr<const AppContext> GuestViewState::context() {
    return sl<ServiceAppContext>()->context();
}

Order GuestViewState::order() {
    const auto ctx = context();
    if (ctx && ctx->order) return *ctx->order;
    return Order{};
}
