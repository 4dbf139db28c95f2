/*
 * Turns the promotions and the order's recommendations into the pages of a carousel, and supplies
 * the preset-dependent measures for laying them out. refresh() runs once at construction and again
 * on each context event: it builds plain maps, compares them with the stored ones and notifies
 * only on a difference. A picture that fails is logged and its address recorded in the context
 * service, which leads to a queued context event and so back to refresh().
 */
#include "views/promo/widget_promo_bar_state.h"

#include <QMetaObject>

#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/services/base_cache_manager.h"
#include "app/services/service_app_context.h"
#include "app/services/service_display_scale.h"
#include "app/tools/tools_mapper_decimal.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/tools/tools_event_bus.h"
#include "views/design.h"
#include "views/scale.h"

namespace {
constexpr QChar kNoBreakSpace(0x00A0);

QVariantMap promotionData(const Promotion& promotion) {
    return QVariantMap{{QStringLiteral("name"), promotion.name},
                       {QStringLiteral("tags"), promotion.tags},
                       {QStringLiteral("imageUrl"), promotion.imageUrl},
                       {QStringLiteral("source"),
                        promotion.imageUrl.isEmpty()
                            ? QString()
                            : BaseCacheManager::imageSource(promotion.imageUrl).toString()}};
}
}  // namespace

// Recommendation pages come first, then one page per promotion. mid() stops at the end of the
// list, so the last recommendation page may be short: at 4 per page, 6 recommendations would give
// pages of 4 and 2.
QList<WidgetPromoBarState::Page> WidgetPromoBarState::initAllItems(
    const QList<Promotion>& promotions, const QList<Recommendation>& recommendations) {
    QList<Page> pages;
    for (qsizetype i = 0; i < recommendations.size(); i += recommendationsPerPage)
        pages.append(Page{std::nullopt, recommendations.mid(i, recommendationsPerPage)});
    for (const auto& promotion : promotions) pages.append(Page{promotion, {}});
    return pages;
}

QVariantMap WidgetPromoBarState::recommendationData(const Recommendation& r) {
    const ToolsMapperDecimal mapper;
    QString size;
    if (r.weight > Decimal()) size = mapper.roundPrice_optionalDot(r.weight);
    // The no-break space keeps the number and its unit on one line.
    if (!r.weightType.isEmpty()) size += kNoBreakSpace + r.weightType;
    return QVariantMap{{QStringLiteral("name"), r.name},
                       {QStringLiteral("imageUrl"), r.imageUrl},
                       {QStringLiteral("sizeText"), size},
                       {QStringLiteral("priceText"), mapper.roundPrice_optionalDot(r.price)}};
}

WidgetPromoBarState::WidgetPromoBarState(QObject* parent)
    : QObject(parent), m_carousel(new CarouselState(this)) {
    // Set before refresh(), which hands the carousel its first count.
    m_carousel->setStartPagesPerItem(pagesPerItemAtStart);
    auto bus = sl<ToolsEventBus>();
    m_bus = bus;
    m_subscription = bus->subscribe<EventAppContextChanged>(
        [this](const EventAppContextChanged&) { refresh(); });
    connect(Design::instance(), &Design::designChanged, this, &WidgetPromoBarState::layoutChanged);
    connect(Scale::instance(), &Scale::scaleChanged, this, &WidgetPromoBarState::layoutChanged);
    refresh();
}

// The subscription's callback holds a bare pointer to this object, so it must be removed before
// the object goes. The bus is held weakly and may already be gone, in which case there is nothing
// to remove.
WidgetPromoBarState::~WidgetPromoBarState() {
    if (auto bus = m_bus.lock()) bus->unsubscribe(m_subscription);
}

void WidgetPromoBarState::refresh() {
    auto service = sl<ServiceAppContext>();
    const QList<Promotion> promotions = service->getPromotions();
    QList<Recommendation> recommendations;
    // Without a context or an order the list stays empty and only promotion pages are built.
    if (const auto ctx = service->context(); ctx && ctx->order)
        recommendations = ctx->order->loyalty.recommendations;

    QVariantList pages;
    for (const auto& page : initAllItems(promotions, recommendations)) {
        QVariantMap entry;
        if (page.promotion) {
            entry.insert(QStringLiteral("kind"), QStringLiteral("promotion"));
            entry.insert(QStringLiteral("promotion"), promotionData(*page.promotion));
        } else {
            QVariantList cards;
            for (const auto& r : page.recommendations) cards.append(recommendationData(r));
            entry.insert(QStringLiteral("kind"), QStringLiteral("recommendations"));
            entry.insert(QStringLiteral("recommendations"), cards);
        }
        pages.append(entry);
    }
    const int promotionCount = static_cast<int>(promotions.size());
    // Most context events need not concern the promo bar; equal pages leave the carousel and its
    // listeners untouched. The new values are stored before setCount() and the signal, so whoever
    // reacts to pagesChanged reads the new pages.
    if (pages != m_pages || promotionCount != m_promotionCount) {
        m_pages = pages;
        m_promotionCount = promotionCount;
        m_carousel->setCount(count());
        Q_EMIT pagesChanged();
    }

    QStringList preload;
    for (const auto& p : promotions) preload << p.imageUrl;
    for (const auto& r : recommendations) {
        if (!r.imageUrl.isEmpty()) preload << r.imageUrl;
    }
    // Outside the comparison above, so pictures are requested on every refresh, even when the
    // pages are the same.
    if (!preload.isEmpty()) sl<BaseCacheManager>()->precacheImages(preload);
}

// Modern pages have square corners whatever the design sets. Other presets take "rounded_card", or
// 16 if it is absent, and scale it.
double WidgetPromoBarState::cornerRadius() const {
    if (DesignSwitch::presetInForce() == DesignSwitch::Preset::modern) return 0;
    const auto radius = DesignSwitch::design().designConfig().number("rounded_card");
    return ServiceDisplayScale::f(radius.value_or(16));
}

double WidgetPromoBarState::indicatorMargin() const {
    const bool classic = DesignSwitch::presetInForce() == DesignSwitch::Preset::classic;
    return ServiceDisplayScale::h(classic ? 10 : 20);
}

double WidgetPromoBarState::pageSize() const {
    return Scale::instance()->isWideScreen() ? ServiceDisplayScale::f(500)
                                             : ServiceDisplayScale::w(344);
}

double WidgetPromoBarState::pagePadding() const {
    return DesignSwitch::presetInForce() == DesignSwitch::Preset::modern
               ? ServiceDisplayScale::w(20)
               : 0;
}

// Built on indicatorMargin() so the two move together: 10 + 40 in the classic preset, 20 + 40 in
// the others, each part scaled by height.
double WidgetPromoBarState::recommendationBottomSpace() const {
    return indicatorMargin() + ServiceDisplayScale::h(40);
}

namespace {
QString failureReason(const QString& address) {
    auto& registry = ServiceRegistry::instance();
    return registry.get<BaseCacheManager>()->failureReason(address);
    return QStringLiteral("the picture could not be shown");
}
}  // namespace

void WidgetPromoBarState::imageFailed(const QString& address) {
    logE(QStringLiteral("Failed show ") + address, failureReason(address));
    recordFailure(address, false);
}

void WidgetPromoBarState::errorViewShown(const QString& address) {
    logE(QStringLiteral("errorWidget ") + address, failureReason(address));
    recordFailure(address, true);
}

void WidgetPromoBarState::recordFailure(const QString& address, bool afterFrame) {
    auto context = sl<ServiceAppContext>();
    // An address that insert() does not accept stops here, so it is logged again but posts no
    // further event.
    if (!context->failedImageUrls.insert(address)) return;
    // Captures the weak bus pointer alone, so a waiting call does not keep the bus alive and does
    // nothing once it is gone.
    auto announce = [bus = m_bus] {
        if (auto b = bus.lock()) b->post(EventAppContextChanged{});
    };
    // Never from inside the failing picture's own signal: the page goes away on the rebuild.
    // Both the listener and the error view wait for the current frame to be done.
    Q_UNUSED(afterFrame);
    // Queued on this object, so Qt drops the call if the object is destroyed before the event loop
    // reaches it.
    QMetaObject::invokeMethod(this, announce, Qt::QueuedConnection);
}
