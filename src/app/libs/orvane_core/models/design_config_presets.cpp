/*
 * Reads and writes font styles, colour styles and the three presets, generating the preset code
 * from field lists. Each list macro, such as GS_BASIC_STYLES, is handed a second macro and applies
 * it to its rows, so reading, writing, theme defaults and completion all work from the same
 * fields. An Optional preset holds only what was given, and fromOptional fills the gaps from a
 * complete preset. FontStyles and ColorStyles use parallel arrays instead, where values[i] belongs
 * to keys[i].
 */
#include "app/libs/orvane_core/models/design_config_presets.h"

FontStyles FontStyles::fromJson(const ordered_json& j) {
    if (!j.is_object()) throw DesignDecodeError(QStringLiteral("font_styles must be an object"));
    FontStyles s;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The loop goes by the known keys, so other keys in the input are ignored. The key is
        // passed along as well as the value.
        s.values[i] = TextStyleConverterNullable::fromJson(jsonField(j, keys[i]), keys[i]);
    }
    return s;
}

ordered_json FontStyles::toJson() const {
    ordered_json j = ordered_json::object();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Unset slots are left out rather than written as null. The presets' copy methods rely on
        // this, because a null laid over a preset would wipe the value it already has.
        if (values[i]) j[keys[i]] = TextStyleConverter::toJson(*values[i]);
    }
    return j;
}

ColorStyles ColorStyles::fromJson(const ordered_json& j) {
    if (!j.is_object()) throw DesignDecodeError(QStringLiteral("color_styles must be an object"));
    ColorStyles s;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Slot i must keep matching keys[i], since toJson finds the name of a colour by the same
        // index.
        s.values[i] = ColorConverterNullable::fromJson(jsonField(j, keys[i]), keys[i]);
    }
    return s;
}

ordered_json ColorStyles::toJson() const {
    ordered_json j = ordered_json::object();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Skipping unset colours keeps them from overriding a preset's own colours in
        // copyWithColorStyle.
        if (values[i]) j[keys[i]] = ColorConverterNullable::toJson(values[i]);
    }
    return j;
}

namespace {
// "languages": language code -> style key -> text style or null; kept in its written form.
ordered_json readLanguages(const ordered_json& value) {
    if (!value.is_object()) throw DesignDecodeError(QStringLiteral("languages must be an object"));
    ordered_json out = ordered_json::object();
    for (const auto& [language, styles] : value.items()) {
        if (styles.is_null()) {
            // A language set to null stays in the result as null, so it is not lost when the
            // preset is written again.
            out[language] = nullptr;
            continue;
        }
        if (!styles.is_object())
            throw DesignDecodeError(QStringLiteral("languages entry must be an object"));
        ordered_json lang = ordered_json::object();
        for (const auto& [key, style] : styles.items()) {
            // Style keys are not compared with the preset's fields, so any name is kept, but each
            // style must pass the converter and is stored in its written form.
            lang[key] = TextStyleConverterNullable::toJson(
                TextStyleConverterNullable::fromJson(style, key.c_str()));
        }
        out[language] = lang;
    }
    return out;
}

// Takes base by value, so the caller's object is untouched. Keys in top win and new ones are
// added: {"a": 1, "b": 2} under {"b": 3} gives {"a": 1, "b": 3}. The merge is one level deep, so a
// text style is replaced whole, not field by field.
ordered_json overlay(ordered_json base, const ordered_json& top) {
    for (const auto& [key, value] : top.items()) base[key] = value;
    return base;
}
}  // namespace

// The row macros rely on names from the function they expand in, here r and j. The trailing dots
// swallow the columns a macro does not need, so one row can serve them all.
#define GS_READ_STYLE(field, key, ...) \
    r.field = TextStyleConverterNullable::fromJson(jsonField(j, key), key);
#define GS_READ_COLOR(field, key, ...) \
    r.field = ColorConverterNullable::fromJson(jsonField(j, key), key);
// Expands inside a member function, where the bare field name is the member itself; an unset one
// leaves no key in the JSON.
#define GS_WRITE_STYLE(field, key, ...) \
    if (field) j[key] = TextStyleConverter::toJson(*field);
#define GS_WRITE_COLOR(field, key, ...) \
    if (field) j[key] = ColorConverterNullable::toJson(field);
// Used by both light() and dark(), so the two themes start with the same text styles and differ
// only in colours.
#define GS_LIGHT_STYLE(field, key, family, size, spacing, height, wght, wdth) \
    r.field = TextStyle::preset(family, size, spacing, height, wght, wdth);
// A colour row carries both theme values, and this macro and the next each pick one of them;
// neither uses classDefault.
#define GS_LIGHT_COLOR(field, key, classDefault, light, dark) r.field = light;
#define GS_DARK_COLOR(field, key, classDefault, light, dark) r.field = dark;
// Falls back field by field, so an optional preset that sets a single colour takes everything else
// from defaults.
#define GS_COMPLETE_FIELD(field, ...) r.field = optional.field ? *optional.field : defaults.field;
#define GS_TO_OPTIONAL_FIELD(field, ...) r.field = field;

// Defines the members of a preset and of its Optional twin, whose name is pasted together from
// Name. The two copyWith methods write the preset to JSON, lay the styles over it and read it
// back, so a style key the preset has no field for is dropped, while languages are kept.
// fromOptional takes languages from the optional alone, never from defaults, and uses an empty
// object when there are none; toOptional turns that empty object back into none. A line comment
// inside the macro would swallow the joined lines after it.
#define GS_DEFINE_PRESET(Name, STYLES, COLORS)                                                   \
    Name##Optional Name##Optional::fromJson(const ordered_json& j) {                             \
        if (!j.is_object()) throw DesignDecodeError(QStringLiteral(#Name " must be an object")); \
        Name##Optional r;                                                                        \
        STYLES(GS_READ_STYLE)                                                                    \
        COLORS(GS_READ_COLOR)                                                                    \
        if (const auto& l = jsonField(j, "languages"); !l.is_null())                             \
            r.languages = readLanguages(l);                                                      \
        return r;                                                                                \
    }                                                                                            \
    ordered_json Name##Optional::toJson() const {                                                \
        ordered_json j = ordered_json::object();                                                 \
        STYLES(GS_WRITE_STYLE)                                                                   \
        COLORS(GS_WRITE_COLOR)                                                                   \
        if (languages) j["languages"] = *languages;                                              \
        return j;                                                                                \
    }                                                                                            \
    Name##Optional Name##Optional::light() {                                                     \
        Name##Optional r;                                                                        \
        STYLES(GS_LIGHT_STYLE)                                                                   \
        COLORS(GS_LIGHT_COLOR)                                                                   \
        return r;                                                                                \
    }                                                                                            \
    Name##Optional Name##Optional::dark() {                                                      \
        Name##Optional r;                                                                        \
        STYLES(GS_LIGHT_STYLE)                                                                   \
        COLORS(GS_DARK_COLOR)                                                                    \
        return r;                                                                                \
    }                                                                                            \
    Name##Optional Name##Optional::copyWithFontStyle(const std::optional<FontStyles>& styles)    \
        const {                                                                                  \
        if (!styles) return *this;                                                               \
        return fromJson(overlay(toJson(), styles->toJson()));                                    \
    }                                                                                            \
    Name##Optional Name##Optional::copyWithColorStyle(const std::optional<ColorStyles>& styles)  \
        const {                                                                                  \
        if (!styles) return *this;                                                               \
        return fromJson(overlay(toJson(), styles->toJson()));                                    \
    }                                                                                            \
    Name Name::fromOptional(const Name##Optional& optional, const Name& defaults) {              \
        Name r;                                                                                  \
        STYLES(GS_COMPLETE_FIELD)                                                                \
        COLORS(GS_COMPLETE_FIELD)                                                                \
        r.languages = optional.languages ? *optional.languages : ordered_json::object();         \
        return r;                                                                                \
    }                                                                                            \
    Name##Optional Name::toOptional() const {                                                    \
        Name##Optional r;                                                                        \
        STYLES(GS_TO_OPTIONAL_FIELD)                                                             \
        COLORS(GS_TO_OPTIONAL_FIELD)                                                             \
        if (!languages.empty()) r.languages = languages;                                         \
        return r;                                                                                \
    }

// Each list must name fields that exist in both the preset and its Optional type. To be loaded
// with a branding record, a preset also needs a Kind, a row in DesignConfig::keys() and cases in
// DesignConfig's fromJson and toJson.
GS_DEFINE_PRESET(DesignConfigBasic, GS_BASIC_STYLES, GS_BASIC_COLORS)
GS_DEFINE_PRESET(DesignConfigClassic, GS_CLASSIC_STYLES, GS_CLASSIC_COLORS)
GS_DEFINE_PRESET(DesignConfigModern, GS_MODERN_STYLES, GS_MODERN_COLORS)
