/*
 * Builds the design configuration the views draw with by merging the technician's choices, the
 * branding layers and the built-in defaults, and keeps the result together with its three
 * completed preset records. A rebuild runs from onBuildConfigUpdate through createDesignConfig and
 * applyColorTheme to install, which raises the generation. The two choice setters store their
 * value, rebuild and then post EventDesignUpdate; onBuildConfigUpdate itself posts no event. The
 * DesignSwitch functions read the installed state through the service registry, so the service has
 * to be registered before a view asks for a colour or a size.
 */
#include "app/libs/orvane_core/services/service_orvane_design.h"

#include "app/libs/orvane_core/models/orvane_events.h"
#include "app/libs/orvane_core/services/service_orvane_base_url.h"
#include "app/libs/orvane_core/services/service_orvane_build_config.h"
#include "app/services/service_display_scale.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/rest/credential_mask.h"
#include "support/tools/tools_event_bus.h"
#include "support/tools/tools_storage.h"

namespace {
const char* const presetKeys[] = {"design_config_basic", "design_config_classic",
                                  "design_config_modern"};

// Shallow, first source wins, keys in the order met.
ordered_json mergeMaps(const std::vector<ordered_json>& sources) {
    ordered_json merged = ordered_json::object();
    for (const auto& source : sources) {
        for (const auto& [key, value] : source.items()) {
            // The test is on the key, so a key held with null still blocks later sources. Nested
            // objects are not merged: {a: {x: 1}} followed by {a: {y: 2}, b: 3} gives {a: {x: 1},
            // b: 3}.
            if (!merged.contains(key)) merged[key] = value;
        }
    }
    return merged;
}

ordered_json deepCopy(const ordered_json& j) {
    return ordered_json::parse(j.dump());
}

QString text(const ordered_json& j) {
    return jsonText(j);
}
}  // namespace

const DesignConfig& defaultDesignConfig() {
    // Built once, on first use, and shared by reference afterwards; createDesignConfig takes it as
    // the weakest layer.
    static const DesignConfig config = [] {
        DesignConfig c = DesignConfig::fromJson({{"preset", "basic"}});
        return c.copyWithPresets(DesignConfigBasicOptional{}, DesignConfigClassicOptional{},
                                 DesignConfigModernOptional{});
    }();
    return config;
}

ServiceOrvaneDesign::ServiceOrvaneDesign() {
    // Gives readers complete records before the first build config update, without asking the
    // registry for another service. The generation is 1 after this.
    install(defaultDesignConfig());
}

void ServiceOrvaneDesign::install(DesignConfig config) {
    // The records are completed in locals before a member changes, so an exception in fromOptional
    // leaves the previous design whole. A preset absent from the config keeps its
    // default-constructed record. config is moved from after these reads, not before.
    DesignConfigBasic basic;
    DesignConfigClassic classic;
    DesignConfigModern modern;
    if (config.designConfigBasic)
        basic = DesignConfigBasic::fromOptional(*config.designConfigBasic, DesignConfigBasic());
    if (config.designConfigClassic)
        classic =
            DesignConfigClassic::fromOptional(*config.designConfigClassic, DesignConfigClassic());
    if (config.designConfigModern)
        modern = DesignConfigModern::fromOptional(*config.designConfigModern, DesignConfigModern());
    m_designConfig = std::move(config);
    m_basic = std::move(basic);
    m_classic = std::move(classic);
    m_modern = std::move(modern);
    ++m_generation;
}

void ServiceOrvaneDesign::onBuildConfigUpdate() {
    logI(QStringLiteral("вызван"));
    std::optional<DesignConfig> extra;
    const auto localization = sl<ServiceOrvaneBaseUrl>()->getLocalization();
    // The brand layer is used when the localization has exactly one brand. With none or several
    // there is no single brand to pick, and extra stays empty.
    if (localization.brands.size() == 1) extra = localization.brands.front().config;
    install(createDesignConfig(extra));
    logI(QStringLiteral("результат ") + m_designConfig.toJsonString());
}

void ServiceOrvaneDesign::setDesignConfigType(std::optional<QString> preset) {
    // The choice is held in memory here; nullopt withdraws it and lets the weaker layers decide.
    // The event goes out after the rebuild, so a listener that reads the design meets the new
    // values.
    m_presetChoice = std::move(preset);
    onBuildConfigUpdate();
    sl<ToolsEventBus>()->post(EventDesignUpdate{});
}

void ServiceOrvaneDesign::setDesignConfigColor(std::optional<QString> theme) {
    m_colorThemeChoice = std::move(theme);
    onBuildConfigUpdate();
    sl<ToolsEventBus>()->post(EventDesignUpdate{});
}

DesignConfig ServiceOrvaneDesign::createDesignConfig(const std::optional<DesignConfig>& extra) {
    logI(QStringLiteral("вызван"));
    const ordered_json d = defaultDesignConfig().toJson();
    ordered_json g = ordered_json::object();
    auto buildConfig = sl<ServiceOrvaneBuildConfig>();
    if (buildConfig->hasBuildConfig())
        g = buildConfig->getBuildConfig().generalConfig.designConfig.toJson();
    const ordered_json l = sl<ServiceOrvaneBaseUrl>()->getLocalization().config.toJson();
    const ordered_json e = extra ? extra->toJson() : ordered_json::object();
    // A key is added when a choice was made and left out otherwise, because mergeMaps would take a
    // null entry as present and hide the branding's value.
    ordered_json c = ordered_json::object();
    if (m_colorThemeChoice) c["color_theme"] = m_colorThemeChoice->toStdString();
    if (m_presetChoice) c["preset"] = m_presetChoice->toStdString();

    const bool useDefault = sl<ToolsStorage>()->getBool(keyUseDefaultConfig);
    // Strongest first: the choices, the single brand, the localization, the general config, the
    // defaults. With no choice made, "modern" in l beats "classic" in g. The stored switch drops
    // the three branding layers but keeps the choices. A preset record comes whole from the
    // strongest layer that has its key.
    const std::vector<ordered_json> sources =
        useDefault ? std::vector<ordered_json>{c, d}
                   : std::vector<ordered_json>{c, ordered_json::object(), e, l, g, d};
    ordered_json merged = deepCopy(mergeMaps(sources));

    logI(QStringLiteral("languageCode[ru]"));
    for (const char* presetKey : presetKeys) {
        ordered_json overrides = ordered_json::object();
        const auto& preset = jsonField(merged, presetKey);
        const auto& languages = jsonField(preset, "languages");
        // overrides is a copy because the loop below writes into the preset that contains this
        // languages object, and an insertion there could invalidate an iteration in place.
        if (const auto& ru = jsonField(languages, "ru"); ru.is_object()) overrides = ru;
        logI(QStringLiteral("overrides[") + text(overrides) + u']');
        for (const auto& [key, value] : overrides.items()) {
            // A replaced credential shows as the mask on both sides, never its values.
            const QString name = QString::fromStdString(key);
            const bool secret = CredentialMask::isSecretField(name);
            logI(QStringLiteral("Замена key[") + name + QStringLiteral("]     [") +
                 (secret ? CredentialMask::mask : text(jsonField(preset, key.c_str()))) +
                 QStringLiteral("] -> [") + (secret ? CredentialMask::mask : text(value)) + u']');
            // This runs before the colour theme is applied, so a value from "ru" counts as the
            // preset's own and beats the palette in applyColorTheme.
            if (merged.contains(presetKey) && merged[presetKey].is_object())
                merged[presetKey][key] = value;
        }
    }

    DesignConfig config = applyColorTheme(DesignConfig::fromJson(deepCopy(merged)));
    auto basic = config.designConfigBasic;
    auto classic = config.designConfigClassic;
    auto modern = config.designConfigModern;
    // Both style sets are read from the themed config and handed to the preset in force; the other
    // two records stay as applyColorTheme left them.
    const auto fonts = config.fontStyles();
    const auto colors = config.colorStyles();
    if (config.isBasic() && basic)
        basic = basic->copyWithFontStyle(fonts).copyWithColorStyle(colors);
    if (config.isClassic() && classic)
        classic = classic->copyWithFontStyle(fonts).copyWithColorStyle(colors);
    if (config.isModern() && modern)
        modern = modern->copyWithFontStyle(fonts).copyWithColorStyle(colors);
    DesignConfig result = config.copyWithPresets(basic, classic, modern);
    logI(QStringLiteral("результат ") + result.toJsonString());
    return result;
}

DesignConfig ServiceOrvaneDesign::applyColorTheme(const DesignConfig& config) {
    const auto theme = config.colorTheme();
    // With no theme set, classic turns dark while basic and modern turn light. getColorTheme falls
    // back the same way, and the two must agree or isDark would contradict the palette chosen
    // here.
    const bool basicDark = theme == ColorTheme::dark;
    const bool classicDark = theme != ColorTheme::light;
    const bool modernDark = theme == ColorTheme::dark;
    auto own = [](const auto& record) {
        return record ? record->toJson() : ordered_json::object();
    };

    // The record's own keys come first, so the dark or light palette fills the gaps and does not
    // override branding colours.
    const auto basic = DesignConfigBasicOptional::fromJson(mergeMaps(
        {own(config.designConfigBasic),
         (basicDark ? DesignConfigBasicOptional::dark() : DesignConfigBasicOptional::light())
             .toJson()}));
    const auto classic = DesignConfigClassicOptional::fromJson(mergeMaps(
        {own(config.designConfigClassic),
         (classicDark ? DesignConfigClassicOptional::dark() : DesignConfigClassicOptional::light())
             .toJson()}));
    const auto modern = DesignConfigModernOptional::fromJson(mergeMaps(
        {own(config.designConfigModern),
         (modernDark ? DesignConfigModernOptional::dark() : DesignConfigModernOptional::light())
             .toJson()}));
    return config.copyWithPresets(
        DesignConfigBasic::fromOptional(basic, DesignConfigBasic()).toOptional(),
        DesignConfigClassic::fromOptional(classic, DesignConfigClassic()).toOptional(),
        DesignConfigModern::fromOptional(modern, DesignConfigModern()).toOptional());
}

namespace DesignSwitch {

const ServiceOrvaneDesign& design() {
    return *sl<ServiceOrvaneDesign>();
}

Preset presetInForce() {
    const auto& c = design().designConfig();
    if (c.isClassic()) return Preset::classic;
    if (c.isModern()) return Preset::modern;
    // A preset name that is neither classic nor modern ends here too, so configSwitch has a record
    // to pass for it.
    return Preset::basic;
}

TextStyle scaledTextStyle(const TextStyle& style) {
    // The size is scaled on each call, so a style that came from here or from textSwitch must not
    // be passed again: it would be scaled twice.
    return style.withFontSize(ServiceDisplayScale::f(style.fontSize.value_or(14.0)));
}

bool isBasic() {
    return design().designConfig().isBasic();
}
bool isModern() {
    return design().designConfig().isModern();
}

ColorTheme getColorTheme() {
    const auto& c = design().designConfig();
    if (auto theme = c.colorTheme()) return *theme;
    return c.isClassic() ? ColorTheme::dark : ColorTheme::light;
}

bool isDark() {
    return getColorTheme() == ColorTheme::dark;
}
bool isLight() {
    return getColorTheme() == ColorTheme::light;
}

double dividerSize() {
    // configSwitch deduces its return type, so the three functions must return the same type; a
    // plain 1 beside 1.5 would not compile.
    return configSwitch([](const DesignConfigBasic&) { return 1.0; },
                        [](const DesignConfigClassic&) { return 1.5; },
                        [](const DesignConfigModern&) { return 2.0; });
}

}  // namespace DesignSwitch
