#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "support/libs/records/decimal.h"
#include "support/libs/records/json_serializable_model.h"

// How the order total is rounded for the guest: left as is, down or up to whole units.
enum class RoundingRule { none, down, up };

struct TextItem;

RoundingRule roundingRuleFromJson(const ordered_json& value);  // throws JsonArgumentError
ordered_json roundingRuleToJson(RoundingRule rule);

struct ModifierItem {
    QString name;
    Decimal quantity;
    Decimal price;
    Decimal cost;

    static ModifierItem fromJson(const ordered_json& j);
    ordered_json toJson() const;
};

// Sum of `cost` over modifiers; 0 for none.
Decimal getTotalPrice(const QList<ModifierItem>& modifiers);

struct ProductItem {
    QString name;
    Decimal quantity;
    Decimal price;
    Decimal cost;
    QList<ModifierItem> modifiers;

    static ProductItem fromJson(const ordered_json& j);
    ordered_json toJson() const;

    Decimal getTotalPrice() const { return cost + ::getTotalPrice(modifiers); }
    // A placeholder product the POS sends for "no secondary product".
    bool isEmpty() const {
        return name.isEmpty() && modifiers.isEmpty() &&
               (quantity == Decimal(0) || quantity == Decimal(1)) && price == Decimal(0);
    }
};

struct OrderItem {
    qint64 itemType = 0;
    ProductItem primary;
    std::optional<ProductItem> secondary;
    QList<ModifierItem> modifiers;

    static OrderItem fromJson(const ordered_json& j);
    ordered_json toJson() const;
};

struct Client {
    QString name;
    QString surname;
    QString phoneNumber;
    QString cardNumber;
    QString imageUrl;

    static Client fromJson(const ordered_json& j);
    ordered_json toJson() const;
};

struct Promotion {
    QString name;
    QStringList tags;
    QString imageUrl;

    static Promotion fromJson(const ordered_json& j);
    ordered_json toJson() const;

    // The name split into plain, promo-code and coloured segments, at most `maxLines` lines
    // (all when 0 or less). TextItem lives in tools/tools_rich_text.h.
    QList<TextItem> getNameTextItems(int maxLines) const;
};

struct Recommendation {
    QString name;
    QStringList tags;
    QString imageUrl;
    Decimal price;
    Decimal weight;
    QString weightType;

    static Recommendation fromJson(const ordered_json& j);
    ordered_json toJson() const;
};

struct Loyalty {
    QList<Recommendation> recommendations;
    QList<Promotion> promotions;
    QString anonymousGreetingText;
    QString anonymousLoyaltyText;
    QString anonymousQrData;
    QString clientGreetingMessage;
    qint64 clientPointsTotal = 0;
    qint64 clientPointsAvailable = 0;
    double orderPointsSpent = 0;
    qint64 orderPointsEarned = 0;
    qint64 promotionsApplied = 0;
    bool bonusEarnEnabled = false;
    bool loyaltyEnabled = false;

    static Loyalty fromJson(const ordered_json& j);
    ordered_json toJson() const;
};

struct Order {
    QList<OrderItem> orderItems;
    QString id;
    std::optional<QString> number;
    Loyalty loyalty;
    std::optional<Client> client;  // none: an anonymous guest
    Decimal discountAmount;
    QString status;

    static Order fromJson(const ordered_json& j);
    ordered_json toJson() const;

    bool isPayed() const { return status == u"Closed"; }
    // Every line's primary and secondary product with their modifiers, plus the line's own.
    Decimal getTotalPrice() const;
};

// What the guest screen shows at one moment.
struct AppContext {
    std::optional<QString> terminalId;
    std::optional<QString> greetingText;
    std::optional<QString> greetingLogoImage;
    RoundingRule roundingRule = RoundingRule::down;
    QStringList greetingPromoImages;
    std::optional<QString> currentIikoScreen;
    std::optional<bool> orderOpened;
    std::optional<Order> order;

    // Throws JsonDecodeError naming the field that does not fit.
    static AppContext fromJson(const ordered_json& j);
    ordered_json toJson() const;

    bool isPaymentScreen() const { return currentIikoScreen == QStringLiteral("OrderPayScreen"); }
};

// Posted on ToolsEventBus whenever the current context changes.
struct EventAppContextChanged {};

// Posted on ToolsEventBus when a live update arrives, before it is read: a screen starts its
// next frame now, so the window's frame pacing runs while the update is decoded and applied
// instead of after.
struct EventAppContextIncoming {};
