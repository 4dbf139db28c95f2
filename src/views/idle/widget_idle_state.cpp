#include "views/idle/widget_idle_state.h"

#include <QMetaObject>
#include <cmath>

#include "app/models/app_context.h"
#include "app/services/base_cache_manager.h"
#include "app/services/service_app_context.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/tools/tools_event_bus.h"
#include "views/design.h"
#include "views/home/screen_home_state.h"

namespace {
// Pages far beyond any carousel run clamp instead of overflowing.
constexpr double pageLimit = 1e15;
}  // namespace

WidgetIdleState::Turn WidgetIdleState::turn(std::optional<double> page, int count) {
    Turn t;
    qint64 p = 0;
    if (page && std::isfinite(*page))
        p = static_cast<qint64>(std::trunc(qBound(-pageLimit, *page, pageLimit)));
    if (count > 0 && count < p) {
        p %= count;
        t.jumpTo = static_cast<int>(p);
    }
    t.animateTo = static_cast<int>(qMin<qint64>(p + 1, std::numeric_limits<int>::max()));
    return t;
}

qint64 WidgetIdleState::roundPage(double page) {
    if (!std::isfinite(page)) return 0;
    const double floor = std::floor(qBound(-pageLimit, page, pageLimit));
    return static_cast<qint64>(page - floor > 0.5 ? floor + 1 : floor);
}

int WidgetIdleState::indexFor(double page, int count) {
    if (count <= 0) return 0;
    const qint64 i = roundPage(page) % count;
    return static_cast<int>(i < 0 ? i + count : i);
}

WidgetIdleState::WidgetIdleState(QObject* parent) : QObject(parent), m_scheduler(sl<Scheduler>()) {
    auto bus = sl<ToolsEventBus>();
    m_bus = bus;
    m_subscription = bus->subscribe<EventAppContextChanged>(
        [this](const EventAppContextChanged&) { refresh(); });
    connect(Design::instance(), &Design::designChanged, this,
            &WidgetIdleState::scaffoldColorChanged);
    refresh();
    startAutoScroll();
}

QColor WidgetIdleState::scaffoldColor() const {
    return ScreenHomeState::scaffoldColor();
}

WidgetIdleState::~WidgetIdleState() {
    m_autoScrollTimer.cancel();
    if (auto bus = m_bus.lock()) bus->unsubscribe(m_subscription);
}

void WidgetIdleState::startAutoScroll() {
    m_autoScrollTimer.cancel();
    m_autoScrollTimer = m_scheduler->periodic(autoScrollPeriod, [this] { onTick(); });
}

void WidgetIdleState::onTick() {
    if (m_images.isEmpty()) return;
    const std::optional<double> page =
        std::isnan(m_position) ? std::nullopt : std::optional<double>(m_position);
    const Turn t = turn(page, count());
    if (t.jumpTo) Q_EMIT jumpRequested(*t.jumpTo);
    Q_EMIT animateRequested(t.animateTo);
}

void WidgetIdleState::setPosition(double position) {
    if (position == m_position || (std::isnan(position) && std::isnan(m_position))) return;
    m_position = position;
    Q_EMIT positionChanged();
    if (std::isnan(position)) return;
    // Each page stays its full time after it arrived, by hand or by animation.
    if (const qint64 page = roundPage(position); page != m_page) {
        m_page = page;
        startAutoScroll();
    }
    updateIndex();
}

void WidgetIdleState::updateIndex() {
    const int index = std::isnan(m_position) ? 0 : indexFor(m_position, count());
    if (index == m_currentIndex) return;
    m_currentIndex = index;
    Q_EMIT currentIndexChanged();
}

void WidgetIdleState::refresh() {
    QStringList shown;
    for (const QString& address : sl<ServiceAppContext>()->getGreetingPromoImages()) {
        if (BaseCacheManager::isWebAddress(address)) {
            shown.append(address);
            continue;
        }
        logE(QStringLiteral("Failed show ") + address, failureReason(address));
        recordFailure(address);
    }
    if (shown == m_images) return;
    m_images = shown;
    Q_EMIT imagesChanged();
    updateIndex();
    auto& registry = ServiceRegistry::instance();
    if (!m_images.isEmpty() && registry.isRegistered<BaseCacheManager>())
        registry.get<BaseCacheManager>()->precacheImages(m_images);
}

QString WidgetIdleState::failureReason(const QString& address) const {
    auto& registry = ServiceRegistry::instance();
    if (registry.isRegistered<BaseCacheManager>())
        return registry.get<BaseCacheManager>()->failureReason(address);
    return BaseCacheManager::isWebAddress(address)
               ? QStringLiteral("the picture could not be shown")
               : QStringLiteral("only http and https addresses are loaded");
}

void WidgetIdleState::recordFailure(const QString& address) {
    auto context = sl<ServiceAppContext>();
    if (context->failedImageUrls.contains(address)) return;
    context->failedImageUrls.append(address);
    // Not from inside the failing picture's own signal: the page is redrawn after it.
    QMetaObject::invokeMethod(this, &WidgetIdleState::refresh, Qt::QueuedConnection);
}

void WidgetIdleState::imageFailed(const QString& address) {
    logE(QStringLiteral("Failed show ") + address, failureReason(address));
    recordFailure(address);
}

void WidgetIdleState::errorViewShown(const QString& address) {
    logE(QStringLiteral("errorWidget ") + address, failureReason(address));
    recordFailure(address);
}
