/*
 * Turns the guest screen's JSON context into nested value structs and back. AppContext::fromJson()
 * descends through the order to its lines, products and modifiers, and to the loyalty block and
 * the client. Each fromJson() first requires an object, then fills a local value and returns it,
 * so an exception leaves the caller no half-filled result. The toJson() methods mirror this and
 * leave out optionals that are not set. Order totals and the splitting of promotion names for
 * display are computed here as well.
 */
#include "app/models/app_context.h"

#include "app/libs/orvane_core/tools/tools_rich_text.h"

#include "support/libs/records/decimal_converter.h"
#include "support/libs/records/json_reader.h"

using namespace json_read;

namespace {
template <class T>
QList<T> records(const ordered_json& j, const char* key) {
    return listOf<T>(j, key, [](const ordered_json& item) { return T::fromJson(item); });
}

// With nothing found under the key the caller gets a default-built T, so it cannot tell a missing
// record from an empty one. Use recordOpt() where that difference matters.
template <class T>
T record(const ordered_json& j, const char* key) {
    const ordered_json* v = find(j, key);
    if (!v) return T{};
    return nested(key, [&] { return T::fromJson(*v); });
}

template <class T>
std::optional<T> recordOpt(const ordered_json& j, const char* key) {
    const ordered_json* v = find(j, key);
    if (!v) return std::nullopt;
    return nested(key, [&] { return T::fromJson(*v); });
}

// An unset value leaves the key out instead of writing null; a set but empty text is still
// written.
void putOpt(ordered_json& j, const char* key, const std::optional<QString>& v) {
    if (v) j[key] = v->toStdString();
}
}  // namespace

// Null gives Down, the same value AppContext starts with, so a null and an absent key mean the
// same. The match is case-sensitive: "Up" is accepted, "up" throws.
RoundingRule roundingRuleFromJson(const ordered_json& value) {
    if (value.is_null()) return RoundingRule::down;
    if (!value.is_string()) wrongType("roundingRule", "a text", value);
    const auto& s = value.get_ref<const std::string&>();
    if (s == "None") return RoundingRule::none;
    if (s == "Down") return RoundingRule::down;
    if (s == "Up") return RoundingRule::up;
    // Caps how much of the received text ends up in the error message. The cut counts bytes, so it
    // can fall inside a multi-byte UTF-8 character.
    QString shown = QString::fromStdString(s.substr(0, 64));
    throw JsonArgumentError(
        QStringLiteral("roundingRule"),
        QStringLiteral("`%1` is not one of the supported values: None, Down, Up").arg(shown));
}

ordered_json roundingRuleToJson(RoundingRule rule) {
    switch (rule) {
        case RoundingRule::none:
            return "None";
        case RoundingRule::down:
            return "Down";
        case RoundingRule::up:
            return "Up";
    }
    // Reached only with a value outside the enumerators.
    return "Down";
}

ModifierItem ModifierItem::fromJson(const ordered_json& j) {
    requireObject(j, "ModifierItem");
    ModifierItem m;
    m.name = text(j, "name");
    m.quantity = DecimalConverter::read(j, "quantity");
    m.price = DecimalConverter::read(j, "price");
    m.cost = DecimalConverter::read(j, "cost");
    return m;
}

ordered_json ModifierItem::toJson() const {
    ordered_json j = ordered_json::object();
    j["name"] = name.toStdString();
    j["quantity"] = DecimalConverter::toJson(quantity);
    j["price"] = DecimalConverter::toJson(price);
    j["cost"] = DecimalConverter::toJson(cost);
    return j;
}

// Adds `cost` as received and does not multiply by quantity: costs 10 and 5 give 15 whatever the
// quantities and prices are.
Decimal getTotalPrice(const QList<ModifierItem>& modifiers) {
    Decimal sum;
    for (const auto& m : modifiers) sum += m.cost;
    return sum;
}

ProductItem ProductItem::fromJson(const ordered_json& j) {
    requireObject(j, "ProductItem");
    ProductItem p;
    p.name = text(j, "name");
    p.quantity = DecimalConverter::read(j, "quantity");
    p.price = DecimalConverter::read(j, "price");
    p.cost = DecimalConverter::read(j, "cost");
    p.modifiers = records<ModifierItem>(j, "modifiers");
    return p;
}

ordered_json ProductItem::toJson() const {
    ordered_json j = ordered_json::object();
    j["name"] = name.toStdString();
    j["quantity"] = DecimalConverter::toJson(quantity);
    j["price"] = DecimalConverter::toJson(price);
    j["cost"] = DecimalConverter::toJson(cost);
    j["modifiers"] = listToJson(modifiers);
    return j;
}

// A missing primary product becomes a default ProductItem, while a missing secondary stays unset
// and toJson() then omits its key.
OrderItem OrderItem::fromJson(const ordered_json& j) {
    requireObject(j, "OrderItem");
    OrderItem o;
    o.itemType = integer(j, "itemType");
    o.primary = record<ProductItem>(j, "primary");
    o.secondary = recordOpt<ProductItem>(j, "secondary");
    o.modifiers = records<ModifierItem>(j, "modifiers");
    return o;
}

ordered_json OrderItem::toJson() const {
    ordered_json j = ordered_json::object();
    j["itemType"] = itemType;
    j["primary"] = primary.toJson();
    if (secondary) j["secondary"] = secondary->toJson();
    j["modifiers"] = listToJson(modifiers);
    return j;
}

Client Client::fromJson(const ordered_json& j) {
    requireObject(j, "Client");
    Client c;
    c.name = text(j, "name");
    c.surname = text(j, "surname");
    c.phoneNumber = text(j, "phoneNumber");
    c.cardNumber = text(j, "cardNumber");
    c.imageUrl = text(j, "imageUrl");
    return c;
}

ordered_json Client::toJson() const {
    ordered_json j = ordered_json::object();
    j["name"] = name.toStdString();
    j["surname"] = surname.toStdString();
    j["phoneNumber"] = phoneNumber.toStdString();
    j["cardNumber"] = cardNumber.toStdString();
    j["imageUrl"] = imageUrl.toStdString();
    return j;
}

Promotion Promotion::fromJson(const ordered_json& j) {
    requireObject(j, "Promotion");
    Promotion p;
    p.name = text(j, "name");
    p.tags = textList(j, "tags");
    p.imageUrl = text(j, "imageUrl");
    return p;
}

ordered_json Promotion::toJson() const {
    ordered_json j = ordered_json::object();
    j["name"] = name.toStdString();
    // The namespace must be spelled out: inside a member function the plain name toJson finds the
    // class's own method and hides the helper.
    j["tags"] = json_read::toJson(tags);
    j["imageUrl"] = imageUrl.toStdString();
    return j;
}

// Cleans the name, settles its line breaks, cuts it to `maxLines` and only then splits it into
// segments. The order matters, since each step works on the text the one before it left. `name`
// itself is not changed.
QList<TextItem> Promotion::getNameTextItems(int maxLines) const {
    static const QString emptyCode = ToolsRichText::tagPromocode + ToolsRichText::tagPromocode;
    const QString& code = ToolsRichText::tagPromocode;

    QString text = name;
    text.remove(emptyCode);

    // Runs before the typed break markers are converted, so real line breaks at the start are
    // dropped with the other blanks, while a typed marker there still yields an empty first line.
    qsizetype blank = 0;
    while (blank < text.size() && text[blank].isSpace()) ++blank;
    text.remove(0, blank);

    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("/n"), QStringLiteral("\n"));

    // A leading code stands on a line of its own: the break goes after the last
    // "!code! " of the first line (a plain scan, where a regex would backtrack).
    if (text.startsWith(code)) {
        // Suppose the tag were the single character #. In "#AB# sale" the first line ends at 9 and
        // `closing` is 2 long, so the search starts at 7 and finds the closing tag at 3. The break
        // goes in at 5, giving "#AB# " and "sale" on separate lines.
        const QString closing = code + u' ';
        qsizetype lineEnd = text.indexOf(u'\n');
        if (lineEnd < 0) lineEnd = text.size();
        const qsizetype from = lineEnd - closing.size();
        // Starting at `from` keeps the whole match inside the first line. The guard also matters
        // for short lines, because lastIndexOf() counts a negative start from the end of the text.
        const qsizetype at = from >= code.size() ? text.lastIndexOf(closing, from) : -1;
        // A match before code.size() would overlap the opening tag, as when a space follows it
        // directly; that is no closing tag, so no break is added.
        if (at >= code.size()) text.insert(at + closing.size(), u'\n');
    }

    // Counts lines after the break above was added, so a leading code uses up one of them: with
    // `maxLines` 1, "#AB# sale" from the example keeps only the code.
    if (maxLines > 0) {
        const QStringList lines = text.split(u'\n');
        if (lines.size() > maxLines) text = lines.first(maxLines).join(u'\n');
    }

    // Both splits rework the same list in place, so colours are looked for in the segments left by
    // the promo-code split.
    QList<TextItem> items = ToolsRichText::prepareText(text);
    ToolsRichText::splitByPromocode(items);
    ToolsRichText::splitByColors(items);
    return items;
}

Recommendation Recommendation::fromJson(const ordered_json& j) {
    requireObject(j, "Recommendation");
    Recommendation r;
    r.name = text(j, "name");
    r.tags = textList(j, "tags");
    r.imageUrl = text(j, "imageUrl");
    r.price = DecimalConverter::read(j, "price");
    r.weight = DecimalConverter::read(j, "weight");
    r.weightType = text(j, "weightType");
    return r;
}

ordered_json Recommendation::toJson() const {
    ordered_json j = ordered_json::object();
    j["name"] = name.toStdString();
    j["tags"] = json_read::toJson(tags);
    j["imageUrl"] = imageUrl.toStdString();
    j["price"] = DecimalConverter::toJson(price);
    j["weight"] = DecimalConverter::toJson(weight);
    j["weightType"] = weightType.toStdString();
    return j;
}

Loyalty Loyalty::fromJson(const ordered_json& j) {
    requireObject(j, "Loyalty");
    Loyalty l;
    l.recommendations = records<Recommendation>(j, "recommendations");
    l.promotions = records<Promotion>(j, "promotions");
    l.anonymousGreetingText = text(j, "anonymousGreetingText");
    l.anonymousLoyaltyText = text(j, "anonymousLoyaltyText");
    l.anonymousQrData = text(j, "anonymousQrData");
    l.clientGreetingMessage = text(j, "clientGreetingMessage");
    l.clientPointsTotal = integer(j, "clientPointsTotal");
    l.clientPointsAvailable = integer(j, "clientPointsAvailable");
    l.orderPointsSpent = real(j, "orderPointsSpent");
    l.orderPointsEarned = integer(j, "orderPointsEarned");
    l.promotionsApplied = integer(j, "promotionsApplied");
    l.bonusEarnEnabled = boolean(j, "bonusEarnEnabled");
    l.loyaltyEnabled = boolean(j, "loyaltyEnabled");
    return l;
}

ordered_json Loyalty::toJson() const {
    ordered_json j = ordered_json::object();
    j["recommendations"] = listToJson(recommendations);
    j["promotions"] = listToJson(promotions);
    j["anonymousGreetingText"] = anonymousGreetingText.toStdString();
    j["anonymousLoyaltyText"] = anonymousLoyaltyText.toStdString();
    j["anonymousQrData"] = anonymousQrData.toStdString();
    j["clientGreetingMessage"] = clientGreetingMessage.toStdString();
    j["clientPointsTotal"] = clientPointsTotal;
    j["clientPointsAvailable"] = clientPointsAvailable;
    j["orderPointsSpent"] = orderPointsSpent;
    j["orderPointsEarned"] = orderPointsEarned;
    j["promotionsApplied"] = promotionsApplied;
    j["bonusEarnEnabled"] = bonusEarnEnabled;
    j["loyaltyEnabled"] = loyaltyEnabled;
    return j;
}

Order Order::fromJson(const ordered_json& j) {
    requireObject(j, "Order");
    Order o;
    o.orderItems = records<OrderItem>(j, "orderItems");
    o.id = text(j, "id");
    o.number = textOpt(j, "number");
    o.loyalty = record<Loyalty>(j, "loyalty");
    o.client = recordOpt<Client>(j, "client");
    o.discountAmount = DecimalConverter::read(j, "discountAmount");
    o.status = text(j, "status");
    return o;
}

ordered_json Order::toJson() const {
    ordered_json j = ordered_json::object();
    j["orderItems"] = listToJson(orderItems);
    j["id"] = id.toStdString();
    putOpt(j, "number", number);
    j["loyalty"] = loyalty.toJson();
    if (client) j["client"] = client->toJson();
    j["discountAmount"] = DecimalConverter::toJson(discountAmount);
    j["status"] = status.toStdString();
    return j;
}

// Example: a primary costing 200 with a 30 modifier, a secondary costing 50 and a line modifier of
// 20 add up to 300. `discountAmount` is not subtracted here and no rounding rule is applied.
Decimal Order::getTotalPrice() const {
    Decimal sum;
    for (const auto& line : orderItems) {
        sum += line.primary.getTotalPrice();
        if (line.secondary) sum += line.secondary->getTotalPrice();
        // The leading :: reaches the free function, which this method's own name would otherwise
        // hide.
        sum += ::getTotalPrice(line.modifiers);
    }
    return sum;
}

AppContext AppContext::fromJson(const ordered_json& j) {
    requireObject(j, "AppContext");
    AppContext c;
    c.terminalId = textOpt(j, "terminalId");
    c.greetingText = textOpt(j, "greetingText");
    c.greetingLogoImage = textOpt(j, "greetingLogoImage");
    // An absent key keeps the struct's default; a present one goes to the parser even when null,
    // and an unsupported text makes the whole read fail.
    if (auto it = j.find("roundingRule"); it != j.end()) c.roundingRule = roundingRuleFromJson(*it);
    c.greetingPromoImages = textList(j, "greetingPromoImages");
    c.currentIikoScreen = textOpt(j, "currentIikoScreen");
    c.orderOpened = booleanOpt(j, "orderOpened");
    c.order = recordOpt<Order>(j, "order");
    return c;
}

ordered_json AppContext::toJson() const {
    ordered_json j = ordered_json::object();
    putOpt(j, "terminalId", terminalId);
    putOpt(j, "greetingText", greetingText);
    putOpt(j, "greetingLogoImage", greetingLogoImage);
    // Written even when the input had no such key, so a context read without it comes back out
    // with "Down".
    j["roundingRule"] = roundingRuleToJson(roundingRule);
    j["greetingPromoImages"] = json_read::toJson(greetingPromoImages);
    putOpt(j, "currentIikoScreen", currentIikoScreen);
    if (orderOpened) j["orderOpened"] = *orderOpened;
    if (order) j["order"] = order->toJson();
    return j;
}
