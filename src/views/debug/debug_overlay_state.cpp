/*
 * Backs the floating debug icon: design updates and debug service notifications both reach QML as
 * the one changed() signal, and the icon's actions open the data inspector or the debug screen.
 * The event bus and debug service are held weakly, so each use locks them first and does nothing
 * if they are gone.
 */
#include "views/debug/debug_overlay_state.h"

#include <QPointer>
#include <QTimer>

#include "app/libs/orvane_core/models/orvane_events.h"
#include "app/libs/orvane_core/services/service_orvane_debug.h"
#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/records/bounded_json.h"
#include "support/tools/tools_event_bus.h"
#include "support/tools/tools_navigator.h"
#include "support/utils/run_detached.h"
#include "views/connect/connect_dialogs.h"
#include "views/debug/debug_payload.h"
#include "views/debug/screen_debug_data_model.h"

namespace {
template <class T>
std::shared_ptr<T> lookup() {
    return sl<T>();
}
}  // namespace

DebugOverlayState::DebugOverlayState(QObject* parent) : QObject(parent) {
    if (auto bus = lookup<ToolsEventBus>()) {
        m_bus = bus;
        // The callback captures `this`, so the destructor has to unsubscribe it; the same holds
        // for the listener below.
        m_designSubscription = bus->subscribe<EventDesignUpdate>(
            [this](const EventDesignUpdate&) { Q_EMIT changed(); });
    }
    if (auto d = lookup<ServiceOrvaneDebug>()) {
        m_debug = d;
        m_listener = d->addListener([this] { Q_EMIT changed(); });
    }
}

DebugOverlayState::~DebugOverlayState() {
    if (auto bus = m_bus.lock(); bus && m_designSubscription)
        bus->unsubscribe(m_designSubscription);
    if (auto d = m_debug.lock()) d->removeListener(m_listener);
}

bool DebugOverlayState::iconWanted() const {
    auto d = m_debug.lock();
    // Without the debug service the icon is not wanted.
    return d && d->isDebugEnabled();
}

QColor DebugOverlayState::badgeColor() {
    // 12 % of 255 is 30.6, which rounds to an alpha of 31.
    if (DesignSwitch::isBasic()) return QColor(0, 0, 0, qRound(255 * 0.12));
    return QColor(255, 255, 255, qRound(255 * 0.12));
}

QColor DebugOverlayState::iconColor() {
    if (DesignSwitch::isBasic()) return QColor(0, 0, 0);
    return QColor(255, 255, 255);
}

void DebugOverlayState::openDataInspector(const QString& payload) {
    guardEntry("DebugOverlayState.openDataInspector", [&] {
        if (payload.isEmpty()) return;
        // The raw text is recorded before the PIN is asked for, so it is kept even when the PIN is
        // refused.
        if (auto d = m_debug.lock()) d->setLastDebugPayload(payload);
        // The screen's own data in the inspector: each key of its JSON object an item.
        const auto json = bounded_json::tryParse(payload);
        // {"type":"order","id":5} becomes a payload named "order" with the items type and id. An
        // array, or text that does not parse as an object, is stored whole under "payload" and
        // named DebugOverlay.
        const bool named = json.is_object() && json.contains("type") && json["type"].is_string();
        DebugPayload data(named ? QString::fromStdString(json["type"].get<std::string>())
                                : QStringLiteral("DebugOverlay"));
        if (json.is_object()) {
            for (const auto& [key, value] : json.items())
                data.put(QString::fromStdString(key), value);
        } else {
            data.put(QStringLiteral("payload"), payload);
        }
        // The PIN dialog can keep `open` waiting long after this method has returned, so the
        // lambda shares ownership of the data instead of referring to locals.
        auto shared = std::make_shared<const DebugPayload>(std::move(data));
        // The inspector shows the pairing and the guest: a staff door like the others.
        runDetached(ConnectDialogs::instance()->throughPin(SettingsPinGuard::Door::debug, [shared] {
            // Set before the navigation so that the payload is in place when the screen opens, and
            // only once the door has let the user through.
            ScreenDebugDataModel::setNextPayload(shared);
            (void)sl<ToolsNavigator>()->open(QStringLiteral("ScreenDebugData"));
        }));
    });
}

void DebugOverlayState::openDebugScreen() {
    guardEntry("DebugOverlayState.openDebugScreen",
               [] { ConnectDialogs::instance()->openDebug(false); });
}

void DebugOverlayState::componentComplete() {
    QPointer<DebugOverlayState> self(this);
    // The zero timer puts the logger update off to a later turn of the event loop, after this
    // completion callback has returned. With `this` as context, the timer's call is dropped if the
    // object is destroyed first.
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        if (auto d = self->m_debug.lock()) runDetached(updateLogger(d->isSavedLogsInFile()));
    });
}
