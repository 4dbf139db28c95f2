/*
 * Reads, checks and rewrites a flat JSON branding object, driven by one table of keys and kinds.
 * fromJson walks the table, sends preset keys to their own optional members and passes the other
 * values through readValue, whose result lands in m_values; the typed getters read from that map.
 * toJson walks the same table, so output follows table order and a key without a row does not
 * survive a round trip. Setting a single value goes through toJson and fromJson again, which keeps
 * the decoded font and colour styles in step with m_values. Values of the wrong shape raise
 * DesignDecodeError.
 */
#include "app/libs/orvane_core/models/design_config.h"

#include <cmath>

#include "support/utils/extensions.h"

using Kind = DesignConfig::Kind;

// The table is built once, on the first call, and lives until the program ends, so references and
// pointers into it stay valid. A row's kind decides how its value is checked, and keys match by
// exact spelling, as with the hyphen in "stop-list".
const std::vector<DesignConfig::KeySpec>& DesignConfig::keys() {
    static const std::vector<KeySpec> table{
        {"active_order", Kind::Text},
        {"alarm_efood", Kind::Text},
        {"android_notification_icon", Kind::Text},
        {"app_metrica_app_id", Kind::Text},
        {"app_metrica_key", Kind::Text},
        {"apple_tracking", Kind::Any},
        {"avatar_placeholder_female", Kind::Text},
        {"avatar_placeholder_male", Kind::Text},
        {"avatar_placeholder_neutral", Kind::Text},
        {"background_dish", Kind::Text},
        {"background_image", Kind::Text},
        {"banner_label_text_color", Kind::Colour},
        {"brand_cover_placeholder", Kind::Text},
        {"button_bar_settings", Kind::ButtonBars},
        {"button_border_radius", Kind::Number},
        {"button_primary_text_color", Kind::Colour},
        {"button_secondary_text_color", Kind::Colour},
        {"caps", Kind::Any},
        {"catalog_cart_button_enabled", Kind::Any},
        {"category_schedule", Kind::Schedule},
        {"click_house_user_name", Kind::Text},
        {"click_house_password", Kind::Text},
        {"code_type", Kind::Text},
        {"collapse_modifier_list", Kind::Any},
        {"color_styles", Kind::ColorStylesKind},
        {"color_theme", Kind::Theme},
        {"confirmation_loyalty_status", Kind::Any},
        {"design_config_basic", Kind::PresetBasic},
        {"design_config_classic", Kind::PresetClassic},
        {"design_config_modern", Kind::PresetModern},
        {"dish_placeholder", Kind::Text},
        {"display_mode", Kind::Text},
        {"email_visibility", Kind::Any},
        {"favorite_icon_active", Kind::Text},
        {"favorite_icon_disable", Kind::Text},
        {"font_styles", Kind::FontStylesKind},
        {"header_logo", Kind::Text},
        {"heart_icon_color", Kind::Colour},
        {"hide_add_button_in_product_card", Kind::Any},
        {"homescreen_map", Kind::Text},
        {"ipad_ios", Kind::Text},
        {"itc_team_id", Kind::Text},
        {"level_1", Kind::Colour},
        {"level_2", Kind::Colour},
        {"level_3", Kind::Colour},
        {"level_4", Kind::Colour},
        {"loyalty_system", Kind::Text},
        {"map_style", Kind::Text},
        {"maps", Kind::Maps},
        {"menu_price_product_only", Kind::Any},
        {"multibrand_start_screen", Kind::Text},
        {"mychoice", Kind::Any},
        {"nearest_time", Kind::Any},
        {"onboarding", Kind::Onboarding},
        {"preloader_file", Kind::Text},
        {"preloader_tone", Kind::Colour},
        {"preset", Kind::Text},
        {"product_card_borders", Kind::Text},
        {"product_image_shape", Kind::Text},
        {"product_list_price_text_color", Kind::Colour},
        {"promotion_banner_placeholder", Kind::Text},
        {"questionnaire", Kind::Questionnaire},
        {"restaurant_for_delivery_show", Kind::Any},
        {"rounded_card", Kind::Number},
        {"rounded_card_margin", Kind::Number},
        {"service_products", Kind::TextList},
        {"spent_points_type", Kind::Text},
        {"spices_dish_image", Kind::Text},
        {"splash_screen_background", Kind::Text},
        {"splash_screen_background_video", Kind::Text},
        {"splash_screen_logo", Kind::Text},
        {"splash_screen_preloader", Kind::Any},
        {"splash_screen_surface_color", Kind::Text},
        {"stamps_done_icon", Kind::Text},
        {"stop-list", Kind::Text},
        {"tab_active_text_color", Kind::Colour},
        {"tab_bar_icon_active_color", Kind::Colour},
        {"tapbar_settings", Kind::TapBars},
        {"team_id", Kind::Text},
        {"time_changing_control", Kind::Text},
    };
    return table;
}

namespace {
// Does not return, so callers use the value right after their check without an else branch. A bad
// map field, for example, reads "DesignConfig [maps]: text expected".
[[noreturn]] void fail(const std::string& key, const char* what) {
    throw DesignDecodeError(QStringLiteral("DesignConfig [%1]: %2")
                                .arg(QString::fromStdString(key), QString::fromUtf8(what)));
}

// Null becomes an empty text when emptyWhenMissing is set, else it stays null; any other non-text
// value throws.
ordered_json readText(const ordered_json& v, const std::string& key,
                      bool emptyWhenMissing = false) {
    if (v.is_null()) return emptyWhenMissing ? ordered_json("") : ordered_json();
    if (!v.is_string()) fail(key, "text expected");
    return v;
}

// An empty list passes, but a null item is not a text and throws.
ordered_json readTextList(const ordered_json& v, const std::string& key) {
    if (!v.is_array()) fail(key, "list of texts expected");
    for (const auto& item : v) {
        if (!item.is_string()) fail(key, "list of texts expected");
    }
    return v;
}

ordered_json requireObject(const ordered_json& v, const std::string& key) {
    if (!v.is_object()) fail(key, "object expected");
    return v;
}

// Reads one non-preset key into its written form; null means "absent".
ordered_json readValue(Kind kind, const ordered_json& v, const std::string& key) {
    if (v.is_null()) return nullptr;
    switch (kind) {
        case Kind::Text:
            return readText(v, key);
        case Kind::Colour:
            // Decoding and encoding again checks the colour and stores the converter's written
            // form, which color() later parses from a string.
            return ColorConverterNullable::toJson(ColorConverterNullable::fromJson(v, key.c_str()));
        case Kind::Number:
            // Stores what the converter writes, not the raw input; number() gives a result only
            // when that form is a JSON number.
            return DoubleNullableStringConverter::toJson(
                DoubleNullableStringConverter::fromJson(v));
        // Kept without a type check, so whoever reads such a key must cope with every JSON type,
        // as isDefaultUpperCase does for "caps".
        case Kind::Any:
            return v;
        case Kind::TextList:
            return readTextList(v, key);
        case Kind::Theme:
            // An unknown theme is not an error: "blue" yields null, the key is left out, and
            // colorTheme() then gives none.
            if (v == "light" || v == "dark") return v;
            return nullptr;
        case Kind::FontStylesKind:
            return FontStyles::fromJson(v).toJson();
        case Kind::ColorStylesKind:
            return ColorStyles::fromJson(v).toJson();
        case Kind::Maps: {
            requireObject(v, key);
            ordered_json out = ordered_json::object();
            for (const char* k :
                 {"map_service", "homescreen_map", "map_style", "api_key", "yandex_web_api_key"}) {
                // Missing fields are written as explicit nulls, so the result has all five:
                // {"api_key": "k"} comes back with the other four set to null. Fields outside the
                // list are dropped.
                out[k] = readText(jsonField(v, k), key);
            }
            return out;
        }
        case Kind::Questionnaire: {
            requireObject(v, key);
            ordered_json out = ordered_json::object();
            for (const char* k : {"sex", "email", "last_name", "birth_date", "first_name"}) {
                // Unlike the map settings, missing fields are left out here, and present ones are
                // kept without a type check.
                if (const auto& f = jsonField(v, k); !f.is_null()) out[k] = f;
            }
            return out;
        }
        case Kind::Schedule: {
            requireObject(v, key);
            ordered_json out = ordered_json::object();
            // Entry names are free, but each interval is cut down to its two ends, with a missing
            // end as empty text: {"lunch": {"from": "10:00"}} becomes {"lunch": {"from": "10:00",
            // "to": ""}}. A null interval throws.
            for (const auto& [name, interval] : v.items()) {
                requireObject(interval, key);
                out[name] = {{"from", readText(jsonField(interval, "from"), key, true)},
                             {"to", readText(jsonField(interval, "to"), key, true)}};
            }
            return out;
        }
        case Kind::ButtonBars: {
            if (!v.is_array()) fail(key, "list expected");
            ordered_json out = ordered_json::array();
            for (const auto& item : v) {
                requireObject(item, key);
                ordered_json b = {{"link", readText(jsonField(item, "link"), key, true)}};
                // Absent labels stay absent, while an absent link has already become an empty
                // text.
                if (const auto& labels = jsonField(item, "labels"); !labels.is_null())
                    b["labels"] = labels;
                out.push_back(b);
            }
            return out;
        }
        case Kind::TapBars: {
            if (!v.is_array()) fail(key, "list expected");
            ordered_json out = ordered_json::array();
            for (const auto& item : v) {
                requireObject(item, key);
                const auto& order = jsonField(item, "order");
                // A missing order counts as 0, and a fractional one is cut toward zero and written
                // as an integer: 2.9 gives 2 and -2.9 gives -2.
                if (!order.is_null() && !order.is_number()) fail(key, "number expected at order");
                out.push_back({{"deeplink", readText(jsonField(item, "deeplink"), key, true)},
                               {"icon", readText(jsonField(item, "icon"), key, true)},
                               {"icon_active", readText(jsonField(item, "icon_active"), key, true)},
                               {"order", order.is_null() ? 0
                                                         : static_cast<long long>(
                                                               std::trunc(order.get<double>()))}});
            }
            return out;
        }
        case Kind::Onboarding: {
            requireObject(v, key);
            // Runs only for its checks: each entry must be a list of texts, and the input is then
            // returned as it came.
            for (const auto& [name, list] : v.items()) readTextList(list, key);
            return v;
        }
        // fromJson handles the presets in its own switch, so they do not get here. Naming them
        // instead of using a default lets a compiler warn when a new Kind has no case.
        case Kind::PresetBasic:
        case Kind::PresetClassic:
        case Kind::PresetModern:
            break;
    }
    return nullptr;
}

// Compares contents, not pointers, and returns null for a key without a row. The result points
// into the static table, so it needs no owner.
const DesignConfig::KeySpec* specOf(std::string_view key) {
    for (const auto& s : DesignConfig::keys()) {
        if (key == s.key) return &s;
    }
    return nullptr;
}
}  // namespace

// An empty object gives a config with nothing set. One bad value throws out of the whole read, so
// a half-filled config is never returned.
DesignConfig DesignConfig::fromJson(const ordered_json& j) {
    if (!j.is_object()) throw DesignDecodeError(QStringLiteral("DesignConfig must be an object"));
    DesignConfig c;
    for (const auto& spec : keys()) {
        const auto& v = jsonField(j, spec.key);
        // An explicit null counts as a missing key, so {"caps": null} reads the same as {}.
        if (v.is_null()) continue;
        // Presets go to their typed members and not into m_values, so value() finds none for a
        // preset key.
        switch (spec.kind) {
            case Kind::PresetBasic:
                c.designConfigBasic = DesignConfigBasicOptional::fromJson(v);
                break;
            case Kind::PresetClassic:
                c.designConfigClassic = DesignConfigClassicOptional::fromJson(v);
                break;
            case Kind::PresetModern:
                c.designConfigModern = DesignConfigModernOptional::fromJson(v);
                break;
            default: {
                auto read = readValue(spec.kind, v, spec.key);
                // Null readings are not stored, so a key found in m_values has a real value and
                // the getters need no separate null case.
                if (!read.is_null()) c.m_values[spec.key] = std::move(read);
            }
        }
    }
    // The decoded styles are cached here because fontStyles() and colorStyles() look only at these
    // members. Testing with contains first matters, since the non-const operator[] would insert a
    // null entry for a missing key.
    if (c.m_values.contains("font_styles"))
        c.m_fontStyles = FontStyles::fromJson(c.m_values["font_styles"]);
    if (c.m_values.contains("color_styles"))
        c.m_colorStyles = ColorStyles::fromJson(c.m_values["color_styles"]);
    return c;
}

// The cached styles are not written separately, as their written form is already in m_values. The
// preset members are public, so direct changes to them show up here.
ordered_json DesignConfig::toJson() const {
    ordered_json j = ordered_json::object();
    for (const auto& spec : keys()) {
        switch (spec.kind) {
            case Kind::PresetBasic:
                if (designConfigBasic) j[spec.key] = designConfigBasic->toJson();
                break;
            case Kind::PresetClassic:
                if (designConfigClassic) j[spec.key] = designConfigClassic->toJson();
                break;
            case Kind::PresetModern:
                if (designConfigModern) j[spec.key] = designConfigModern->toJson();
                break;
            default:
                if (auto it = m_values.find(spec.key); it != m_values.end()) j[spec.key] = *it;
        }
    }
    return j;
}

// Returns a copy, so changing the result leaves this config as it was.
std::optional<ordered_json> DesignConfig::value(std::string_view key) const {
    auto it = m_values.find(std::string(key));
    if (it == m_values.end()) return std::nullopt;
    return *it;
}

// Goes by the stored JSON type, not the kind in the table, so a text held under an Any key such as
// "caps" is returned too.
std::optional<QString> DesignConfig::text(std::string_view key) const {
    auto v = value(key);
    if (!v || !v->is_string()) return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

std::optional<ArgbColor> DesignConfig::color(std::string_view key) const {
    const auto* spec = specOf(key);
    auto v = value(key);
    // The kind check also guards the get call below, which throws on a non-string. A Text key such
    // as "splash_screen_surface_color" gives none here, whatever its name suggests.
    if (!spec || spec->kind != Kind::Colour || !v) return std::nullopt;
    return DesignValues::asColor(QString::fromStdString(v->get<std::string>()));
}

std::optional<double> DesignConfig::number(std::string_view key) const {
    auto v = value(key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

DesignConfig DesignConfig::copyWithValue(std::string_view key, const ordered_json& v) const {
    const auto* spec = specOf(key);
    // Refused here because fromJson passes over keys without a row, and the new value would vanish
    // silently.
    if (!spec)
        throw DesignDecodeError(QStringLiteral("unknown design key [%1]")
                                    .arg(QString::fromUtf8(key.data(), key.size())));
    ordered_json j = toJson();
    if (v.is_null()) {
        j.erase(std::string(key));
    } else {
        j[std::string(key)] = v;
    }
    // Reading the whole record again checks the new value and rebuilds the cached styles; this
    // object stays unchanged even when the read throws.
    return fromJson(j);
}

// Replaces all three presets at once: an empty argument clears that preset rather than keeping the
// current one. No JSON round trip is needed, since presets live outside m_values.
DesignConfig DesignConfig::copyWithPresets(std::optional<DesignConfigBasicOptional> basic,
                                           std::optional<DesignConfigClassicOptional> classic,
                                           std::optional<DesignConfigModernOptional> modern) const {
    DesignConfig c = *this;
    c.designConfigBasic = std::move(basic);
    c.designConfigClassic = std::move(classic);
    c.designConfigModern = std::move(modern);
    return c;
}

std::optional<ColorTheme> DesignConfig::colorTheme() const {
    // An empty optional equals neither text, so a missing theme falls through to none.
    const auto t = text("color_theme");
    if (t == QStringLiteral("light")) return ColorTheme::light;
    if (t == QStringLiteral("dark")) return ColorTheme::dark;
    return std::nullopt;
}

bool DesignConfig::isDefaultUpperCase() const {
    const auto caps = value("caps");
    // Upper case is the default: a missing "caps" counts as true, and so does a value that asBool
    // cannot read. A list or object leaves the variant empty.
    if (!caps) return true;
    QVariant v;
    if (caps->is_boolean()) {
        v = caps->get<bool>();
    } else if (caps->is_number()) {
        v = caps->get<double>();
    } else if (caps->is_string()) {
        v = QString::fromStdString(caps->get<std::string>());
    }
    return asBool(v).value_or(true);
}

ProductImageShape DesignConfig::getProductImageShape() const {
    // Only the exact text "rectangle" selects that shape; a missing key or another text means
    // square.
    return text("product_image_shape") == QStringLiteral("rectangle") ? ProductImageShape::rectangle
                                                                      : ProductImageShape::square;
}
