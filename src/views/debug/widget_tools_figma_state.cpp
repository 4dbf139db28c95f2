/*
 * Backs a layout image laid over the app: the panel's state and controls, the item that paints the
 * image, and the debug section with its link and switch. The image, link and error stay in the
 * shared ToolsFigma service, which is looked up again on each read, so no class here keeps a copy.
 * Each object subscribes to EventFigmaUpdate in its constructor, turns the event into a signal or
 * a repaint, and unsubscribes in its destructor.
 */
#include "views/debug/widget_tools_figma_state.h"

#include <QPainter>
#include <algorithm>

#include "support/app/service_registry.h"
#include "support/libs/figma/tools_figma.h"
#include "support/tools/tools_event_bus.h"
#include "support/tools/tools_storage.h"
#include "support/utils/run_detached.h"

namespace {
std::shared_ptr<ToolsFigma> figma() {
    return sl<ToolsFigma>();
}

std::shared_ptr<EventBusSubscriber> onFigmaUpdate(std::weak_ptr<ToolsEventBus>& busRef,
                                                  std::function<void()> callback) {
    // The bus that issued the subscription is remembered, so the destructor goes back to that one
    // even if the registry holds another by then.
    auto bus = sl<ToolsEventBus>();
    busRef = bus;
    return bus->subscribe<EventFigmaUpdate>(
        [cb = std::move(callback)](const EventFigmaUpdate&) { cb(); });
}

void unsubscribe(std::weak_ptr<ToolsEventBus>& busRef,
                 const std::shared_ptr<EventBusSubscriber>& subscription) {
    // The reference is weak, so a subscriber does not prolong the bus's life; with the bus gone
    // there is nothing to undo.
    if (auto bus = busRef.lock(); bus && subscription) bus->unsubscribe(subscription);
}
}  // namespace

WidgetToolsFigmaState::WidgetToolsFigmaState(QObject* parent) : QObject(parent) {
    m_subscription = onFigmaUpdate(m_bus, [this] { Q_EMIT figmaChanged(); });
}

WidgetToolsFigmaState::~WidgetToolsFigmaState() {
    // Both timer callbacks capture this, so they are cancelled before the members go.
    stopTimers();
    unsubscribe(m_bus, m_subscription);
}

bool WidgetToolsFigmaState::enabled() const {
    auto f = figma();
    return sl<ToolsStorage>()->isOpen() && f->isFigmaEnabled();
}

bool WidgetToolsFigmaState::loading() const {
    auto f = figma();
    return f && f->isLoading();
}

bool WidgetToolsFigmaState::hasImage() const {
    auto f = figma();
    return f && !f->decodedImage().isNull();
}

QString WidgetToolsFigmaState::errorText() const {
    auto f = figma();
    // "null" stands both for no failure and for no service.
    return f && f->error() ? *f->error() : QStringLiteral("null");
}

void WidgetToolsFigmaState::setTopOffset(double value) {
    // At a limit the clamped value equals the stored one, so a held button stops emitting at -2000
    // or 4000.
    value = std::clamp(value, minOffset(), maxOffset());
    if (value == m_topOffset) return;
    m_topOffset = value;
    Q_EMIT topOffsetChanged();
}

void WidgetToolsFigmaState::setAlpha(double value) {
    value = std::clamp(value, 0.0, 1.0);
    if (value == m_alpha) return;
    m_alpha = value;
    Q_EMIT alphaChanged();
}

void WidgetToolsFigmaState::setPanelOpen(bool value) {
    if (value == m_panelOpen) return;
    m_panelOpen = value;
    Q_EMIT panelOpenChanged();
}

void WidgetToolsFigmaState::pressStart(int direction) {
    // A press whose end was lost would otherwise leave its timers running beside the new ones.
    stopTimers();
    m_direction = direction < 0 ? -1 : 1;
    m_repeating = false;
    auto scheduler = sl<Scheduler>();
    // A hold moves nothing for 500 ms, then 0.2 every 15 ms, about 13 units a second.
    m_pressTimer = scheduler->singleShot(holdDelay, [this, scheduler] {
        m_repeating = true;
        m_repeatTimer = scheduler->periodic(
            repeatPeriod, [this] { setTopOffset(m_topOffset + repeatStep * m_direction); });
    });
}

void WidgetToolsFigmaState::pressEnd() {
    m_pressTimer.cancel();
    // Release before the hold delay is a tap: plus takes 10 to 10.1. Direction 0 means no press is
    // open, so a stray or second release moves nothing.
    if (!m_repeating && m_direction != 0) setTopOffset(m_topOffset + tapStep * m_direction);
    m_repeatTimer.cancel();
    m_repeating = false;
    m_direction = 0;
}

void WidgetToolsFigmaState::stopTimers() {
    m_pressTimer.cancel();
    m_repeatTimer.cancel();
}

FigmaImage::FigmaImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    m_subscription = onFigmaUpdate(m_bus, [this] { refresh(); });
    // An image loaded before this item existed sends no new event, so it is picked up here.
    refresh();
}

FigmaImage::~FigmaImage() {
    unsubscribe(m_bus, m_subscription);
}

void FigmaImage::refresh() {
    auto f = figma();
    const QImage image = f ? f->decodedImage() : QImage();
    // Scales the height by the width: an item 390 wide showing a 780 x 1600 image gets 390 * 1600
    // / 780 = 800.
    setImplicitHeight(
        image.isNull() || image.width() == 0 ? 0 : width() * image.height() / image.width());
    update();
}

void FigmaImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // refresh() sets the implicit height, which can change the geometry again; reacting to width
    // alone ends that loop.
    if (newGeometry.width() != oldGeometry.width()) refresh();
}

void FigmaImage::paint(QPainter* painter) {
    auto f = figma();
    if (!f || f->decodedImage().isNull()) return;
    const QImage& image = f->decodedImage();
    const double h = width() * image.height() / image.width();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), h), image);
}

WidgetDebugFigmaState::WidgetDebugFigmaState(QObject* parent) : QObject(parent) {
    m_subscription = onFigmaUpdate(m_bus, [this] { Q_EMIT figmaChanged(); });
}

WidgetDebugFigmaState::~WidgetDebugFigmaState() {
    unsubscribe(m_bus, m_subscription);
}

QString WidgetDebugFigmaState::storedUrl() const {
    auto f = figma();
    return f ? f->getFigmaUrl() : QString();
}

bool WidgetDebugFigmaState::figmaEnabled() const {
    auto f = figma();
    return f && f->isFigmaEnabled();
}

void WidgetDebugFigmaState::setFigmaUrl(const QString& link) {
    auto f = figma();
    if (!f) return;
    // The service and link are parameters, not captures: the coroutine frame keeps its own copies
    // of parameters, while captures would die with the temporary lambda at the first suspension.
    runDetached([](std::shared_ptr<ToolsFigma> tools, QString link) -> QCoro::Task<void> {
        co_await tools->setFigmaUrl(link);
    }(f, link));
}

void WidgetDebugFigmaState::setFigmaEnabled(bool value) {
    guardEntry("WidgetDebugFigmaState.setFigmaEnabled", [&] {
        if (auto f = figma()) f->setFigmaEnabled(value);
    });
}
