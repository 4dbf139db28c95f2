/*
 * Ties the home screen to the services behind it. Context, design and scale changes all lead to
 * rebuild, which stores nothing: it emits signals, and the getters then compute their answers from
 * the current context and design. The constructor subscribes and dispose undoes it through weak
 * pointers, so the screen does not keep those services alive. Entering a window arms a one-time
 * frame handler, which reports the drawn frame and then starts the link sequence.
 */
#include "views/home/screen_home_state.h"

#include <QQuickWindow>

#include "app/app.h"
#include "app/libs/orvane_core/models/orvane_events.h"
#include "app/libs/orvane_core/services/service_orvane_debug.h"
#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/services/link_sequence.h"
#include "app/services/service_app_context.h"
#include "app/services/service_display_scale.h"
#include "app/services/service_log_sender.h"
#include "app/services/service_stale_order.h"
#include "app/services/service_terminals.h"
#include "support/app/service_registry.h"
#include "support/app/watchdog_notifier.h"
#include "support/libs/logger/logger.h"
#include "support/libs/records/json_serializable_model.h"
#include "support/libs/rest/credential_mask.h"
#include "support/tools/tools_event_bus.h"
#include "support/utils/run_detached.h"

namespace {
// The shared pointer holds one context for the whole of a getter, so several fields read through
// it belong together even if the service moves on to another.
std::shared_ptr<const AppContext> currentContext() {
    return sl<ServiceAppContext>()->context();
}

bool wideScreen() {
    return sl<ServiceDisplayScale>()->isWideScreen();
}
}  // namespace

ScreenHomeState::ScreenHomeState(QQuickItem* parent) : QQuickItem(parent) {
    auto& r = ServiceRegistry::instance();
    // Pushing starts five minutes after the home screen opened.
    r.get<ServiceLogSender>()->init();
    // Every start of the home screen begins with the debug icon hidden; the order panel's
    // debug button is the way in from here.
    r.get<ServiceOrvaneDebug>()->setDebugEnabled(false);
    auto scale = r.get<ServiceDisplayScale>();
    m_scale = scale;
    // The returned number is the only handle for removal, so it is kept for dispose.
    m_scaleListener = scale->addListener([this] { rebuild(); });
    auto bus = r.get<ToolsEventBus>();
    m_bus = bus;
    m_designSubscription =
        bus->subscribe<EventDesignUpdate>([this](const EventDesignUpdate&) { rebuild(); });
    m_contextSubscription = bus->subscribe<EventAppContextChanged>(
        [this](const EventAppContextChanged&) { rebuild(); });
    // The next frame is asked for as an update arrives: the platform holds a requested frame
    // back a few milliseconds, and that wait passes while the update is read.
    m_incomingSubscription =
        bus->subscribe<EventAppContextIncoming>([this](const EventAppContextIncoming&) {
            // The item may not be in a window yet; then there is no frame to ask for.
            if (QQuickWindow* w = window()) w->requestUpdate();
        });
    auto stale = r.get<ServiceStaleOrder>();
    m_staleOrder = stale;
    // Staleness can change with time alone, without a new context, so it has its own signal and
    // does not cause a full rebuild.
    m_staleListener = stale->addListener([this] { Q_EMIT orderStaleChanged(); });
    auto link = r.get<LinkSequence>();
    link->setScreen(m_mounted);
    // The callback is stored outside the screen and may outlive it. A weak copy does not prolong
    // the flag's life, so a failed lock means that this must not be touched.
    std::weak_ptr<const bool> mounted = m_mounted;
    link->onNotPaired = [this, mounted] {
        if (mounted.lock()) Q_EMIT pairingRequested();
    };
}

ScreenHomeState::~ScreenHomeState() {
    dispose();
}

// Each service is locked first, because at shutdown it may already have gone, and then there is
// nothing to unsubscribe from. The listeners and the timer hold a bare this, so they must be
// removed before the members are destroyed.
void ScreenHomeState::dispose() {
    if (auto scale = m_scale.lock()) scale->removeListener(m_scaleListener);
    m_scale.reset();
    if (auto stale = m_staleOrder.lock()) stale->removeListener(m_staleListener);
    m_staleOrder.reset();
    m_orderControlsTimer.cancel();
    if (auto bus = m_bus.lock()) {
        if (m_designSubscription) bus->unsubscribe(m_designSubscription);
        if (m_contextSubscription) bus->unsubscribe(m_contextSubscription);
        if (m_incomingSubscription) bus->unsubscribe(m_incomingSubscription);
    }
    m_mounted.reset();
}

void ScreenHomeState::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // The window field of value has a meaning only for a scene change, so the kind of change is
    // tested first. A null window means the item is leaving its scene.
    if (change != ItemSceneChange || !value.window || m_firstFrameSeen) return;
    rebuild();
    // The link sequence waits for the first frame, so the guest never looks at a blank window.
    QPointer<QQuickWindow> window = value.window;
    // The handler needs its own connection to disconnect itself, but that exists only after
    // connect returns. The shared holder is captured first and filled afterwards.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(window, &QQuickWindow::frameSwapped, this,
                          guarded("ScreenHomeState.firstFrame",
                                  [this, connection, window] {
                                      QObject::disconnect(*connection);
                                      // Disconnecting does not recall calls already queued, and a
                                      // move to a second window before the first frame adds
                                      // another connection. This test lets just one of them go on.
                                      if (m_firstFrameSeen) return;
                                      m_firstFrameSeen = true;
                                      // The service manager learns we are up only now.
                                      sl<WatchdogNotifier>()->homeFrameDrawn(window);
                                      // Runs after the watchdog report, so the report does not
                                      // wait for the link sequence.
                                      checkConfig();
                                  }),
                          Qt::QueuedConnection);
}

void ScreenHomeState::rebuild() {
    const QQuickWindow* w = window();
    logI(QStringLiteral("ScreenParams isWideScreen[%1] width[%2] height[%3]")
             .arg(wideScreen() ? QStringLiteral("true") : QStringLiteral("false"))
             .arg(w ? w->width() : 0)
             .arg(w ? w->height() : 0));
    Q_EMIT rebuilt();
    // orderStale depends on the layout and the order too but is bound to another signal, so it has
    // to be announced here as well.
    Q_EMIT orderStaleChanged();
}

// Idle needs a context, an order not marked as opened, and at least one greeting image. With no
// images the working layout stays, since idle would have nothing to show.
QString ScreenHomeState::layout() const {
    const auto ctx = currentContext();
    if (ctx && ctx->orderOpened != true &&
        !sl<ServiceAppContext>()->getGreetingPromoImages().isEmpty())
        return QStringLiteral("idle");
    return QStringLiteral("working");
}

bool ScreenHomeState::hasContext() const {
    return currentContext() != nullptr;
}

bool ScreenHomeState::hasClient() const {
    const auto ctx = currentContext();
    return ctx && ctx->order && ctx->order->client;
}

bool ScreenHomeState::showPromoBar() const {
    const auto ctx = currentContext();
    if (!ctx) return false;
    // Recommendations belong to the order, promotions to the service; either is enough for the
    // bar.
    const bool recommendations = ctx->order && !ctx->order->loyalty.recommendations.isEmpty();
    return recommendations || !sl<ServiceAppContext>()->getPromotions().isEmpty();
}

bool ScreenHomeState::paymentOverlay() const {
    const auto ctx = currentContext();
    // A paid order keeps the overlay up even when the context does not ask for the payment screen.
    return ctx && (ctx->isPaymentScreen() || (ctx->order && ctx->order->isPayed()));
}

QColor ScreenHomeState::scaffoldColor() {
    // configSwitch takes one function for each preset and the one in force supplies the value.
    // fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
    return QColor::fromRgba(DesignSwitch::configSwitch(
        [](const DesignConfigBasic& b) { return b.colorPlainFFFFFF; },
        [](const DesignConfigClassic& c) { return c.colorBasic080808; },
        [](const DesignConfigModern& m) { return m.colorGeneralFF6060; }));
}

// Differs from the scaffold only in the classic preset, which uses the plain black here.
QColor ScreenHomeState::statusColor() {
    return QColor::fromRgba(DesignSwitch::configSwitch(
        [](const DesignConfigBasic& b) { return b.colorPlainFFFFFF; },
        [](const DesignConfigClassic& c) { return c.colorPlain000000; },
        [](const DesignConfigModern& m) { return m.colorGeneralFF6060; }));
}

QColor ScreenHomeState::leftPanelColor() {
    return QColor::fromRgba(
        DesignSwitch::configSwitch([](const DesignConfigBasic& b) { return b.colorBasicF8F8F8; },
                                   [](const DesignConfigClassic& c) { return c.colorBasicF8F8F8; },
                                   [](const DesignConfigModern& m) { return m.colorBasicF0F0F0; }));
}

QColor ScreenHomeState::paymentVeilColor() {
    if (auto tone = DesignSwitch::design().designConfig().color("preloader_tone"))
        return QColor::fromRgba(*tone);
    // An alpha of 102 out of 255 is 0.4.
    return QColor(0, 0, 0, 102);
}

int ScreenHomeState::leftFlex() const {
    // These are proportions: 540 + 484 = 1024, so the wide left side takes about 53 %, while equal
    // values halve the width.
    return wideScreen() ? 540 : 384;
}

int ScreenHomeState::rightFlex() const {
    return wideScreen() ? 484 : 384;
}

void ScreenHomeState::onDoubleTap() {
    const bool visible = !m_orderControlsVisible;
    // The old timer goes first. Otherwise, with taps at 0, 2 and 3 s (show, hide, show), the timer
    // of the first tap would hide the controls at 5 s instead of 8 s.
    m_orderControlsTimer.cancel();
    setOrderControlsVisible(visible);
    if (!visible) return;
    m_orderControlsTimer = sl<Scheduler>()->singleShot(orderControlsDuration,
                                                       [this] { setOrderControlsVisible(false); });
}

void ScreenHomeState::setOrderControlsVisible(bool visible) {
    if (m_orderControlsVisible == visible) return;
    m_orderControlsVisible = visible;
    Q_EMIT orderControlsVisibleChanged();
}

QString ScreenHomeState::onDebugTap() const {
    auto& r = ServiceRegistry::instance();
    ordered_json payload = ordered_json::object();
    payload["type"] = "ScreenHome";
    // Both start as null, so the keys are in the output even when there is no connection data. The
    // ordered type keeps them in the order they are added.
    ordered_json terminalId = nullptr;
    ordered_json config = nullptr;
    auto terminals = r.get<ServiceTerminals>();
    terminalId = terminals->terminalId().toStdString();
    // The technician reads it on screen: the settings PIN stays masked.
    if (terminals->connectData())
        config = CredentialMask::maskJson(terminals->connectData()->config.toJson());
    payload["terminalId"] = terminalId;
    payload["config"] = config;
    const auto ctx = currentContext();
    payload["context"] = ctx ? ctx->toJson() : ordered_json(nullptr);
    payload["startPayloadData"] =
        App::startPayloadData ? App::startPayloadData->toJson() : ordered_json(nullptr);
    return jsonText(payload);
}

void ScreenHomeState::checkConfig() {
    // The check runs on its own and the caller gets no result; a need for pairing comes back
    // through onNotPaired.
    runDetached(sl<LinkSequence>()->checkConfig());
}

QString ScreenHomeState::clientName() const {
    const auto ctx = currentContext();
    if (!ctx || !ctx->order || !ctx->order->client) return {};
    // Trimming removes the joining space when the name or the surname is empty.
    return (ctx->order->client->name + u' ' + ctx->order->client->surname).trimmed();
}

bool ScreenHomeState::orderStale() const {
    const auto stale = m_staleOrder.lock();
    // An overdue state counts only where an order can be seen: the idle layout, or a context
    // without an order, gives false.
    if (!stale || !stale->isOverdue() || layout() != u"working") return false;
    const auto ctx = currentContext();
    return ctx && ctx->order;
}
