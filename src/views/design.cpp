/*
 * Serves colours, fonts and flags of the design preset in force to QML and view-models from one
 * process-wide object. A lookup picks the name meant for the current preset, then reads it from
 * two tables, colours and text styles, filled from the preset's JSON on demand. A design event
 * only emits designChanged; the tables are rebuilt on the next read, when the design service or
 * its generation differs. The file also holds the contrast arithmetic that swaps unreadable text
 * colours for readable ones.
 */
#include "views/design.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "app/libs/orvane_core/models/orvane_events.h"
#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/libs/orvane_core/translate/app_translates.h"
#include "support/app/service_registry.h"
#include "support/tools/tools_event_bus.h"
#include "views/scale.h"

// Critical messages reach the log at error level, and UI tests fail on them.
Q_LOGGING_CATEGORY(lcDesignTokens, "gs.design")

Design::Design() : m_colors(new DesignColors(this)), m_styles(new DesignStyles(this)) {
    // Connected before outside code can reach the object, so on a design change the style tokens
    // are dropped ahead of later designChanged listeners. Styles also follow the scale because
    // their sizes are stored scaled; colours have no size and do not.
    connect(this, &Design::designChanged, m_colors, &DesignColors::changed);
    connect(this, &Design::designChanged, m_styles, &DesignStyles::invalidate);
    connect(Scale::instance(), &Scale::scaleChanged, m_styles, &DesignStyles::invalidate);
}

Design* Design::instance() {
    static Design* design = [] {
        auto* d = new Design();
        if (QCoreApplication::instance()) d->setParent(QCoreApplication::instance());
        return d;
    }();
    // Runs on every call, not just the first, so the object moves to a new bus the next time
    // anyone asks for it.
    design->attach();
    return design;
}

Design* Design::create(QQmlEngine*, QJSEngine*) {
    Design* d = instance();
    // C++ code shares this object, so the QML engine must not delete it when the engine goes away.
    QQmlEngine::setObjectOwnership(d, QQmlEngine::CppOwnership);
    return d;
}

void Design::attach() {
    // One Design per process, while registries come and go (a restart wires a new one): it
    // follows the bus of the registry in force, if there is one yet.
    auto& r = ServiceRegistry::instance();
    if (!r.isRegistered<ToolsEventBus>()) return;
    auto bus = r.get<ToolsEventBus>();
    // Already on this bus: subscribing again would emit designChanged twice per event. An expired
    // reference locks to null and goes on to subscribe.
    if (m_bus.lock() == bus) return;
    m_bus = bus;
    m_subscription =
        bus->subscribe<EventDesignUpdate>([this](const EventDesignUpdate&) { notifyChanged(); });
}

void Design::notifyChanged() {
    Q_EMIT designChanged();
}

QString Design::preset() const {
    // No default label, so the compiler can warn when a new preset has no case here; basic leaves
    // the switch and takes the final return.
    switch (DesignSwitch::presetInForce()) {
        case DesignSwitch::Preset::classic:
            return QStringLiteral("classic");
        case DesignSwitch::Preset::modern:
            return QStringLiteral("modern");
        case DesignSwitch::Preset::basic:
            break;
    }
    return QStringLiteral("basic");
}

bool Design::isBasic() const {
    return DesignSwitch::isBasic();
}
bool Design::isClassic() const {
    return DesignSwitch::presetInForce() == DesignSwitch::Preset::classic;
}
bool Design::isModern() const {
    return DesignSwitch::isModern();
}
QString Design::colorTheme() const {
    return isDark() ? QStringLiteral("dark") : QStringLiteral("light");
}
bool Design::isDark() const {
    return DesignSwitch::isDark();
}
bool Design::isLight() const {
    return DesignSwitch::isLight();
}
double Design::dividerSize() const {
    return DesignSwitch::dividerSize();
}
bool Design::isDefaultUpperCase() const {
    return DesignSwitch::design().designConfig().isDefaultUpperCase();
}

// Must run before any read of the two tables. The members are mutable because const getters fill
// them lazily.
void Design::refreshCache() const {
    const auto& service = DesignSwitch::design();
    // Both parts are needed: a new service may repeat an old generation number. A design change
    // that leaves the generation alone would keep the old tables in use.
    if (service.generation() == m_cachedGeneration && &service == m_cachedService) return;
    m_cachedGeneration = service.generation();
    m_cachedService = &service;
    m_colorCache.clear();
    m_styleCache.clear();
    const ordered_json json =
        DesignSwitch::configSwitch([](const DesignConfigBasic& b) { return b.toJson(); },
                                   [](const DesignConfigClassic& c) { return c.toJson(); },
                                   [](const DesignConfigModern& m) { return m.toJson(); });
    // The JSON type decides the table: a string is a colour, an object is a text style.
    // "languages" is an object too but no style, and other types are skipped.
    for (const auto& [key, value] : json.items()) {
        const QString name = QString::fromStdString(key);
        if (value.is_string()) {
            m_colorCache.insert(
                name,
                toColor(DesignValues::asColor(QString::fromStdString(value.get<std::string>()))));
        } else if (value.is_object() && key != "languages") {
            m_styleCache.insert(name, TextStyleConverter::fromJson(value, key.c_str()));
        }
    }
}

// Returns a reference to one of its arguments, so the result must not outlive them.
const QString& Design::role(const QString& basic, const QString& classic,
                            const QString& modern) const {
    switch (DesignSwitch::presetInForce()) {
        case DesignSwitch::Preset::classic:
            return classic;
        case DesignSwitch::Preset::modern:
            return modern;
        case DesignSwitch::Preset::basic:
            break;
    }
    return basic;
}

void Design::reportUnknown(const char* kind, const QString& key) const {
    // Once per preset and name: a binding re-reads it on every design change.
    static QSet<QString> reported;
    // The id joins preset, kind and name, as in "modern/color/plain_1", so the same name missing
    // from another preset is still logged.
    const QString id = preset() + u'/' + QLatin1String(kind) + u'/' + key;
    if (reported.contains(id)) return;
    reported.insert(id);
    qCCritical(lcDesignTokens).noquote()
        << QStringLiteral("Неизвестная роль дизайна: %1 [%2] в пресете [%3]")
               .arg(QLatin1String(kind), key, preset());
}

QColor Design::roleColor(const QString& key) const {
    refreshCache();
    const auto it = m_colorCache.constFind(key);
    if (it == m_colorCache.constEnd()) {
        reportUnknown("color", key);
        return QColor(Qt::transparent);
    }
    return *it;
}

TextStyle Design::roleStyle(const QString& key) const {
    refreshCache();
    const auto it = m_styleCache.constFind(key);
    if (it == m_styleCache.constEnd()) {
        reportUnknown("style", key);
        return TextStyle{};
    }
    return *it;
}

bool Design::isLargeText(const QFont& font) {
    // pixelSize() is -1 for a font set in points; at 96 dpi a point is 4/3 px, so 18 pt gives 24
    // px. Bold 14 pt gives 18.67, just over the 18.66 limit.
    const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4.0 / 3.0;
    return px >= 24 || (font.weight() >= QFont::Bold && px >= 18.66);
}

QStringList Design::colorRoles() const {
    refreshCache();
    // QHash has no stable order, hence the sort.
    QStringList keys = m_colorCache.keys();
    keys.sort();
    return keys;
}

// Turns each sRGB channel linear, weighs the three into a luminance and divides lighter by darker,
// so argument order does not matter. White on black gives 1.05 / 0.05 = 21, equal colours give 1.
// Alpha is ignored.
double Design::contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Design::readableOn(const QColor& text, const QColor& background, bool large) const {
    const double needed = large ? 3.0 : 4.5;
    // Without two real colours there is no contrast to measure, so the text colour is returned as
    // it came.
    if (!text.isValid() || !background.isValid() || background.alpha() == 0 ||
        contrast(text, background) >= needed)
        return text;
    const QStringList keys = colorRoles();  // sorted: the same pick when two are as near
    QColor best;
    double bestDistance = 0;
    for (const QString& key : std::as_const(keys)) {
        // Direct access is enough here, since colorRoles() has just refreshed the table.
        const QColor candidate = m_colorCache.value(key);
        // A translucent role would blend with the background, and its computed contrast would not
        // hold on screen.
        if (candidate.alpha() < 255 || contrast(candidate, background) < needed) continue;
        const double dr = candidate.redF() - text.redF(), dg = candidate.greenF() - text.greenF(),
                     db = candidate.blueF() - text.blueF();
        const double distance = dr * dr + dg * dg + db * db;
        // An invalid best means none found yet. The strict comparison keeps the first of two
        // equally near roles.
        if (!best.isValid() || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    // The fallback below still meets 4.5: the contrasts of black and white against one background
    // multiply to 21, so the larger is at least 4.58.
    if (best.isValid()) return best;
    // No role of the preset reads there: black or white always does better.
    return contrast(Qt::black, background) >= contrast(Qt::white, background) ? QColor(Qt::black)
                                                                              : QColor(Qt::white);
}

QColor Design::color(const QString& basic, const QString& classic, const QString& modern) const {
    return roleColor(role(basic, classic, modern));
}

QFont Design::toFont(const TextStyle& style) {
    QFont font(style.fontFamily);
    font.setFamilies(QStringList{style.fontFamily} + style.fontFamilyFallback);
    // QFont rejects sizes of zero or less, so a tiny scaled size ends at 1 px. A style without a
    // size gets 14.
    font.setPixelSize(qMax(1, qRound(style.fontSize.value_or(14.0))));
    if (style.letterSpacing) font.setLetterSpacing(QFont::AbsoluteSpacing, *style.letterSpacing);
    // The variable-font axes map to QFont's weight and stretch, held to the ranges it accepts, 1
    // to 1000 and 1 to 4000. A missing axis leaves the default.
    if (auto w = style.variation(QStringLiteral("wght")))
        font.setWeight(static_cast<QFont::Weight>(qBound(1, qRound(*w), 1000)));
    if (auto w = style.variation(QStringLiteral("wdth")))
        font.setStretch(qBound(1, qRound(*w), 4000));
    return font;
}

QFont Design::font(const QString& basic, const QString& classic, const QString& modern) const {
    // roleStyle() is unscaled, so the display scale is applied here, once. lineHeight() skips it
    // because a multiple of the size does not change with scale.
    return toFont(DesignSwitch::scaledTextStyle(roleStyle(role(basic, classic, modern))));
}

double Design::lineHeight(const QString& basic, const QString& classic,
                          const QString& modern) const {
    return roleStyle(role(basic, classic, modern)).height.value_or(1.0);
}

QString Design::keyOfField(const QString& field) {
// Turns each entry of a preset's field lists into a name and key pair. The three tables are built
// once, on the first call, and hold styles and colours together.
#define GS_FIELD_KEY(field, key, ...) {QStringLiteral(#field), QStringLiteral(key)},
    static const QHash<QString, QString> basic{GS_BASIC_STYLES(GS_FIELD_KEY)
                                                   GS_BASIC_COLORS(GS_FIELD_KEY)};
    static const QHash<QString, QString> classic{GS_CLASSIC_STYLES(GS_FIELD_KEY)
                                                     GS_CLASSIC_COLORS(GS_FIELD_KEY)};
    static const QHash<QString, QString> modern{GS_MODERN_STYLES(GS_FIELD_KEY)
                                                    GS_MODERN_COLORS(GS_FIELD_KEY)};
#undef GS_FIELD_KEY
    switch (DesignSwitch::presetInForce()) {
        case DesignSwitch::Preset::classic:
            return classic.value(field);
        case DesignSwitch::Preset::modern:
            return modern.value(field);
        case DesignSwitch::Preset::basic:
            break;
    }
    return basic.value(field);
}

QColor Design::fieldColor(const QString& basic, const QString& classic,
                          const QString& modern) const {
    const QString key = keyOfField(role(basic, classic, modern));
    // The key already belongs to the preset in force, so it fills all three places and whichever
    // one role() picks is right.
    return color(key, key, key);
}

QFont Design::fieldFont(const QString& basic, const QString& classic, const QString& modern) const {
    const QString key = keyOfField(role(basic, classic, modern));
    return font(key, key, key);
}

QColor Design::configColor(const QString& key, const QColor& fallback) const {
    // Asks the design config directly, past the role table, so a missing key gives the caller's
    // fallback and logs nothing.
    const auto c = DesignSwitch::design().designConfig().color(key.toStdString());
    return c ? toColor(*c) : fallback;
}
