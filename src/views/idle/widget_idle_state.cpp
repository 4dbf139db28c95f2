/*
 * Keeps the greeting pictures in step with the app context and drops those that can't be shown. A
 * context change or a failure report leads to refresh(), which filters the addresses, gives the
 * carousel the new count and then signals the page. Failures found by the filter and those
 * reported from outside share recordFailure(), which queues the next refresh() instead of calling
 * it. ScreenCare is told that the idle screen runs for as long as this object lives.
 */
#include "views/idle/widget_idle_state.h"

#include <QMetaObject>

#include "app/models/app_context.h"
#include "app/services/base_cache_manager.h"
#include "app/services/service_app_context.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/tools/tools_event_bus.h"
#include "views/design.h"
#include "views/home/screen_home_state.h"
#include "views/shell/screen_care.h"

WidgetIdleState::WidgetIdleState(QObject* parent)
    : QObject(parent), m_carousel(new CarouselState(this)) {
    // The carousel is the screen's longest static state: the picture drifts while it shows.
    ScreenCare::instance()->setIdleRunning(true);
    auto bus = sl<ToolsEventBus>();
    m_bus = bus;
    m_subscription = bus->subscribe<EventAppContextChanged>(
        [this](const EventAppContextChanged&) { refresh(); });
    connect(Design::instance(), &Design::designChanged, this,
            &WidgetIdleState::scaffoldColorChanged);
    refresh();
}

QColor WidgetIdleState::scaffoldColor() const {
    return ScreenHomeState::scaffoldColor();
}

WidgetIdleState::~WidgetIdleState() {
    ScreenCare::instance()->setIdleRunning(false);
    // The bus callback captures this, so it has to go before the object does; a bus that is
    // already gone needs nothing.
    if (auto bus = m_bus.lock()) bus->unsubscribe(m_subscription);
}

QStringList WidgetIdleState::sources() const {
    QStringList out;
    out.reserve(m_images.size());
    for (const QString& address : m_images)
        out << BaseCacheManager::imageSource(address).toString();
    return out;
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
    // An unchanged list ends here, so a context event about something else neither resets the
    // count nor signals the page.
    if (shown == m_images) return;
    m_images = shown;
    // The count goes first, so a slot on imagesChanged finds the carousel already in step with the
    // pictures.
    m_carousel->setCount(count());
    Q_EMIT imagesChanged();
    if (!m_images.isEmpty()) sl<BaseCacheManager>()->precacheImages(m_images);
}

QString WidgetIdleState::failureReason(const QString& address) const {
    return sl<BaseCacheManager>()->failureReason(address);
}

void WidgetIdleState::recordFailure(const QString& address) {
    auto context = sl<ServiceAppContext>();
    // A repeated report stops here. Without this an address refused by the filter could queue one
    // refresh() after another.
    if (!context->failedImageUrls.insert(address)) return;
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
