/*
 * Turns the current app context into what the order panel shows: texts, numbers, colours, text
 * styles and the line model. Scale and design events lead to refresh(), which also drops the
 * measured text widths; a context event leads to update(false), which keeps them. update() takes
 * the context first, then brings the line model and the price widths up to date, lets
 * notifyChangedGroups() signal the groups whose values differ, and sends updated() last. The order
 * getters compute on each read from m_context, with an empty order standing in when there is none.
 */
#include "views/order/widget_order_state.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QTextLayout>
#include <cmath>

#include "app/libs/orvane_core/models/orvane_events.h"
#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/libs/orvane_core/translate/translate.h"
#include "app/services/service_app_context.h"
#include "app/services/service_display_scale.h"
#include "app/tools/tools_mapper.h"
#include "app/tools/tools_mapper_decimal.h"
#include "support/app/service_registry.h"
#include "support/tools/tools_event_bus.h"
#include "support/utils/run_detached.h"
#include "views/design.h"
#include "views/home/screen_home_state.h"
#include "views/texts.h"

namespace {
std::shared_ptr<const AppContext> currentContext() {
    return sl<ServiceAppContext>()->context();
}

// Returns a reference to one of its arguments, so the result is good only as long as the strings
// passed in. A design that is neither basic nor classic counts as modern.
const QString& pick(const QString& basic, const QString& classic, const QString& modern) {
    const Design* d = Design::instance();
    return d->isBasic() ? basic : d->isClassic() ? classic : modern;
}

QColor role(const QString& basic, const QString& classic, const QString& modern) {
    return Design::instance()->color(basic, classic, modern);
}

QColor role(const QString& all) {
    return Design::instance()->roleColor(all);
}

// Modern dark / modern light.
QColor role(const QString& basic, const QString& classic, const QString& modernDark,
            const QString& modernLight) {
    return role(basic, classic, Design::instance()->isDark() ? modernDark : modernLight);
}

TextStyleToken* styleToken(QString basic, QString classic, QString modern, QObject* parent) {
    // The names are captured by value, so the lambda doesn't lean on this call's arguments, and
    // each run picks the role and the scale afresh.
    return TextStyleToken::following(
        [basic, classic, modern] {
            return DesignSwitch::scaledTextStyle(
                Design::instance()->roleStyle(pick(basic, classic, modern)));
        },
        parent);
}

// The colour behind the order panel's own texts (the home screen paints the panel in it).
QColor panelBackground() {
    return ScreenHomeState::scaffoldColor();
}

// A role's colour where a guest can read it on `background`: the nearest readable role
// stands in for one the preset puts on its own colour.
QColor readable(const QColor& text, const QColor& background, bool large = false) {
    return Design::instance()->readableOn(text, background, large);
}

QColor onPanel(const QColor& text, bool large = false) {
    return readable(text, panelBackground(), large);
}

QString upper(const QString& text) {
    return Texts::instance()->caps() ? text.toUpper() : text;
}

QString formatted(const Decimal& value) {
    return ToolsMapperDecimal().roundPrice_optionalDot(value);
}

// What a modifier's price cell shows (without the currency), and whether it has one.
bool modifierPriced(const ModifierItem& modifier) {
    return modifier.quantity > Decimal(0);
}

QString modifierPrice(const ModifierItem& modifier) {
    return (modifier.cost > Decimal(0) ? QStringLiteral("+ ") : QString()) +
           formatted(modifier.cost);
}

// A row's data.
QVariantMap modifierMap(const ModifierItem& modifier) {
    // A modifier with zero quantity still has its price text in the map; showPrice marks it as not
    // to be drawn, and priceTexts() skips it by the same test.
    const bool priced = modifierPriced(modifier);
    return {{QStringLiteral("name"), upper(modifier.name)},
            {QStringLiteral("showPrice"), priced},
            {QStringLiteral("quantity"), priced ? formatted(modifier.quantity) : QString()},
            {QStringLiteral("price"), modifierPrice(modifier)},
            {QStringLiteral("costPositive"), modifier.cost > Decimal(0)}};
}

QVariantList modifierList(const QList<ModifierItem>& modifiers) {
    QVariantList list;
    for (const ModifierItem& m : modifiers) list << modifierMap(m);
    return list;
}

// A quantity of 1 becomes an empty text, while 2 or 0.5 is spelled out. The price shown is the
// product's cost, not its price field.
QVariantMap productMap(const ProductItem& product) {
    return {{QStringLiteral("name"), upper(WidgetOrderState::productName(product.name))},
            {QStringLiteral("quantity"),
             product.quantity == Decimal(1) ? QString() : formatted(product.quantity)},
            {QStringLiteral("price"), formatted(product.cost)}};
}

bool isSplit(const OrderItem& item) {
    return item.secondary && !item.secondary->isEmpty();
}

QVariantMap lineMap(const OrderItem& item) {
    const bool split = isSplit(item);
    QList<ModifierItem> modifiers = item.modifiers;
    // An unsplit line has one list, its own modifiers followed by the product's. A split line
    // keeps them apart, because each half comes with a list of its own.
    if (!split) modifiers += item.primary.modifiers;
    QVariantMap line{{QStringLiteral("split"), split},
                     {QStringLiteral("primary"), productMap(item.primary)},
                     {QStringLiteral("modifiers"), modifierList(modifiers)}};
    if (split) {
        // The title row of a split line shows the name alone; both halves below carry a price.
        line.insert(QStringLiteral("primaryModifiers"), modifierList(item.primary.modifiers));
        line.insert(QStringLiteral("secondary"), productMap(*item.secondary));
        line.insert(QStringLiteral("secondaryModifiers"), modifierList(item.secondary->modifiers));
    }
    return line;
}

// The texts of the price cells a line's row draws, in drawing order: lineMap's prices, without
// making the map.
QStringList priceTexts(const OrderItem& item) {
    // This has to follow lineMap() in what counts as split and which modifiers are priced: a price
    // missed here would be left out of the column width and could be wider than its cell.
    QStringList prices;
    const auto modifiers = [&prices](const QList<ModifierItem>& list) {
        for (const ModifierItem& m : list) {
            if (modifierPriced(m)) prices << modifierPrice(m);
        }
    };
    if (!isSplit(item)) {
        prices << formatted(item.primary.cost);
        modifiers(item.modifiers);
        modifiers(item.primary.modifiers);
        return prices;
    }
    // The split line's own modifiers come above both halves. One priced modifier and two halves
    // without any give three texts: the modifier, the first half, the second half.
    modifiers(item.modifiers);
    prices << formatted(item.primary.cost);
    modifiers(item.primary.modifiers);
    prices << formatted(item.secondary->cost);
    modifiers(item.secondary->modifiers);
    return prices;
}

Decimal amountToPay(const Order& order, RoundingRule rule) {
    // The price less the discount and the spent points is rounded once, at the end: 1000.50 less
    // 100 and 50.25 is 850.25 before the rule applies.
    Decimal total = order.getTotalPrice() - order.discountAmount;
    // The points pass through a text with two decimals, so 0.30000000000000004 is taken off as
    // 0.30 and no binary tail reaches the Decimal.
    total -= Decimal::parse(QString::number(order.loyalty.orderPointsSpent, 'f', 2));
    return ToolsMapperDecimal().roundByRule(total, rule);
}
}  // namespace

// The style tokens have to exist before the refresh() at the end, which measures prices with
// m_priceStyle. The line model has to exist by then too, since that same call fills it.
WidgetOrderState::WidgetOrderState(QObject* parent)
    : QObject(parent),
      m_titleStyle(styleToken("name", "name", "name", this)),
      m_nameStyle(styleToken("small_2", "small_2", "small_2", this)),
      m_priceStyle(styleToken("g_small_2", "small_2", "small_2", this)),
      m_headingStyle(styleToken("g_small_2", "small", "small", this)),
      m_boxLabelStyle(styleToken("small_2", "small_2", "small_2", this)),
      m_boxValueStyle(styleToken("basic", "title", "basic", this)),
      m_summaryStyle(styleToken("small_2", "small_2", "small_2", this)),
      m_totalLabelStyle(styleToken("medium", "medium", "medium", this)),
      m_totalStyle(styleToken("basic", "basic", "basic", this)),
      m_lineModel(new WidgetOrderLinesModel(this)) {
    auto& r = ServiceRegistry::instance();
    auto scale = r.get<ServiceDisplayScale>();
    m_scale = scale;
    m_scaleListener = scale->addListener([this] { refresh(); });
    auto bus = r.get<ToolsEventBus>();
    m_bus = bus;
    m_designSubscription =
        bus->subscribe<EventDesignUpdate>([this](const EventDesignUpdate&) { refresh(); });
    m_contextSubscription = bus->subscribe<EventAppContextChanged>(
        [this](const EventAppContextChanged&) { update(false); });
    refresh();
}

WidgetOrderState::~WidgetOrderState() {
    // The callbacks capture this and have to be taken back here; the weak pointers allow for a
    // service that went first.
    if (auto scale = m_scale.lock()) scale->removeListener(m_scaleListener);
    if (auto bus = m_bus.lock()) {
        if (m_designSubscription) bus->unsubscribe(m_designSubscription);
        if (m_contextSubscription) bus->unsubscribe(m_contextSubscription);
    }
}

// Cuts each bracketed part together with the spaces around it: "Latte [0.3 l]" becomes "Latte". An
// opening bracket without a closing one stays in the name.
QString WidgetOrderState::productName(const QString& name) {
    static const QRegularExpression brackets(QStringLiteral("\\s*\\[[^\\]]*\\]\\s*"));
    return QString(name).remove(brackets).trimmed();
}

// Spares the getters a null check. The reference may point into m_context, so it is for use at
// once and not to be kept across an update().
const Order& WidgetOrderState::order() const {
    static const Order empty{};
    return m_context && m_context->order ? *m_context->order : empty;
}

void WidgetOrderState::refresh() {
    update(true);
}

void WidgetOrderState::update(bool restyle) {
    m_context = currentContext();
    // The cache is keyed by the text alone, so its widths fit one font only; a new design or scale
    // makes them stale.
    if (restyle) m_priceTextWidths.clear();
    static const QList<OrderItem> none;
    // No context or no order gives the empty list, and the model then removes all its rows. The
    // list is static because a reference to it is used below.
    const QList<OrderItem>& items =
        m_context && m_context->order ? m_context->order->orderItems : none;
    m_lineModel->update(
        items, lineMap,
        [this](const OrderItem& item) {
            const QStringList prices = priceTexts(item);
            const double currency = priceTextWidth(QStringLiteral(" ₽"));
            QList<double> widths;
            widths.reserve(prices.size());
            // Price and currency are each rounded up on their own before they are added: 41.2 and
            // 15.5 count as 42 and 16, so the cell is 58 wide.
            for (const QString& price : prices) widths << priceTextWidth(price) + currency;
            return widths;
        },
        restyle);
    // Taken after the model has the new lines and before the signals below, so their slots run
    // with the new widths in place.
    m_priceCellWidths = m_lineModel->priceWidths();
    notifyChangedGroups();
    Q_EMIT updated();
}

double WidgetOrderState::priceTextWidth(const QString& text) {
    auto known = m_priceTextWidths.constFind(text);
    if (known != m_priceTextWidths.cend()) return *known;
    // Text lays out with design metrics (Qt rendering) and rounds its implicit width up.
    QTextLayout layout(text, m_priceStyle->font());
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The line gets far more room than a price needs, so naturalTextWidth() gives the text's own
    // width. Without a valid line the width is 0.
    if (line.isValid()) line.setLineWidth(1e6);
    layout.endLayout();
    const double width = line.isValid() ? std::ceil(line.naturalTextWidth()) : 0;
    m_priceTextWidths.insert(text, width);
    return width;
}

// Compares each group's property values with those of the last call and sends the group's signal
// only on a difference. Members are found through their notify signal, so a new property joins a
// group by its NOTIFY alone, while a new signal has to be added to this list.
void WidgetOrderState::notifyChangedGroups() {
    static const QList<QMetaMethod> groups{
        QMetaMethod::fromSignal(&WidgetOrderState::titleChanged),
        QMetaMethod::fromSignal(&WidgetOrderState::lookChanged),
        QMetaMethod::fromSignal(&WidgetOrderState::loyaltyChanged),
        QMetaMethod::fromSignal(&WidgetOrderState::summaryChanged)};
    const QMetaObject* meta = metaObject();
    for (const QMetaMethod& signal : groups) {
        QVariantList values;
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.notifySignalIndex() == signal.methodIndex()) values << property.read(this);
        }
        QVariantList& last = m_groupValues[signal.methodIndex()];
        if (values == last) continue;
        // Stored before the signal goes out, so a slot that leads back here doesn't find the old
        // values and send it again.
        last = std::move(values);
        signal.invoke(this, Qt::DirectConnection);
    }
}

QVariantList WidgetOrderState::lines() const {
    return m_lineModel->lines();
}

RoundingRule WidgetOrderState::rule() const {
    return m_context ? m_context->roundingRule : RoundingRule::down;
}

QString WidgetOrderState::titleText() const {
    const QString title = Texts::instance()->upper(QStringLiteral("orderTitle"));
    const auto& number = order().number;
    return number ? title + u' ' + *number : title;
}

QString WidgetOrderState::staleText() const {
    auto& r = ServiceRegistry::instance();
    // A missing translation falls back to the built-in text.
    if (auto text = r.get<Translate>()->getTranslate(QStringLiteral("orderUpdating"))) return *text;
    return QStringLiteral("Обновление…");
}

QString WidgetOrderState::modifiersTitle() const {
    return Texts::instance()->text(QStringLiteral("orderModifiersTitle"));
}

bool WidgetOrderState::loyaltyEnabled() const {
    return order().loyalty.loyaltyEnabled;
}

bool WidgetOrderState::bonusEarnEnabled() const {
    return order().loyalty.bonusEarnEnabled;
}

QString WidgetOrderState::promotionsLabel() const {
    return Texts::instance()->upper(QStringLiteral("orderPromotions"));
}

QString WidgetOrderState::promotionsText() const {
    return QString::number(order().loyalty.promotionsApplied);
}

QString WidgetOrderState::bonusesLabel() const {
    return Texts::instance()->upper(order().client ? QStringLiteral("orderFutureBonuses")
                                                   : QStringLiteral("orderFutureBonusesAnonym"));
}

double WidgetOrderState::pointsEarned() const {
    return static_cast<double>(order().loyalty.orderPointsEarned);
}

// pointsEarned() hands out the bare number, so the plus is a text of its own: 12 gets one, 0 gets
// none.
QString WidgetOrderState::pointsEarnedPrefix() const {
    return order().loyalty.orderPointsEarned >= 1 ? QStringLiteral("+ ") : QString();
}

QString WidgetOrderState::summaryNameLabel() const {
    return Texts::instance()->upper(QStringLiteral("orderSummaryName"));
}

QString WidgetOrderState::summaryDiscountLabel() const {
    return Texts::instance()->upper(QStringLiteral("orderSummaryDiscount"));
}

QString WidgetOrderState::summaryPointsLabel() const {
    return Texts::instance()->upper(QStringLiteral("orderSummaryPoints"));
}

QString WidgetOrderState::summaryTotalLabel() const {
    return Texts::instance()->upper(QStringLiteral("orderSummaryTotal"));
}

QString WidgetOrderState::costText() const {
    return formatted(order().getTotalPrice());
}

double WidgetOrderState::discountValue() const {
    return order().discountAmount.toDouble();
}

// A double doesn't carry its number of decimals, so the places travel beside discountValue().
int WidgetOrderState::discountPrecision() const {
    return ToolsMapperDecimal().decimalPlaces(order().discountAmount);
}

// The discount is held as a positive amount, so a dash stands in for the minus; a zero discount
// has none.
QString WidgetOrderState::discountPrefix() const {
    return order().discountAmount > Decimal(0) ? QStringLiteral("\u2014") : QString();
}

QString WidgetOrderState::pointsSpentText() const {
    return ToolsMapper().roundPrice_optionalDot(order().loyalty.orderPointsSpent);
}

// Value and precision both start from amountToPay(), so they describe the same rounded amount and
// have to change together.
double WidgetOrderState::totalValue() const {
    return amountToPay(order(), rule()).toDouble();
}

int WidgetOrderState::totalPrecision() const {
    return ToolsMapperDecimal().decimalPlaces(amountToPay(order(), rule()));
}

QColor WidgetOrderState::titleBackground() const {
    return role(QStringLiteral("general"));
}

QColor WidgetOrderState::titleColor() const {
    return role(QStringLiteral("basic_3"));
}

QColor WidgetOrderState::iconColor() const {
    return role(QStringLiteral("basic_1"));
}

// The updating badge sits on the title bar: the title's own colours, inverted.
QColor WidgetOrderState::badgeColor() const {
    return role(QStringLiteral("basic_3"));
}

QColor WidgetOrderState::badgeTextColor() const {
    return role(QStringLiteral("general"));
}

QColor WidgetOrderState::nameColor() const {
    return onPanel(role("basic_3", "basic_1", "basic_3"));
}

QColor WidgetOrderState::priceColor() const {
    return onPanel(role("basic_3", "basic_1", "basic_3"));
}

QColor WidgetOrderState::modifierPriceColor() const {
    return onPanel(role("dark_1", "tertiary", "tertiary"));
}

QColor WidgetOrderState::modifierPriceZeroColor() const {
    return onPanel(role(QStringLiteral("dark_1")));
}

QColor WidgetOrderState::headingColor() const {
    return onPanel(role("dark_1", "dark_1", "basic_3"));
}

QColor WidgetOrderState::headingDividerColor() const {
    return role("basic_2", "secondary", "basic_3");
}

double WidgetOrderState::headingDividerThickness() const {
    return Design::instance()->isClassic() ? 1.5 : 1.0;
}

QColor WidgetOrderState::promotionsBoxColor() const {
    return order().loyalty.promotionsApplied > 0 ? role("general", "general", "plain_1")
                                                 : role("basic_2", "superdark", "dark_1");
}

// Checked against the box and not the panel, because the text sits on promotionsBoxColor(). Both
// switch at the same point, above 0 promotions.
QColor WidgetOrderState::promotionsTextColor() const {
    return readable(order().loyalty.promotionsApplied > 0 ? role("basic_3", "basic_3", "basic_1")
                                                          : role("basic_1", "basic_1", "basic_3"),
                    promotionsBoxColor());
}

QColor WidgetOrderState::bonusesBoxColor() const {
    return order().loyalty.orderPointsEarned > 0 ? role("secondary", "general", "secondary")
                                                 : role("basic_2", "superdark", "dark_1");
}

QColor WidgetOrderState::bonusesTextColor() const {
    // The test has to match bonusesBoxColor(), which also switches above 0, or the text would take
    // the colour meant for the other box.
    if (order().loyalty.orderPointsEarned <= 0)
        return readable(role(QStringLiteral("plain_1")), bonusesBoxColor());
    return readable(Design::instance()->configColor(QStringLiteral("button_secondary_text_color"),
                                                    role("basic_3", "dark_1", "secondary")),
                    bonusesBoxColor());
}

QColor WidgetOrderState::summaryLabelColor() const {
    return onPanel(role("plain_2", "basic_3", "basic_1"));
}

QColor WidgetOrderState::costColor() const {
    return onPanel(role("basic_3", "basic_1", "basic_1"));
}

// Only the modern design tells dark from light here: with a discount of 50 it takes basic_1 when
// dark and secondary when light, with none basic_1 or dark_1.
QColor WidgetOrderState::discountColor() const {
    return onPanel(order().discountAmount > Decimal(0)
                       ? role("green", "secondary", "basic_1", "secondary")
                       : role("basic_2", "basic_3", "basic_1", "dark_1"));
}

// With a discount the currency keeps the label colour and only the number stands out; without one
// both share a colour.
QColor WidgetOrderState::discountCurrencyColor() const {
    return order().discountAmount > Decimal(0) ? summaryLabelColor() : discountColor();
}

QColor WidgetOrderState::pointsSpentColor() const {
    // Spent points use the same two sets of roles as the discount, so a change to one usually
    // belongs in the other.
    return onPanel(order().loyalty.orderPointsSpent > 0
                       ? role("green", "secondary", "basic_1", "secondary")
                       : role("basic_2", "basic_3", "basic_1", "dark_1"));
}

QColor WidgetOrderState::totalColor() const {
    return onPanel(role("plain_2", "secondary", "basic_1", "secondary"));
}

QColor WidgetOrderState::summaryDividerColor() const {
    return role("basic_2", "secondary", "basic_1", "basic_3");
}
