#pragma once

#include <optional>
#include <string_view>

#include "app/libs/orvane_core/models/design_config_presets.h"

enum class ColorTheme { light, dark };
enum class ProductImageShape { rectangle, square };

// The branding record: preset, theme, styles, colours and many keys other apps of the brand
// use. Keys this program does not use are decoded, checked and written back unchanged.
class DesignConfig : public JsonSerializableModel {
public:
    enum class Kind {
        Text,
        Colour,
        Number,
        Any,
        TextList,
        Theme,
        FontStylesKind,
        ColorStylesKind,
        Maps,
        Questionnaire,
        Schedule,
        ButtonBars,
        TapBars,
        Onboarding,
        PresetBasic,
        PresetClassic,
        PresetModern
    };
    struct KeySpec {
        const char* key;
        Kind kind;
    };
    static const std::vector<KeySpec>& keys();

    static DesignConfig fromJson(const ordered_json& j);
    ordered_json toJson() const override;
    QString typeName() const override { return QStringLiteral("DesignConfig"); }

    // Values by JSON key; none when absent (or of another kind).
    std::optional<QString> text(std::string_view key) const;
    std::optional<ArgbColor> color(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    std::optional<ordered_json> value(std::string_view key) const;
    // Sets or clears a non-preset key; the value goes through the same reader as the JSON.
    DesignConfig copyWithValue(std::string_view key, const ordered_json& value) const;
    DesignConfig copyWithPresets(std::optional<DesignConfigBasicOptional> basic,
                                 std::optional<DesignConfigClassicOptional> classic,
                                 std::optional<DesignConfigModernOptional> modern) const;

    std::optional<QString> preset() const { return text("preset"); }
    std::optional<ColorTheme> colorTheme() const;
    std::optional<FontStyles> fontStyles() const { return m_fontStyles; }
    std::optional<ColorStyles> colorStyles() const { return m_colorStyles; }
    bool isBasic() const { return preset() == QStringLiteral("basic"); }
    bool isClassic() const { return preset() == QStringLiteral("classic"); }
    bool isModern() const { return preset() == QStringLiteral("modern"); }
    bool isDefaultUpperCase() const;
    ProductImageShape getProductImageShape() const;

    std::optional<DesignConfigBasicOptional> designConfigBasic;
    std::optional<DesignConfigClassicOptional> designConfigClassic;
    std::optional<DesignConfigModernOptional> designConfigModern;

private:
    ordered_json m_values = ordered_json::object();  // non-preset keys, in their written form
    std::optional<FontStyles> m_fontStyles;
    std::optional<ColorStyles> m_colorStyles;
};
