#pragma once

#include <optional>
#include <type_traits>

#include "app/libs/orvane_core/models/design_config.h"

// The design configuration in force, rebuilt from the branding package and the debug
// screen's choices.
class ServiceOrvaneDesign {
public:
    static inline const QString keyUseDefaultConfig =
        QStringLiteral("ServiceOrvaneDebug.keyUseDefaultConfig");

    ServiceOrvaneDesign();

    void onBuildConfigUpdate();
    void setDesignConfigType(std::optional<QString> preset);
    void setDesignConfigColor(std::optional<QString> theme);
    DesignConfig createDesignConfig(const std::optional<DesignConfig>& extra);
    static DesignConfig applyColorTheme(const DesignConfig& config);

    const DesignConfig& designConfig() const { return m_designConfig; }
    std::optional<QString> presetChoice() const { return m_presetChoice; }
    std::optional<QString> colorThemeChoice() const { return m_colorThemeChoice; }

    // The complete records of the configuration in force (kept with it, read on every build).
    const DesignConfigBasic& basic() const { return m_basic; }
    const DesignConfigClassic& classic() const { return m_classic; }
    const DesignConfigModern& modern() const { return m_modern; }
    // Grows with every recomputation, so readers can tell their copies are stale.
    int generation() const { return m_generation; }

private:
    void install(DesignConfig config);

    DesignConfig m_designConfig;
    std::optional<QString> m_presetChoice;
    std::optional<QString> m_colorThemeChoice;
    DesignConfigBasic m_basic;
    DesignConfigClassic m_classic;
    DesignConfigModern m_modern;
    int m_generation = 0;
};

// "preset" "basic", three empty preset records, nothing else.
const DesignConfig& defaultDesignConfig();

// The design switches: every view reads the design through these.
namespace DesignSwitch {
enum class Preset { basic, classic, modern };
Preset presetInForce();
const ServiceOrvaneDesign& design();

template <class B, class C, class M>
auto configSwitch(B&& basic, C&& classic, M&& modern) {
    const auto& d = design();
    switch (presetInForce()) {
        case Preset::classic:
            return classic(d.classic());
        case Preset::modern:
            return modern(d.modern());
        case Preset::basic:
            break;
    }
    return basic(d.basic());
}

// The chosen style with its size scaled as a font (14 when the style has none).
TextStyle scaledTextStyle(const TextStyle& style);

template <class B, class C, class M>
TextStyle textSwitch(B&& basic, C&& classic, M&& modern) {
    return scaledTextStyle(
        configSwitch(std::forward<B>(basic), std::forward<C>(classic), std::forward<M>(modern)));
}

bool isBasic();
bool isModern();
ColorTheme getColorTheme();
bool isDark();
bool isLight();
double dividerSize();

// The builder's result for that preset only; nothing otherwise.
template <class F>
auto onlyBasic(F&& builder) -> std::optional<std::invoke_result_t<F>> {
    if (isBasic()) return builder();
    return std::nullopt;
}
template <class F>
auto onlyModern(F&& builder) -> std::optional<std::invoke_result_t<F>> {
    if (isModern()) return builder();
    return std::nullopt;
}
}  // namespace DesignSwitch
