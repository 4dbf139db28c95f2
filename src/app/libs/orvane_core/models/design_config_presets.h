/*
 * Lists the built-in looks as tables of text styles and colours and turns each pair of tables into
 * two record types. A row goes to whatever macro is passed as X, so one list yields both an
 * optional field in the Optional record and a field with a default in the complete one, and the
 * two cannot drift apart. JSON is decoded into the Optional record, where a gap stays visible, and
 * fromOptional takes it together with a full set of defaults. The tables have to be defined above
 * the declarations at the end that expand them.
 */
#pragma once

#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "app/libs/orvane_core/models/design_values.h"

// Top-level overrides of the preset in force.
struct FontStyles {
    // std::array fills entries that are not listed with null pointers, so raising the count
    // without adding a name leaves a null key at the end. Change the list, this count and the one
    // in values together.
    static constexpr std::array<const char*, 7> keys{"small", "small_2", "medium", "name",
                                                     "basic", "big",     "title"};
    // No name is stored beside a slot, so position is the only link: index 3 goes with "name". An
    // empty slot means no override, which a default TextStyle could not express.
    std::array<std::optional<TextStyle>, 7> values;

    static FontStyles fromJson(const ordered_json& j);
    ordered_json toJson() const;
    bool operator==(const FontStyles&) const = default;
};

// Colour counterpart of FontStyles, linked by position in the same way. Its names are not those of
// the tables below: bottombar_icon is in none of them, while general_v2, secondary_v2, green and
// process appear only there.
struct ColorStyles {
    static constexpr std::array<const char*, 21> keys{"plain_1",
                                                      "plain_2",
                                                      "basic_1",
                                                      "basic_2",
                                                      "basic_3",
                                                      "dark_1",
                                                      "dark_2",
                                                      "general",
                                                      "secondary",
                                                      "tertiary",
                                                      "superdark",
                                                      "light",
                                                      "hint",
                                                      "error",
                                                      "success",
                                                      "active_order_color",
                                                      "order_complite",
                                                      "order_error",
                                                      "bottombar_background",
                                                      "bottombar_icon",
                                                      "flex_background"};
    // Zero is a real colour, fully transparent black, so absence needs an optional and not a 0
    // marker.
    std::array<std::optional<ArgbColor>, 21> values;

    static ColorStyles fromJson(const ordered_json& j);
    ordered_json toJson() const;
    bool operator==(const ColorStyles&) const = default;
};

// Marks a column that a style leaves unset. TextStyle::preset detects it with std::isnan, because
// NaN compares unequal even to itself, and leaves the member empty. This works for spacing,
// height, wght and wdth; the size is stored untested and must be a real number.
#define GS_NONE std::numeric_limits<double>::quiet_NaN()

// X(field, key, family, size, letter spacing px, height, wght, wdth)
// X(field, key, class default, light, dark)
#define GS_BASIC_STYLES(X)                                                 \
    X(styleSmall12, "small", "Pragmatica", 12, 0.48, 1.25, 450, 90)        \
    X(styleSmall14, "small_2", "Pragmatica", 14, 0.24, 17.0 / 14, 600, 80) \
    X(styleGSmall2, "g_small_2", "Pragmatica", 16, 0.32, 1.125, 600, 80)   \
    X(styleMedium20, "medium", "Pragmatica", 20, 0.4, 1.0, 600, 80)        \
    X(styleName40, "name", "Pragmatica", 40, -0.4, 0.875, 700, 50)         \
    X(styleBasic60, "basic", "Pragmatica", 60, -0.6, 5.0 / 6, 700, 50)     \
    X(styleBig100, "big", "Pragmatica", 100, -2.0, 0.8, 700, 50)

// Values are 0xAARRGGBB, so the leading FF is needed: 0xF8F8F8 alone would have alpha 0 and be
// invisible. The class default equals the light colour in each row but plain_1, where it is
// 0xFFFFFFFF against 0xFFFEFEFE.
#define GS_BASIC_COLORS(X)                                                      \
    X(colorPlainFFFFFF, "plain_1", 0xFFFFFFFF, 0xFFFEFEFE, 0xFF000000)          \
    X(colorPlain000000, "plain_2", 0xFF000000, 0xFF000000, 0xFFFFFFFF)          \
    X(colorBasicF8F8F8, "basic_1", 0xFFF8F8F8, 0xFFF8F8F8, 0xFF202020)          \
    X(colorBasicD8D8D8, "basic_2", 0xFFD8D8D8, 0xFFD8D8D8, 0xFF646464)          \
    X(color101010, "basic_3", 0xFF101010, 0xFF101010, 0xFFF8F8F8)               \
    X(colorDark606060, "dark_1", 0xFF606060, 0xFF606060, 0xFF606060)            \
    X(colorSuperDark383838, "superdark", 0xFF383838, 0xFF383838, 0xFF383838)    \
    X(colorLight202020, "light", 0xFF202020, 0xFF202020, 0xFFD8D8D8)            \
    X(colorGeneralFF1E1E, "general", 0xFFFF1E1E, 0xFFFF1E1E, 0xFFFF4040)        \
    X(colorGeneral008D42, "general_v2", 0xFF008D42, 0xFF008D42, 0xFF008D42)     \
    X(colorSecondaryFEC001, "secondary", 0xFFFEC001, 0xFFFEC001, 0xFFD4A000)    \
    X(colorSecondaryFE9901, "secondary_v2", 0xFFFE9901, 0xFFFE9901, 0xFFFE9901) \
    X(colorGreen43AF00, "green", 0xFF43AF00, 0xFF43AF00, 0xFF43AF00)            \
    X(colorErrorFF1E1E, "error", 0xFFFF1E1E, 0xFFFF1E1E, 0xFFFF1E1E)            \
    X(colorSuccess42AF00, "success", 0xFF42AF00, 0xFF42AF00, 0xFF43AF00)        \
    X(colorHint, "hint", 0xFFFFF1DC, 0xFFFFF1DC, 0xFF505050)                    \
    X(colorProcess, "process", 0xFFFEC001, 0xFFFEC001, 0xFFFEC001)

// The classic "basic" style is 50 although its field says 60.
#define GS_CLASSIC_STYLES(X)                                                      \
    X(styleSmall12, "small", "Pragmatica", 12, 0.48, 1.25, 550, 90)               \
    X(styleSmall14, "small_2", "Pragmatica", 14, 0.42, 15.0 / 14, 500, 90)        \
    X(styleMedium20, "medium", "Pragmatica", 20, 0.4, 1.0, 600, 80)               \
    X(styleName50, "name", "Helsa Display", 50, -1.0, 1.0, GS_NONE, GS_NONE)      \
    X(styleBasic60, "basic", "Pragmatica", 50, -0.5, 1.0, 378, 65)                \
    X(styleBig110, "big", "Helsa Display", 110, -2.2, 9.0 / 11, GS_NONE, GS_NONE) \
    X(styleTitle70, "title", "Helsa Display", 70, -1.4, 6.0 / 7, 400, 60)

// Here the class default equals the dark colour in every row, so a default-made record has the
// dark look: basic_1 is 0xFFF8F8F8 where light has 0xFF080808. Match roles between presets by key
// and not by field name: colorPlain000000 is plain_1 here but plain_2 in the basic table.
#define GS_CLASSIC_COLORS(X)                                                 \
    X(colorBasicF8F8F8, "basic_1", 0xFFF8F8F8, 0xFF080808, 0xFFF8F8F8)       \
    X(colorBasicD8D8D8, "basic_2", 0xFFD8D8D8, 0xFF303030, 0xFFD8D8D8)       \
    X(colorBasic080808, "basic_3", 0xFF080808, 0xFFF8F8F8, 0xFF080808)       \
    X(colorDark808080, "dark_1", 0xFF808080, 0xFF808080, 0xFF808080)         \
    X(colorDark686868, "dark_2", 0xFF686868, 0xFF686868, 0xFF686868)         \
    X(colorSuperDark303030, "superdark", 0xFF303030, 0xFFD8D8D8, 0xFF303030) \
    X(colorPlain000000, "plain_1", 0xFF000000, 0xFFFFFFFF, 0xFF000000)       \
    X(colorGeneralD1B155, "general", 0xFFD1B155, 0xFF977C2C, 0xFFD1B155)     \
    X(colorSecondary625225, "secondary", 0xFF625225, 0xFF625225, 0xFF625225) \
    X(colorTertiaryF4B500, "tertiary", 0xFFF4B500, 0xFFF4B500, 0xFFF4B500)   \
    X(colorHintFFF1DC, "hint", 0xFFFFF1DC, 0xFFFCFCFC, 0xFFFFF1DC)           \
    X(colorErrorD15555, "error", 0xFFD15555, 0xFFD15555, 0xFFD15555)         \
    X(colorSuccess51CF5E, "success", 0xFF51CF5E, 0xFF51CF5E, 0xFF51CF5E)     \
    X(colorProcess, "process", 0xFFFFDC60, 0xFFCD9800, 0xFFFFDC60)

// Heights need a floating-point operand: 20.0 / 21 at size 42 is a 40 pixel line, while 20 / 21
// would be integer 0. Spacing is in pixels, not in percent of the size as in the JSON, so 0.56 at
// size 14 corresponds to 4 there.
#define GS_MODERN_STYLES(X)                                                \
    X(styleSmall12, "small", "Pragmatica", 12, 0.48, 1.25, 550, 90)        \
    X(styleSmall14, "small_2", "Pragmatica", 14, 0.56, 15.0 / 14, 650, 80) \
    X(styleMedium20, "medium", "Pragmatica", 20, 0.8, 1.0, 650, 80)        \
    X(styleName42, "name", "Pragmatica", 42, GS_NONE, 20.0 / 21, 800, 60)  \
    X(styleBasic60, "basic", "Pragmatica", 60, GS_NONE, 5.0 / 6, 800, 60)  \
    X(styleBig100, "big", "Pragmatica", 100, -1.0, 0.8, 760, 55)

// The class default equals the light colour in each row but process, whose three values all
// differ. A default-made record therefore matches neither theme exactly.
#define GS_MODERN_COLORS(X)                                                  \
    X(colorBasicF0F0F0, "basic_1", 0xFFF0F0F0, 0xFFF0F0F0, 0xFF202020)       \
    X(colorBasicD0D0D0, "basic_2", 0xFFD0D0D0, 0xFFD0D0D0, 0xFFD0D0D0)       \
    X(colorBasic202020, "basic_3", 0xFF202020, 0xFF202020, 0xFFF0F0F0)       \
    X(colorPlain000000, "plain_1", 0xFF000000, 0xFF000000, 0xFFFFFFFF)       \
    X(colorGeneralFF6060, "general", 0xFFFF6060, 0xFFFF6060, 0xFF490606)     \
    X(colorSecondaryFFDC60, "secondary", 0xFFFFDC60, 0xFFFFDC60, 0xFFCB552A) \
    X(colorTertiaryFFEEB1, "tertiary", 0xFFFFEEB1, 0xFFFFEEB1, 0xFFFFEEB1)   \
    X(colorDark583030, "dark_1", 0xFF583030, 0xFF583030, 0xFFA34522)         \
    X(colorGreen00740C, "green", 0xFF00740C, 0xFF00740C, 0xFF00740C)         \
    X(colorError7F0000, "error", 0xFF7F0000, 0xFF7F0000, 0xFFFF4343)         \
    X(colorSuccess027F00, "success", 0xFF027F00, 0xFF027F00, 0xFF037F00)     \
    X(colorProcess, "process", 0xFF5F4E11, 0xFFD8B845, 0xFFAB900A)           \
    X(colorHint, "hint", 0xFFFFF1DC, 0xFFFFF1DC, 0xFF981F1F)

// The variadic part swallows the other columns, so built-in numbers do not reach the Optional
// record and a new one has every style empty. Defaults placed here would hide which keys the JSON
// lacked.
#define GS_OPTIONAL_STYLE_FIELD(field, ...) std::optional<TextStyle> field;
#define GS_OPTIONAL_COLOR_FIELD(field, ...) std::optional<ArgbColor> field;
// The initialiser runs preset for each record built without a value for this field. The key is
// unused, but the parameter has to stay because the macro receives whole rows.
#define GS_STYLE_FIELD(field, key, family, size, spacing, height, wght, wdth) \
    TextStyle field = TextStyle::preset(family, size, spacing, height, wght, wdth);
// Only the class default reaches the field. For hint in the classic table that is 0xFFFFF1DC, not
// the light 0xFFFCFCFC.
#define GS_COLOR_FIELD(field, key, classDefault, light, dark) ArgbColor field = classDefault;

// Each preset: the optional record (what the JSON decodes to) and the complete record that
// screens read (every role present, built-in class defaults).
#define GS_DECLARE_PRESET(Name, STYLES, COLORS)                                            \
    struct Name##Optional {                                                                \
        STYLES(GS_OPTIONAL_STYLE_FIELD)                                                    \
        COLORS(GS_OPTIONAL_COLOR_FIELD)                                                    \
        std::optional<ordered_json> languages;                                             \
                                                                                           \
        static Name##Optional fromJson(const ordered_json& j);                             \
        ordered_json toJson() const;                                                       \
        static Name##Optional light();                                                     \
        static Name##Optional dark();                                                      \
        Name##Optional copyWithFontStyle(const std::optional<FontStyles>& styles) const;   \
        Name##Optional copyWithColorStyle(const std::optional<ColorStyles>& styles) const; \
        bool operator==(const Name##Optional&) const = default;                            \
    };                                                                                     \
    struct Name {                                                                          \
        STYLES(GS_STYLE_FIELD)                                                             \
        COLORS(GS_COLOR_FIELD)                                                             \
        ordered_json languages = ordered_json::object();                                   \
                                                                                           \
        static Name fromOptional(const Name##Optional& optional, const Name& defaults);    \
        Name##Optional toOptional() const;                                                 \
        ordered_json toJson() const { return toOptional().toJson(); }                      \
        bool operator==(const Name&) const = default;                                      \
    };

// Each call writes two structs, here DesignConfigBasicOptional and then DesignConfigBasic, in that
// order because the second names the first in its signatures. Styles and colours share one struct
// scope, so a field name must be unique across both tables and must not be languages.
GS_DECLARE_PRESET(DesignConfigBasic, GS_BASIC_STYLES, GS_BASIC_COLORS)
GS_DECLARE_PRESET(DesignConfigClassic, GS_CLASSIC_STYLES, GS_CLASSIC_COLORS)
GS_DECLARE_PRESET(DesignConfigModern, GS_MODERN_STYLES, GS_MODERN_COLORS)
