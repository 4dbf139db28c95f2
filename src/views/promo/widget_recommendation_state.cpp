/*
 * Works out the look of a recommendation card: its picture, background, text colours and fonts.
 * Name, box and unit feed refit(), which stores the size the name needs and reports it to the size
 * group, if there is one; nameFont() then takes the smallest size that applies. Text colours pass
 * through onCard() and so depend on the background, which can change when the picture's colour
 * arrives over the event bus. The signals are chained for this: backgroundChanged raises
 * styleChanged, and that raises fitChanged.
 */
#include "views/promo/widget_recommendation_state.h"

#include <QQmlEngine>

#include "app/libs/orvane_core/tools/tools_rich_text.h"
#include "app/services/service_dish_images.h"
#include "support/app/service_registry.h"
#include "support/tools/tools_event_bus.h"
#include "views/design.h"
#include "views/promo/widget_promo_name.h"
#include "views/scale.h"

// The closing flag lets priceColor() prefer the design's configured price colour; it is true only
// when no dish background is set. The dark theme matters to the modern preset alone.
WidgetRecommendationState::RowRoles WidgetRecommendationState::rowRoles(Preset preset, bool dark,
                                                                        bool backgroundDish) {
    switch (preset) {
        case Preset::basic:
            if (backgroundDish)
                return {QStringLiteral("dark_1"), QStringLiteral("basic_3"),
                        QStringLiteral("basic_3"), false};
            return {QStringLiteral("dark_1"), QStringLiteral("general"), QStringLiteral("dark_1"),
                    true};
        case Preset::classic:
            if (backgroundDish)
                return {QStringLiteral("dark_1"), QStringLiteral("general"),
                        QStringLiteral("dark_1"), false};
            return {QStringLiteral("dark_1"), QStringLiteral("general"), QStringLiteral("dark_1"),
                    true};
        case Preset::modern:
            return {QStringLiteral("basic_2"),
                    dark ? QStringLiteral("basic_3") : QStringLiteral("secondary"),
                    QStringLiteral("basic_2"), !backgroundDish};
    }
    return {};
}

QString WidgetRecommendationState::nameRole(Preset preset, bool dark) {
    switch (preset) {
        case Preset::basic:
            return QStringLiteral("basic_3");
        case Preset::classic:
            return QStringLiteral("basic_2");
        case Preset::modern:
            return dark ? QStringLiteral("basic_3") : QStringLiteral("basic_1");
    }
    return QStringLiteral("basic_3");
}

WidgetRecommendationState::WidgetRecommendationState(QObject* parent) : QObject(parent) {
    // The row colours are read on the card's background.
    connect(this, &WidgetRecommendationState::backgroundChanged, this,
            &WidgetRecommendationState::styleChanged);
    auto bus = sl<ToolsEventBus>();
    // Held weakly, so the destructor can tell whether the bus still exists.
    m_bus = bus;
    m_subscription =
        bus->subscribe<EventDishImageLoaded>([this](const EventDishImageLoaded& event) {
            // A colour for our own picture has just arrived: draw the card again.
            if (!m_imageUrl.isEmpty() && event.address == m_imageUrl) Q_EMIT backgroundChanged();
        });
    connect(Design::instance(), &Design::designChanged, this, [this] {
        // The fit comes first, so that whoever reads the font on the signals below gets the new
        // size. The design also decides on capitals, which changes the name's text and width.
        refit();
        Q_EMIT styleChanged();
        Q_EMIT backgroundChanged();
        Q_EMIT nameChanged();
    });
    connect(Scale::instance(), &Scale::scaleChanged, this,
            &WidgetRecommendationState::styleChanged);
    // Together with the link from backgroundChanged above, one new picture colour sets off all
    // three signals.
    connect(this, &WidgetRecommendationState::styleChanged, this,
            &WidgetRecommendationState::fitChanged);
}

void WidgetRecommendationState::setNameBox(const QSizeF& box) {
    if (box == m_nameBox) return;
    m_nameBox = box;
    Q_EMIT nameBoxChanged();
    refit();
}

void WidgetRecommendationState::setSizeGroup(NameSizeGroup* group) {
    if (group == m_sizeGroup) return;
    // The old group must forget this card and stop signalling it, or it would go on counting a
    // name it no longer holds.
    if (m_sizeGroup) {
        m_sizeGroup->leave(this);
        disconnect(m_sizeGroup, nullptr, this, nullptr);
    }
    m_sizeGroup = group;
    if (m_sizeGroup) {
        connect(m_sizeGroup, &NameSizeGroup::sizeChanged, this,
                &WidgetRecommendationState::fitChanged);
        // Zero means the name has not been measured, and such a card reports nothing to the group.
        if (m_fittedNameSize > 0) m_sizeGroup->report(this, m_fittedNameSize);
    }
    Q_EMIT sizeGroupChanged();
    Q_EMIT styleChanged();
}

double WidgetRecommendationState::fitNameSize(const QString& name, const QFont& font, double start,
                                              const QSizeF& box) {
    RichTextSpan span;
    span.text = name;
    // Goes down in whole pixels and returns the first size that fits on two lines, which is the
    // largest: a start of 13.6 tries 13, then 12. minNameSize is returned without a test, also
    // when the start is not above it.
    for (double size = std::floor(start); size > minNameSize; size -= 1) {
        QFont f = font;
        f.setPixelSize(int(size));
        const auto layout = WidgetPromoName::layoutSpans({span}, f, lineHeight, Qt::AlignLeft,
                                                         box.width(), 2, false);
        if (WidgetPromoName::fits(layout, box.width(), box.height())) return size;
    }
    return minNameSize;
}

// Needs a box with both sides above zero; otherwise the fit is 0, meaning unknown. An unchanged
// result ends here, so the group and the listeners hear only of real changes.
void WidgetRecommendationState::refit() {
    double fitted = 0;
    if (m_nameBox.width() > 0 && m_nameBox.height() > 0) {
        const double start = std::min(12 * m_unit, maxNameSize);
        fitted = fitNameSize(displayName(), nameFontAt(start), start, m_nameBox);
    }
    if (fitted == m_fittedNameSize) return;
    m_fittedNameSize = fitted;
    if (m_sizeGroup) {
        // A card that lost its box withdraws its size instead of reporting 0.
        if (fitted > 0)
            m_sizeGroup->report(this, fitted);
        else
            m_sizeGroup->leave(this);
    }
    Q_EMIT fitChanged();
}

// The bus handler captures this object, so it has to be unsubscribed before the object goes. A bus
// already destroyed gives a null lock and needs nothing.
WidgetRecommendationState::~WidgetRecommendationState() {
    if (m_sizeGroup) m_sizeGroup->leave(this);
    if (auto bus = m_bus.lock()) bus->unsubscribe(m_subscription);
}

void WidgetRecommendationState::setImageUrl(const QString& imageUrl) {
    if (imageUrl == m_imageUrl) return;
    m_imageUrl = imageUrl;
    Q_EMIT imageUrlChanged();
    // The background is looked up by picture address, so a new address can mean a new colour at
    // once.
    Q_EMIT backgroundChanged();
}

void WidgetRecommendationState::setName(const QString& name) {
    if (name == m_name) return;
    m_name = name;
    Q_EMIT nameChanged();
    refit();
}

void WidgetRecommendationState::setUnit(double unit) {
    if (unit == m_unit) return;
    m_unit = unit;
    Q_EMIT unitChanged();
    // refit() stays silent when the fitted size is the same, yet the row font also follows the
    // unit, hence the unconditional styleChanged after it.
    refit();
    Q_EMIT styleChanged();
}

QString WidgetRecommendationState::source() const {
    if (m_imageUrl.isEmpty()) return {};
    return ServiceDishImages::imageSource(m_imageUrl).toString();
}

// Uses the plain role until a colour is known for the picture; the bus event then makes the card
// read this again.
QColor WidgetRecommendationState::background() const {
    if (auto color = sl<ServiceDishImages>()->getColor(m_imageUrl)) return *color;
    return Design::instance()->roleColor(QStringLiteral("plain_1"));
}

double WidgetRecommendationState::cornerRadius() const {
    return DesignSwitch::design().designConfig().number("rounded_card").value_or(15);
}

bool WidgetRecommendationState::coverPicture() const {
    return DesignSwitch::design().designConfig().getProductImageShape() ==
           ProductImageShape::rectangle;
}

// refit() measures this same text, so capitals are counted at their real width.
QString WidgetRecommendationState::displayName() const {
    const QString name = ToolsRichText::prepareDishName(m_name);
    return Design::instance()->isDefaultUpperCase() ? name.toUpper() : name;
}

// With a base of 12, an own fit of 11 and a group size of 9 the name is drawn at 9. Sizes of 0 are
// unknown and skipped.
QFont WidgetRecommendationState::nameFont() const {
    double size = std::min(12 * m_unit, maxNameSize);
    if (m_fittedNameSize > 0) size = std::min(size, m_fittedNameSize);
    // The whole carousel ends at the smallest size any of its names needs.
    if (m_sizeGroup && m_sizeGroup->size() > 0) size = std::min(size, m_sizeGroup->size());
    return nameFontAt(size);
}

// Shared by the measuring in refit() and the drawing in nameFont(): weight, width and line height
// must be the same in both, or a name that measured as fitting could overflow.
QFont WidgetRecommendationState::nameFontAt(double size) const {
    TextStyle style = Design::instance()->roleStyle(QStringLiteral("small"));
    style = style.withFontSize(size);
    style.height = lineHeight;
    style.fontVariations = {{QStringLiteral("wght"), 600}, {QStringLiteral("wdth"), 80}};
    return Design::toFont(style);
}

// Adjusts the text colour to the card's current background, so its result is out of date as soon
// as the background changes.
QColor WidgetRecommendationState::onCard(const QColor& text) const {
    return Design::instance()->readableOn(text, background());
}

QColor WidgetRecommendationState::nameColor() const {
    return onCard(Design::instance()->roleColor(
        nameRole(DesignSwitch::presetInForce(), DesignSwitch::isDark())));
}

QFont WidgetRecommendationState::rowFont() const {
    TextStyle style = Design::instance()->roleStyle(QStringLiteral("small"));
    // The size follows the unit and then the display scale: a unit of 1.5 asks for 18 before
    // scaling.
    style = DesignSwitch::scaledTextStyle(style.withFontSize(12 * m_unit));
    style.height = lineHeight;
    if (DesignSwitch::presetInForce() == Preset::basic)
        style.fontVariations = {{QStringLiteral("wght"), 600}, {QStringLiteral("wdth"), 80}};
    return Design::toFont(style);
}

WidgetRecommendationState::RowRoles WidgetRecommendationState::rowRolesInForce() const {
    const auto dish = DesignSwitch::design().designConfig().text("background_dish");
    // A missing, empty or "default" value all count as no dish background.
    const bool set = dish && !dish->isEmpty() && *dish != u"default";
    return rowRoles(DesignSwitch::presetInForce(), DesignSwitch::isDark(), set);
}

QColor WidgetRecommendationState::sizeColor() const {
    return onCard(Design::instance()->roleColor(rowRolesInForce().size));
}

QColor WidgetRecommendationState::priceColor() const {
    const RowRoles roles = rowRolesInForce();
    // The configured colour needs both the flag and a value; failing either, the preset's role is
    // used.
    if (roles.priceFromConfig) {
        if (const auto set =
                DesignSwitch::design().designConfig().color("product_list_price_text_color"))
            return onCard(Design::toColor(*set));
    }
    return onCard(Design::instance()->roleColor(roles.priceFallback));
}

QColor WidgetRecommendationState::currencyColor() const {
    return onCard(Design::instance()->roleColor(rowRolesInForce().currency));
}

QString WidgetRecommendationState::currency() const {
    // The rouble sign, which has no upper case form, so toUpper() leaves it as it is.
    const QString sign(QChar(0x20BD));
    return Design::instance()->isDefaultUpperCase() ? sign.toUpper() : sign;
}
