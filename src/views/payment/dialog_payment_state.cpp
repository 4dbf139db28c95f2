/*
 * Works out what the payment overlay shows from the current order and the design in force. Texts,
 * gaps and the bonus check call order() each time they are read, so nothing here caches a payment
 * status. Colours and text styles are static functions of the design alone. They build on each
 * other: the card colour decides the title colour, which the message shares, and the bonus style
 * starts from the message style and is in turn used to pick the bonus colour.
 */
#include "views/payment/dialog_payment_state.h"

#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/libs/orvane_core/translate/app_translates.h"
#include "views/design.h"
#include "views/scale.h"
#include "views/texts.h"

namespace {
QColor withAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

// Replaces the whole variation list, so a weight or width the style already carried is lost.
// Without a width no "wdth" entry is written.
TextStyle withWeight(TextStyle style, double weight, std::optional<double> width = std::nullopt) {
    std::vector<std::pair<QString, double>> variations{{QStringLiteral("wght"), weight}};
    if (width) variations.emplace_back(QStringLiteral("wdth"), *width);
    style.fontVariations = variations;
    return style;
}

TextStyle roleStyle(const char* key) {
    return DesignSwitch::scaledTextStyle(Design::instance()->roleStyle(QString::fromLatin1(key)));
}
}  // namespace

// Each token is given a function, not a finished style, which is why the three style functions are
// static. The pointers are set once here, as their CONSTANT properties require.
DialogPaymentState::DialogPaymentState(QObject* parent)
    : GuestViewState(parent),
      m_titleStyle(TextStyleToken::following(&DialogPaymentState::titleTextStyle, this)),
      m_messageStyle(TextStyleToken::following(&DialogPaymentState::messageTextStyle, this)),
      m_bonusStyle(TextStyleToken::following(&DialogPaymentState::bonusTextStyle, this)) {}

bool DialogPaymentState::paid() const {
    return order().isPayed();
}

bool DialogPaymentState::showBonus() const {
    const Order o = order();
    return o.loyalty.orderPointsEarned >= 1 && o.client && o.isPayed();
}

QString DialogPaymentState::title() const {
    return UpperCaseExtension::toUpperCaseIfDefault(toString(
        paid() ? AppTranslates::dialogPaymentSuccessTitle : AppTranslates::dialogPaymentTitle));
}

// An unpaid order gets the waiting text whoever the client is. A paid one is addressed by name
// only if the client has a non-empty name, otherwise it gets the anonymous text.
QString DialogPaymentState::message() const {
    const Order o = order();
    if (!o.isPayed()) return toString(AppTranslates::dialogPaymentMessage);
    if (o.client && !o.client->name.isEmpty()) {
        QString text = toString(AppTranslates::dialogPaymentSuccessMessageClientName);
        // Replaces by position, so only the first "%s" is filled and a name that itself contains
        // "%s" stays as written. A translation without the mark is returned unchanged.
        const qsizetype at = text.indexOf(QStringLiteral("%s"));
        if (at >= 0) text.replace(at, 2, o.client->name);
        return text;
    }
    return toString(AppTranslates::dialogPaymentSuccessMessageAnonym);
}

QString DialogPaymentState::bonusAmount() const {
    return u'+' + QString::number(order().loyalty.orderPointsEarned);
}

QString DialogPaymentState::bonusWord() const {
    return Texts::instance()->pluralBonus(order().loyalty.orderPointsEarned).toLower();
}

double DialogPaymentState::gapAboveMessage() const {
    return Scale::instance()->h(showBonus() ? 36 : 20);
}

double DialogPaymentState::gapBelowMessage() const {
    return Scale::instance()->h(showBonus() ? 52 : 80);
}

QColor DialogPaymentState::veilColor() {
    auto* d = Design::instance();
    const QColor color =
        d->color(QStringLiteral("plain_2"), QStringLiteral("superdark"), QStringLiteral("plain_1"));
    // Alpha runs from 0 to 255: 204 is 80% opaque, 102 is 40%.
    return withAlpha(color, d->isClassic() ? 204 : 102);
}

QColor DialogPaymentState::cardColor() {
    auto* d = Design::instance();
    if (d->isModern())
        return d->roleColor(d->isDark() ? QStringLiteral("basic_1") : QStringLiteral("basic_3"));
    return d->color(QStringLiteral("plain_1"), QStringLiteral("basic_3"),
                    QStringLiteral("basic_3"));
}

QColor DialogPaymentState::titleColor() {
    auto* d = Design::instance();
    // In the modern preset this mirrors cardColor(): dark pairs a basic_3 title with a basic_1
    // card, light the reverse. Changing one side means checking the other.
    const QColor role =
        d->isModern()
            ? d->roleColor(d->isDark() ? QStringLiteral("basic_3") : QStringLiteral("basic_1"))
            : d->color(QStringLiteral("basic_3"), QStringLiteral("basic_2"),
                       QStringLiteral("basic_1"));
    return d->readableOn(role, cardColor());
}

QColor DialogPaymentState::messageColor() {
    return titleColor();
}

QColor DialogPaymentState::bonusColor() {
    return Design::instance()->readableOn(Design::instance()->roleColor(QStringLiteral("general")),
                                          cardColor(), Design::toFont(bonusTextStyle()));
}

QColor DialogPaymentState::iconColor() {
    return Design::instance()->roleColor(QStringLiteral("success"));
}

TextStyle DialogPaymentState::titleTextStyle() {
    TextStyle style = roleStyle("name");
    if (DesignSwitch::isBasic()) style.height = 1.0;
    if (DesignSwitch::isModern()) style = withWeight(style, 800);
    return style;
}

TextStyle DialogPaymentState::messageTextStyle() {
    TextStyle style = roleStyle("medium");
    if (DesignSwitch::isBasic()) style = withWeight(style, 500, 80);
    return style;
}

// The message size is already scaled, so the 24 to 20 ratio is applied to it: a message at 30
// gives a bonus at 36.
TextStyle DialogPaymentState::bonusTextStyle() {
    TextStyle style = messageTextStyle();
    // 24 where the message is 20, with the message's own size as the base.
    style.fontSize = style.fontSize.value_or(20) / 20 * 24;
    style.height = 1.1;
    return style;
}
