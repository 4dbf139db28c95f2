#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QVariantList>
#include <memory>

#include "views/design_tokens.h"

class EventBusSubscriber;
class ToolsEventBus;
class ServiceDisplayScale;
struct Order;
struct AppContext;
enum class RoundingRule;

// What the order panel draws, read afresh from the current context on every update (context,
// design or display-scale change): the title, the lines as plain maps for the rows, the
// loyalty boxes, the summary, and every colour and text style of the preset and theme in
// force. `updated` tells the panel to rebuild its rows and measure the price column again.
class WidgetOrderState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString titleText READ titleText NOTIFY updated FINAL)
    Q_PROPERTY(QString staleText READ staleText NOTIFY updated FINAL)
    // One map per order line; see lineMap().
    Q_PROPERTY(QVariantList lines READ lines NOTIFY updated FINAL)
    // Every price cell the rows draw (products with a price, modifiers with a quantity).
    Q_PROPERTY(int priceCellCount READ priceCellCount NOTIFY updated FINAL)
    Q_PROPERTY(QString modifiersTitle READ modifiersTitle NOTIFY updated FINAL)

    Q_PROPERTY(bool loyaltyEnabled READ loyaltyEnabled NOTIFY updated FINAL)
    Q_PROPERTY(bool bonusEarnEnabled READ bonusEarnEnabled NOTIFY updated FINAL)
    Q_PROPERTY(QString promotionsLabel READ promotionsLabel NOTIFY updated FINAL)
    Q_PROPERTY(QString promotionsText READ promotionsText NOTIFY updated FINAL)
    Q_PROPERTY(QString bonusesLabel READ bonusesLabel NOTIFY updated FINAL)
    Q_PROPERTY(double pointsEarned READ pointsEarned NOTIFY updated FINAL)
    Q_PROPERTY(QString pointsEarnedPrefix READ pointsEarnedPrefix NOTIFY updated FINAL)

    Q_PROPERTY(QString summaryNameLabel READ summaryNameLabel NOTIFY updated FINAL)
    Q_PROPERTY(QString summaryDiscountLabel READ summaryDiscountLabel NOTIFY updated FINAL)
    Q_PROPERTY(QString summaryPointsLabel READ summaryPointsLabel NOTIFY updated FINAL)
    Q_PROPERTY(QString summaryTotalLabel READ summaryTotalLabel NOTIFY updated FINAL)
    Q_PROPERTY(QString costText READ costText NOTIFY updated FINAL)
    Q_PROPERTY(double discountValue READ discountValue NOTIFY updated FINAL)
    Q_PROPERTY(int discountPrecision READ discountPrecision NOTIFY updated FINAL)
    Q_PROPERTY(QString discountPrefix READ discountPrefix NOTIFY updated FINAL)
    Q_PROPERTY(QString pointsSpentText READ pointsSpentText NOTIFY updated FINAL)
    Q_PROPERTY(double totalValue READ totalValue NOTIFY updated FINAL)
    Q_PROPERTY(int totalPrecision READ totalPrecision NOTIFY updated FINAL)

    // Colours of the preset and theme in force.
    Q_PROPERTY(QColor titleBackground READ titleBackground NOTIFY updated FINAL)
    Q_PROPERTY(QColor titleColor READ titleColor NOTIFY updated FINAL)
    Q_PROPERTY(QColor iconColor READ iconColor NOTIFY updated FINAL)
    Q_PROPERTY(QColor badgeColor READ badgeColor NOTIFY updated FINAL)
    Q_PROPERTY(QColor badgeTextColor READ badgeTextColor NOTIFY updated FINAL)
    Q_PROPERTY(QColor nameColor READ nameColor NOTIFY updated FINAL)
    Q_PROPERTY(QColor priceColor READ priceColor NOTIFY updated FINAL)
    Q_PROPERTY(QColor modifierPriceColor READ modifierPriceColor NOTIFY updated FINAL)
    Q_PROPERTY(QColor modifierPriceZeroColor READ modifierPriceZeroColor NOTIFY updated FINAL)
    Q_PROPERTY(QColor headingColor READ headingColor NOTIFY updated FINAL)
    Q_PROPERTY(QColor headingDividerColor READ headingDividerColor NOTIFY updated FINAL)
    Q_PROPERTY(double headingDividerThickness READ headingDividerThickness NOTIFY updated FINAL)
    Q_PROPERTY(QColor promotionsBoxColor READ promotionsBoxColor NOTIFY updated FINAL)
    Q_PROPERTY(QColor promotionsTextColor READ promotionsTextColor NOTIFY updated FINAL)
    Q_PROPERTY(QColor bonusesBoxColor READ bonusesBoxColor NOTIFY updated FINAL)
    Q_PROPERTY(QColor bonusesTextColor READ bonusesTextColor NOTIFY updated FINAL)
    Q_PROPERTY(QColor summaryLabelColor READ summaryLabelColor NOTIFY updated FINAL)
    Q_PROPERTY(QColor costColor READ costColor NOTIFY updated FINAL)
    Q_PROPERTY(QColor discountColor READ discountColor NOTIFY updated FINAL)
    Q_PROPERTY(QColor discountCurrencyColor READ discountCurrencyColor NOTIFY updated FINAL)
    Q_PROPERTY(QColor pointsSpentColor READ pointsSpentColor NOTIFY updated FINAL)
    Q_PROPERTY(QColor totalColor READ totalColor NOTIFY updated FINAL)
    Q_PROPERTY(QColor summaryDividerColor READ summaryDividerColor NOTIFY updated FINAL)

    // Text styles of the preset in force.
    Q_PROPERTY(TextStyleToken* titleStyle READ titleStyle CONSTANT FINAL)
    Q_PROPERTY(TextStyleToken* nameStyle READ nameStyle CONSTANT FINAL)
    Q_PROPERTY(TextStyleToken* priceStyle READ priceStyle CONSTANT FINAL)
    Q_PROPERTY(TextStyleToken* headingStyle READ headingStyle CONSTANT FINAL)
    Q_PROPERTY(TextStyleToken* boxLabelStyle READ boxLabelStyle CONSTANT FINAL)
    Q_PROPERTY(TextStyleToken* boxValueStyle READ boxValueStyle CONSTANT FINAL)
    Q_PROPERTY(TextStyleToken* summaryStyle READ summaryStyle CONSTANT FINAL)
    Q_PROPERTY(TextStyleToken* totalLabelStyle READ totalLabelStyle CONSTANT FINAL)
    Q_PROPERTY(TextStyleToken* totalStyle READ totalStyle CONSTANT FINAL)

public:
    explicit WidgetOrderState(QObject* parent = nullptr);
    ~WidgetOrderState() override;

    // The product name as drawn: bracketed parts and the blanks around them removed, trimmed.
    static QString productName(const QString& name);

    QString titleText() const;
    QString staleText() const;
    QVariantList lines() const { return m_lines; }
    int priceCellCount() const { return m_priceCellCount; }
    QString modifiersTitle() const;

    bool loyaltyEnabled() const;
    bool bonusEarnEnabled() const;
    QString promotionsLabel() const;
    QString promotionsText() const;
    QString bonusesLabel() const;
    double pointsEarned() const;
    QString pointsEarnedPrefix() const;

    QString summaryNameLabel() const;
    QString summaryDiscountLabel() const;
    QString summaryPointsLabel() const;
    QString summaryTotalLabel() const;
    QString costText() const;
    double discountValue() const;
    int discountPrecision() const;
    QString discountPrefix() const;
    QString pointsSpentText() const;
    double totalValue() const;
    int totalPrecision() const;

    QColor titleBackground() const;
    QColor titleColor() const;
    QColor iconColor() const;
    QColor badgeColor() const;
    QColor badgeTextColor() const;
    QColor nameColor() const;
    QColor priceColor() const;
    QColor modifierPriceColor() const;
    QColor modifierPriceZeroColor() const;
    QColor headingColor() const;
    QColor headingDividerColor() const;
    double headingDividerThickness() const;
    QColor promotionsBoxColor() const;
    QColor promotionsTextColor() const;
    QColor bonusesBoxColor() const;
    QColor bonusesTextColor() const;
    QColor summaryLabelColor() const;
    QColor costColor() const;
    QColor discountColor() const;
    QColor discountCurrencyColor() const;
    QColor pointsSpentColor() const;
    QColor totalColor() const;
    QColor summaryDividerColor() const;

    TextStyleToken* titleStyle() const { return m_titleStyle; }
    TextStyleToken* nameStyle() const { return m_nameStyle; }
    TextStyleToken* priceStyle() const { return m_priceStyle; }
    TextStyleToken* headingStyle() const { return m_headingStyle; }
    TextStyleToken* boxLabelStyle() const { return m_boxLabelStyle; }
    TextStyleToken* boxValueStyle() const { return m_boxValueStyle; }
    TextStyleToken* summaryStyle() const { return m_summaryStyle; }
    TextStyleToken* totalLabelStyle() const { return m_totalLabelStyle; }
    TextStyleToken* totalStyle() const { return m_totalStyle; }

    // Reads the current context again and tells the panel.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void updated();

private:
    const Order& order() const;
    RoundingRule rule() const;

    // The context of the last update; the panel draws exactly that one.
    std::shared_ptr<const AppContext> m_context;

    QVariantList m_lines;
    int m_priceCellCount = 0;
    TextStyleToken* m_titleStyle;
    TextStyleToken* m_nameStyle;
    TextStyleToken* m_priceStyle;
    TextStyleToken* m_headingStyle;
    TextStyleToken* m_boxLabelStyle;
    TextStyleToken* m_boxValueStyle;
    TextStyleToken* m_summaryStyle;
    TextStyleToken* m_totalLabelStyle;
    TextStyleToken* m_totalStyle;
    std::weak_ptr<ToolsEventBus> m_bus;
    std::shared_ptr<EventBusSubscriber> m_designSubscription;
    std::shared_ptr<EventBusSubscriber> m_contextSubscription;
    std::weak_ptr<ServiceDisplayScale> m_scale;
    int m_scaleListener = 0;
};
