#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <memory>

#include "views/design_tokens.h"
#include "views/order/widget_order_lines_model.h"

class EventBusSubscriber;
class ToolsEventBus;
class ServiceDisplayScale;

// What the order panel draws, read afresh from the current context on every update (context,
// design or display-scale change): the title, the lines (a list model that changes only the
// rows whose lines changed), the loyalty boxes, the summary, and every colour and text style
// of the preset and theme in force. Each group of properties notifies only when one of its
// values changed, so a change of the lines alone leaves the title, the boxes and the summary
// as they are. `updated` tells the panel to take the price column and show the newest line.
class WidgetOrderState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString titleText READ titleText NOTIFY titleChanged FINAL)
    Q_PROPERTY(QString staleText READ staleText NOTIFY titleChanged FINAL)
    Q_PROPERTY(WidgetOrderLinesModel* lineModel READ lineModel CONSTANT FINAL)
    // Every price cell the rows draw (products with a price, modifiers with a quantity).
    Q_PROPERTY(int priceCellCount READ priceCellCount NOTIFY updated FINAL)
    // The width of each of them in the price text style, rows in order.
    Q_PROPERTY(QList<double> priceCellWidths READ priceCellWidths NOTIFY updated FINAL)
    Q_PROPERTY(QString modifiersTitle READ modifiersTitle NOTIFY lookChanged FINAL)

    Q_PROPERTY(bool loyaltyEnabled READ loyaltyEnabled NOTIFY loyaltyChanged FINAL)
    Q_PROPERTY(bool bonusEarnEnabled READ bonusEarnEnabled NOTIFY loyaltyChanged FINAL)
    Q_PROPERTY(QString promotionsLabel READ promotionsLabel NOTIFY loyaltyChanged FINAL)
    Q_PROPERTY(QString promotionsText READ promotionsText NOTIFY loyaltyChanged FINAL)
    Q_PROPERTY(QString bonusesLabel READ bonusesLabel NOTIFY loyaltyChanged FINAL)
    Q_PROPERTY(double pointsEarned READ pointsEarned NOTIFY loyaltyChanged FINAL)
    Q_PROPERTY(QString pointsEarnedPrefix READ pointsEarnedPrefix NOTIFY loyaltyChanged FINAL)

    Q_PROPERTY(QString summaryNameLabel READ summaryNameLabel NOTIFY summaryChanged FINAL)
    Q_PROPERTY(QString summaryDiscountLabel READ summaryDiscountLabel NOTIFY summaryChanged FINAL)
    Q_PROPERTY(QString summaryPointsLabel READ summaryPointsLabel NOTIFY summaryChanged FINAL)
    Q_PROPERTY(QString summaryTotalLabel READ summaryTotalLabel NOTIFY summaryChanged FINAL)
    Q_PROPERTY(QString costText READ costText NOTIFY summaryChanged FINAL)
    Q_PROPERTY(double discountValue READ discountValue NOTIFY summaryChanged FINAL)
    Q_PROPERTY(int discountPrecision READ discountPrecision NOTIFY summaryChanged FINAL)
    Q_PROPERTY(QString discountPrefix READ discountPrefix NOTIFY summaryChanged FINAL)
    Q_PROPERTY(QString pointsSpentText READ pointsSpentText NOTIFY summaryChanged FINAL)
    Q_PROPERTY(double totalValue READ totalValue NOTIFY summaryChanged FINAL)
    Q_PROPERTY(int totalPrecision READ totalPrecision NOTIFY summaryChanged FINAL)

    // Colours of the preset and theme in force.
    Q_PROPERTY(QColor titleBackground READ titleBackground NOTIFY lookChanged FINAL)
    Q_PROPERTY(QColor titleColor READ titleColor NOTIFY lookChanged FINAL)
    Q_PROPERTY(QColor iconColor READ iconColor NOTIFY lookChanged FINAL)
    Q_PROPERTY(QColor badgeColor READ badgeColor NOTIFY lookChanged FINAL)
    Q_PROPERTY(QColor badgeTextColor READ badgeTextColor NOTIFY lookChanged FINAL)
    Q_PROPERTY(QColor nameColor READ nameColor NOTIFY lookChanged FINAL)
    Q_PROPERTY(QColor priceColor READ priceColor NOTIFY lookChanged FINAL)
    Q_PROPERTY(QColor modifierPriceColor READ modifierPriceColor NOTIFY lookChanged FINAL)
    Q_PROPERTY(QColor modifierPriceZeroColor READ modifierPriceZeroColor NOTIFY lookChanged FINAL)
    Q_PROPERTY(QColor headingColor READ headingColor NOTIFY lookChanged FINAL)
    Q_PROPERTY(QColor headingDividerColor READ headingDividerColor NOTIFY lookChanged FINAL)
    Q_PROPERTY(double headingDividerThickness READ headingDividerThickness NOTIFY lookChanged FINAL)
    Q_PROPERTY(QColor promotionsBoxColor READ promotionsBoxColor NOTIFY loyaltyChanged FINAL)
    Q_PROPERTY(QColor promotionsTextColor READ promotionsTextColor NOTIFY loyaltyChanged FINAL)
    Q_PROPERTY(QColor bonusesBoxColor READ bonusesBoxColor NOTIFY loyaltyChanged FINAL)
    Q_PROPERTY(QColor bonusesTextColor READ bonusesTextColor NOTIFY loyaltyChanged FINAL)
    Q_PROPERTY(QColor summaryLabelColor READ summaryLabelColor NOTIFY summaryChanged FINAL)
    Q_PROPERTY(QColor costColor READ costColor NOTIFY summaryChanged FINAL)
    Q_PROPERTY(QColor discountColor READ discountColor NOTIFY summaryChanged FINAL)
    Q_PROPERTY(QColor discountCurrencyColor READ discountCurrencyColor NOTIFY summaryChanged FINAL)
    Q_PROPERTY(QColor pointsSpentColor READ pointsSpentColor NOTIFY summaryChanged FINAL)
    Q_PROPERTY(QColor totalColor READ totalColor NOTIFY summaryChanged FINAL)
    Q_PROPERTY(QColor summaryDividerColor READ summaryDividerColor NOTIFY summaryChanged FINAL)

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
    WidgetOrderLinesModel* lineModel() const { return m_lineModel; }
    // Every line's map as its row reads it.
    QVariantList lines() const;
    int priceCellCount() const { return int(m_priceCellWidths.size()); }
    QList<double> priceCellWidths() const { return m_priceCellWidths; }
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

    // Reads the current context again, every text and width anew, and tells the panel.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void updated();
    void titleChanged();
    void lookChanged();
    void loyaltyChanged();
    void summaryChanged();

private:
    const Order& order() const;
    RoundingRule rule() const;
    // `restyle`: the design or the scale changed, so every line is built again.
    void update(bool restyle);
    // Emits the notify signal of each property group whose values changed.
    void notifyChangedGroups();
    // Laid-out width of a text in the price style, as a Text item lays it out.
    double priceTextWidth(const QString& text);

    // The context of the last update; the panel draws exactly that one.
    std::shared_ptr<const AppContext> m_context;

    QList<double> m_priceCellWidths;
    QHash<QString, double> m_priceTextWidths;
    // Per notify signal: the values its properties had at the last update.
    QHash<int, QVariantList> m_groupValues;
    TextStyleToken* m_titleStyle;
    TextStyleToken* m_nameStyle;
    TextStyleToken* m_priceStyle;
    TextStyleToken* m_headingStyle;
    TextStyleToken* m_boxLabelStyle;
    TextStyleToken* m_boxValueStyle;
    TextStyleToken* m_summaryStyle;
    TextStyleToken* m_totalLabelStyle;
    TextStyleToken* m_totalStyle;
    WidgetOrderLinesModel* m_lineModel;
    std::weak_ptr<ToolsEventBus> m_bus;
    std::shared_ptr<EventBusSubscriber> m_designSubscription;
    std::shared_ptr<EventBusSubscriber> m_contextSubscription;
    std::weak_ptr<ServiceDisplayScale> m_scale;
    int m_scaleListener = 0;
};
