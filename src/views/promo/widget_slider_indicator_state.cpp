/*
 * Works out a page indicator's look from two inputs: the page count selects the form, and the
 * preset with the colour theme selects a row of colour roles, sizes and text settings. Colours and
 * sizes are not cached. Each getter builds the style in force again and resolves its roles through
 * Design, so emitting styleChanged is enough to make bindings read fresh values after a design or
 * scale change.
 */
#include "views/promo/widget_slider_indicator_state.h"

#include "app/libs/orvane_core/tools/designed_rules.h"
#include "views/design.h"
#include "views/scale.h"

// Below two pages there is nothing to page through, so zero and negative counts give none too.
// Five pages still give dots; six give text.
WidgetSliderIndicatorState::Form WidgetSliderIndicatorState::form(int count) {
    if (count < 2) return Form::none;
    return count <= 5 ? Form::dots : Form::text;
}

// `current` counts from zero: text(0, 7) gives "1 / 7".
QString WidgetSliderIndicatorState::text(int current, int count) {
    return QString::number(current + 1) + QStringLiteral(" / ") + QString::number(count);
}

WidgetSliderIndicatorState::Style WidgetSliderIndicatorState::style(DesignSwitch::Preset preset,
                                                                    bool dark) {
    // Fields that a case leaves alone keep the defaults of Style: classic and modern have a
    // dotsRadius of 0, and only modern overrides line height and weight.
    Style s;
    switch (preset) {
        case DesignSwitch::Preset::basic:
            s.background = dark ? QStringLiteral("basic_1") : QStringLiteral("basic_3");
            s.dotsRadius = 12;
            s.textStyle = dark ? QStringLiteral("small_2") : QStringLiteral("small");
            s.textColor = dark ? QStringLiteral("light") : QStringLiteral("plain_1");
            s.current = Dot{10, QStringLiteral("secondary"), 255, {}, 0};
            s.other =
                Dot{10, {}, 255, dark ? QStringLiteral("light") : QStringLiteral("secondary"), 1.5};
            break;
        case DesignSwitch::Preset::classic:
            s.background = QStringLiteral("basic_3");
            s.textStyle = QStringLiteral("small");
            s.textColor = QStringLiteral("basic_1");
            s.current = Dot{10, QStringLiteral("general"), 255, {}, 0};
            // An alpha of 102 out of 255 draws these dots at 40% opacity.
            s.other = Dot{10, QStringLiteral("basic_2"), 102, {}, 0};
            break;
        case DesignSwitch::Preset::modern:
            s.background = dark ? QStringLiteral("basic_1") : QStringLiteral("plain_1");
            s.textStyle = QStringLiteral("small_2");
            s.textColor = dark ? QStringLiteral("basic_3") : QStringLiteral("basic_1");
            s.lineHeight = 1.0;
            s.weight = 700;
            s.current = Dot{10, QStringLiteral("secondary"), 255, {}, 0};
            s.other =
                Dot{6, {}, 255, dark ? QStringLiteral("basic_3") : QStringLiteral("basic_2"), 2.0};
            break;
    }
    return s;
}

WidgetSliderIndicatorState::WidgetSliderIndicatorState(QObject* parent)
    : QObject(parent), m_textStyle(TextStyleToken::following(&textStyleInForce, this)) {
    // One signal covers every style property, since a new design can change any of them.
    connect(Design::instance(), &Design::designChanged, this,
            &WidgetSliderIndicatorState::styleChanged);
    // The text follows the font scale.
    connect(Scale::instance(), &Scale::scaleChanged, this,
            &WidgetSliderIndicatorState::styleChanged);
}

void WidgetSliderIndicatorState::setCount(int count) {
    if (count == m_count) return;
    m_count = count;
    Q_EMIT countChanged();
    // The text shows both numbers, so both setters announce it.
    Q_EMIT textChanged();
}

void WidgetSliderIndicatorState::setCurrent(int current) {
    if (current == m_current) return;
    m_current = current;
    Q_EMIT currentChanged();
    Q_EMIT textChanged();
}

QString WidgetSliderIndicatorState::formName() const {
    switch (form(m_count)) {
        case Form::dots:
            return QStringLiteral("dots");
        case Form::text:
            return QStringLiteral("text");
        case Form::none:
            break;
    }
    return QStringLiteral("none");
}

WidgetSliderIndicatorState::Style WidgetSliderIndicatorState::styleInForce() {
    return style(DesignSwitch::presetInForce(), DesignSwitch::isDark());
}

QColor WidgetSliderIndicatorState::roleColor(const QString& role) {
    if (role.isEmpty()) return QColor(Qt::transparent);
    return Design::instance()->color(role, role, role);
}

QColor WidgetSliderIndicatorState::fillColor(const Dot& dot) {
    QColor c = roleColor(dot.fill);
    // The alpha is set only for a named fill. Qt::transparent is black with alpha 0, so setting
    // 255 on it would turn a hollow dot solid black.
    if (!dot.fill.isEmpty()) c.setAlpha(dot.fillAlpha);
    return c;
}

QColor WidgetSliderIndicatorState::background() const {
    return roleColor(styleInForce().background);
}

QColor WidgetSliderIndicatorState::textColor() const {
    return roleColor(styleInForce().textColor);
}

TextStyle WidgetSliderIndicatorState::textStyleInForce() {
    const Style s = styleInForce();
    TextStyle style = DesignSwitch::scaledTextStyle(Design::instance()->roleStyle(s.textStyle));
    // The overrides go on after scaling, so a set line height of 1.0 reaches the result as it is.
    if (s.weight) style = DesignedRules::withWeight(style, *s.weight);
    if (s.lineHeight) style.height = *s.lineHeight;
    return style;
}
