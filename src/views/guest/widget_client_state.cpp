/*
 * Supplies the recognised guest's card with name, picture, bonus points, bottom text, height and
 * colours, computed from the current order on each read. Without an order the base's empty one is
 * used, so the getters need no check for it. `showRecommendationsTitle()` steers both the bottom
 * text and the card height, which keeps them in step.
 */
#include "views/guest/widget_client_state.h"

#include "app/libs/orvane_core/translate/app_translates.h"
#include "app/tools/tools_mapper.h"
#include "views/design.h"
#include "views/scale.h"

WidgetClientState::WidgetClientState(QObject* parent) : GuestViewState(parent) {}

bool WidgetClientState::hasClient() const {
    return order().client.has_value();
}

QString WidgetClientState::name() const {
    // One local copy serves both the check and the read, as each `order()` call looks up the
    // context again.
    const Order o = order();
    // The first name only: the guest is greeted, not addressed by the full record.
    return o.client ? UpperCaseExtension::toUpperCaseIfDefault(o.client->name) : QString();
}

QString WidgetClientState::imageUrl() const {
    const Order o = order();
    return o.client ? o.client->imageUrl : QString();
}

QString WidgetClientState::greetingLabel() const {
    return toString(AppTranslates::profileGreeting);
}

bool WidgetClientState::showBonus() const {
    return order().loyalty.bonusEarnEnabled;
}

// The label is fixed and does not vary with the number `points()` returns.
QString WidgetClientState::bonusLabel() const {
    return toString(AppTranslates::pluralBonusZero);
}

QString WidgetClientState::points() const {
    return ToolsMapper().roundPrice_optionalDot(double(order().loyalty.clientPointsTotal));
}

// The title needs recommendations and no promotions; a single promotion is enough to turn it off.
bool WidgetClientState::showRecommendationsTitle() const {
    const Loyalty loyalty = order().loyalty;
    return !loyalty.recommendations.isEmpty() && loyalty.promotions.isEmpty();
}

QString WidgetClientState::bottomText() const {
    // The recommendations title takes precedence over the greeting message, even when that message
    // is filled.
    const QString text = showRecommendationsTitle() ? toString(AppTranslates::recommendationsTitle)
                                                    : order().loyalty.clientGreetingMessage;
    return UpperCaseExtension::toUpperCaseIfDefault(text);
}

double WidgetClientState::cardHeight() const {
    // The height follows whether there is bottom text: 208 before scaling with a message or title,
    // 100 with neither.
    const bool tall =
        !order().loyalty.clientGreetingMessage.isEmpty() || showRecommendationsTitle();
    return Scale::instance()->h(tall ? 208 : 100);
}

QColor WidgetClientState::cardColor() {
    return Design::instance()->roleColor(QStringLiteral("plain_1"));
}

QColor WidgetClientState::bottomTextColor() {
    return Design::instance()->readableOn(
        Design::instance()->color(QStringLiteral("plain_2"), QStringLiteral("plain_1"),
                                  QStringLiteral("plain_1")),
        cardColor());
}

QColor WidgetClientState::labelColor() {
    return Design::instance()->readableOn(
        Design::instance()->color(QStringLiteral("basic_3"), QStringLiteral("basic_1"),
                                  QStringLiteral("basic_3")),
        cardColor());
}

// Follows `labelColor()`, so a change there recolours the name too.
QColor WidgetClientState::nameColor() {
    return labelColor();
}
