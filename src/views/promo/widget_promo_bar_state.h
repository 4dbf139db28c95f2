#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>
#include <memory>

#include "app/models/app_context.h"
#include "views/widgets/carousel_state.h"

class EventBusSubscriber;
class ToolsEventBus;

// What the promotions bar shows: pages of up to four recommendations, then one page per
// promotion, turning on the shared carousel from page 10 × n; and what a broken promotion
// picture does. WidgetPromoBar.qml lays out and animates.
class WidgetPromoBarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Each page: {kind: "promotion" | "recommendations", promotion: {...}, recommendations: [...]}.
    Q_PROPERTY(QVariantList pages READ pages NOTIFY pagesChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY pagesChanged FINAL)
    // True when the bar holds exactly one promotion.
    Q_PROPERTY(bool singlePromotion READ singlePromotion NOTIFY pagesChanged FINAL)
    Q_PROPERTY(CarouselState* carousel READ carousel CONSTANT FINAL)
    // Layout of the bar and its pages, scaled, for the preset in force.
    Q_PROPERTY(double cornerRadius READ cornerRadius NOTIFY layoutChanged FINAL)
    Q_PROPERTY(double indicatorMargin READ indicatorMargin NOTIFY layoutChanged FINAL)
    Q_PROPERTY(double pageSize READ pageSize NOTIFY layoutChanged FINAL)
    Q_PROPERTY(double pagePadding READ pagePadding NOTIFY layoutChanged FINAL)
    // Free height left under recommendation pages for the indicator.
    Q_PROPERTY(
        double recommendationBottomSpace READ recommendationBottomSpace NOTIFY layoutChanged FINAL)

public:
    static constexpr int pagesPerItemAtStart = 10;
    static constexpr int recommendationsPerPage = 4;

    struct Page {
        std::optional<Promotion> promotion;
        QList<Recommendation> recommendations;
    };
    // Recommendations in groups of four, then one page per promotion.
    static QList<Page> initAllItems(const QList<Promotion>& promotions,
                                    const QList<Recommendation>& recommendations);
    // The card's texts of one recommendation: size ("0.25 кг") and price ("1 200").
    static QVariantMap recommendationData(const Recommendation& recommendation);

    explicit WidgetPromoBarState(QObject* parent = nullptr);
    ~WidgetPromoBarState() override;

    QVariantList pages() const { return m_pages; }
    int count() const { return static_cast<int>(m_pages.size()); }
    bool singlePromotion() const { return m_promotionCount == 1; }
    CarouselState* carousel() const { return m_carousel; }
    double cornerRadius() const;
    double indicatorMargin() const;
    double pageSize() const;
    double pagePadding() const;
    double recommendationBottomSpace() const;

    // Reads the promotions and recommendations again from the app context service.
    Q_INVOKABLE void refresh();
    // The promotion picture's failure listener and its error view: both log, the first to
    // see the address records it and announces the change, so the bar drops the promotion.
    Q_INVOKABLE void imageFailed(const QString& address);
    Q_INVOKABLE void errorViewShown(const QString& address);

Q_SIGNALS:
    void pagesChanged();
    void layoutChanged();

private:
    void recordFailure(const QString& address, bool afterFrame);

    QVariantList m_pages;
    int m_promotionCount = 0;
    CarouselState* m_carousel;
    std::weak_ptr<ToolsEventBus> m_bus;
    std::shared_ptr<EventBusSubscriber> m_subscription;
};
