/*
 * Maps the preset and the dark or light theme in force to the colours, label style and stub
 * picture of a promotion card. labelRoles() and stubAsset() choose by their arguments alone; the
 * getters pass them the preset in force and turn the answer into a colour or an address. The
 * colours are not stored, so a design or scale change only has to emit changed() for bindings to
 * read them again.
 */
#include "views/promo/widget_promo_state.h"

#include <QUrl>

#include "support/utils/packaged_assets.h"
#include "views/design.h"
#include "views/scale.h"

// An empty text role hands the choice to labelTextColor(). For the first classic label that means
// a "general" background and the configured text colour, or "basic_2" when none is set.
WidgetPromoState::LabelRoles WidgetPromoState::labelRoles(Preset preset, bool first) {
    switch (preset) {
        case Preset::basic:
            return {first ? QStringLiteral("general") : QStringLiteral("basic_3"),
                    QStringLiteral("basic_1"),
                    {}};
        case Preset::classic:
            return {first ? QStringLiteral("general") : QStringLiteral("basic_3"),
                    {},
                    QStringLiteral("basic_2")};
        case Preset::modern:
            // Text and background share one role here, so the configured text colour is not
            // consulted; the other modern labels do consult it.
            if (first) return {QStringLiteral("general"), QStringLiteral("general"), {}};
            return {QStringLiteral("secondary"), {}, QStringLiteral("secondary")};
    }
    return {};
}

QString WidgetPromoState::stubAsset(Preset preset, const std::optional<QString>& placeholder) {
    // A placeholder from the design wins over the preset, and only the part after its last slash
    // counts: "a/b/pic.png" gives "assets/images/pic.png".
    if (placeholder && !placeholder->isEmpty())
        return QStringLiteral("assets/images/") + placeholder->section(u'/', -1);
    switch (preset) {
        case Preset::classic:
            return QStringLiteral("assets/classic/image_promo.png");
        case Preset::modern:
            return QStringLiteral("assets/modern/image_promo.png");
        case Preset::basic:
            break;
    }
    return QStringLiteral("assets/basic/image_promo.png");
}

// The token receives the function rather than a finished style, because the style depends on the
// preset in force.
WidgetPromoState::WidgetPromoState(QObject* parent)
    : QObject(parent), m_labelTextStyle(TextStyleToken::following(&labelTextStyleInForce, this)) {
    // One signal serves every property except the constant token, so both sources are forwarded to
    // it.
    connect(Design::instance(), &Design::designChanged, this, &WidgetPromoState::changed);
    connect(Scale::instance(), &Scale::scaleChanged, this, &WidgetPromoState::changed);
}

int WidgetPromoState::maxLines() const {
    return DesignSwitch::presetInForce() == Preset::modern ? 2 : 3;
}

QColor WidgetPromoState::firstLabelColor() const {
    return Design::instance()->roleColor(
        labelRoles(DesignSwitch::presetInForce(), true).background);
}

QColor WidgetPromoState::otherLabelColor() const {
    return Design::instance()->roleColor(
        labelRoles(DesignSwitch::presetInForce(), false).background);
}

// Order matters: a fixed role first, then the design's own colour, then the fallback role. Under
// the basic preset the fixed "basic_1" therefore hides a configured colour.
QColor WidgetPromoState::labelTextColor(bool first) {
    const LabelRoles roles = labelRoles(DesignSwitch::presetInForce(), first);
    if (!roles.text.isEmpty()) return Design::instance()->roleColor(roles.text);
    if (const auto set = DesignSwitch::design().designConfig().color("banner_label_text_color"))
        return Design::toColor(*set);
    return Design::instance()->roleColor(roles.fallbackText);
}

QColor WidgetPromoState::firstLabelTextColor() const {
    return labelTextColor(true);
}

QColor WidgetPromoState::otherLabelTextColor() const {
    return labelTextColor(false);
}

TextStyle WidgetPromoState::labelTextStyleInForce() {
    const bool modern = DesignSwitch::presetInForce() == Preset::modern;
    return DesignSwitch::scaledTextStyle(Design::instance()->roleStyle(
        modern ? QStringLiteral("small_2") : QStringLiteral("small")));
}

// Other presets keep the label's letter case even when the design asks for capitals.
bool WidgetPromoState::upperCaseLabels() const {
    return DesignSwitch::presetInForce() == Preset::modern &&
           Design::instance()->isDefaultUpperCase();
}

QColor WidgetPromoState::background() const {
    return DesignSwitch::presetInForce() == Preset::classic
               ? Design::instance()->roleColor(QStringLiteral("plain_1"))
               : QColor(Qt::transparent);
}

QColor WidgetPromoState::frameColor() const {
    return Design::instance()->roleColor(QStringLiteral("secondary"));
}

// The light theme uses "basic_1" here and in toneGradientColor(), so both ends match; the dark
// theme runs from "plain_1" to "basic_3".
QColor WidgetPromoState::toneBaseColor() const {
    return Design::instance()->roleColor(DesignSwitch::isDark() ? QStringLiteral("plain_1")
                                                                : QStringLiteral("basic_1"));
}

QColor WidgetPromoState::toneGradientColor() const {
    return Design::instance()->roleColor(DesignSwitch::isDark() ? QStringLiteral("basic_3")
                                                                : QStringLiteral("basic_1"));
}

QColor WidgetPromoState::ornamentColor() const {
    return Design::instance()->roleColor(QStringLiteral("basic_2"));
}

QString WidgetPromoState::stubSource() const {
    const auto placeholder =
        DesignSwitch::design().designConfig().text("promotion_banner_placeholder");
    const QString file =
        PackagedAssets::filePath(stubAsset(DesignSwitch::presetInForce(), placeholder));
    // QML needs a URL, while ":/" is Qt's file path for resources: ":/a.png" becomes "qrc:/a.png".
    // A path on disk becomes a file URL instead.
    if (file.startsWith(QStringLiteral(":/"))) return QStringLiteral("qrc") + file;
    return QUrl::fromLocalFile(file).toString();
}
