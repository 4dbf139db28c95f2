/*
 * Converts design values between their JSON forms and TextStyle or ArgbColor. The converters check
 * the JSON shape and put the key into their errors, while the DesignValues helpers parse single
 * texts and numbers. Optional numbers that cannot be read become empty, but a bad colour or a
 * style without a font family throws DesignDecodeError. Letter spacing changes unit on the way:
 * percent of the font size in JSON, pixels in memory.
 */
#include "app/libs/orvane_core/models/design_values.h"

#include <cmath>

TextStyle TextStyle::preset(const char* family, double size, double letterSpacing, double height,
                            double wght, double wdth) {
    TextStyle s;
    s.fontFamily = QString::fromUtf8(family);
    s.fontSize = size;
    // Unset values stay empty instead of holding NaN, since a stored NaN would make a style
    // unequal to its own copy under the defaulted comparison.
    if (!std::isnan(letterSpacing)) s.letterSpacing = letterSpacing;
    if (!std::isnan(height)) s.height = height;
    if (!std::isnan(wght)) s.fontVariations.emplace_back(QStringLiteral("wght"), wght);
    if (!std::isnan(wdth)) s.fontVariations.emplace_back(QStringLiteral("wdth"), wdth);
    return s;
}

std::optional<double> TextStyle::variation(const QString& axis) const {
    for (const auto& [name, value] : fontVariations) {
        if (name == axis) return value;
    }
    return std::nullopt;
}

TextStyle TextStyle::withFontSize(double size) const {
    TextStyle s = *this;
    s.fontSize = size;
    return s;
}

namespace DesignValues {

ArgbColor asColor(const QString& text) {
    QString t = text;
    // Six digits, with or without '#', get an opaque alpha. The prefix goes before the '#', which
    // is then cut out: "#FF1E1E" becomes "ff#FF1E1E", then "ffFF1E1E". "#80FF1E1E" has nine
    // characters and keeps its own alpha.
    if (t.size() == 6 || t.size() == 7) t.prepend(QStringLiteral("ff"));
    const auto hash = t.indexOf(u'#');
    if (hash >= 0) t.remove(hash, 1);
    // Sixteen hexadecimal digits fill 64 bits, so the conversion below cannot overflow.
    bool hex = !t.isEmpty() && t.size() <= 16;
    for (const QChar c : t)
        hex = hex && ((c >= u'0' && c <= u'9') || (c.toLower() >= u'a' && c.toLower() <= u'f'));
    if (!hex) throw DesignDecodeError(QStringLiteral("not a colour [%1]").arg(text));
    // Wider texts keep their low 32 bits, as a 32-bit colour does.
    return static_cast<ArgbColor>(t.toULongLong(nullptr, 16) & 0xFFFFFFFFull);
}

QString colorText(ArgbColor color) {
    // Padding to eight digits keeps a low alpha: 0x0000FF00 gives "#0000ff00". At nine characters
    // asColor adds no alpha, so the value reads back unchanged.
    return u'#' + QStringLiteral("%1").arg(color, 8, 16, QLatin1Char('0'));
}

std::optional<double> asDoubleNullable(const ordered_json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_number()) return value.get<double>();
    // Other JSON types go through their dumped text, so true or an array fails the number parse
    // and gives none. Blanks inside a text vanish too: "1 200" reads as 1200.
    QString text = value.is_string() ? QString::fromStdString(value.get<std::string>())
                                     : QString::fromStdString(value.dump());
    text.remove(u' ');
    text.remove(u'\t');
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return d;
}

QString reduceFontFamily(const QString& family) {
    QString f = family;
    if (const auto slash = f.lastIndexOf(u'/'); slash >= 0) f = f.mid(slash + 1);
    if (const auto dot = f.indexOf(u'.'); dot >= 0) f = f.left(dot);
    return f;
}

}  // namespace DesignValues

std::optional<ArgbColor> ColorConverterNullable::fromJson(const ordered_json& value,
                                                          const char* key) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string())
        throw DesignDecodeError(
            QStringLiteral("colour expected at [%1]").arg(QString::fromUtf8(key)));
    try {
        return DesignValues::asColor(QString::fromStdString(value.get<std::string>()));
    } catch (const DesignDecodeError& e) {
        // asColor knows only the text, so the key is added here.
        throw DesignDecodeError(e.toString() +
                                QStringLiteral(" at [%1]").arg(QString::fromUtf8(key)));
    }
}

ordered_json ColorConverterNullable::toJson(const std::optional<ArgbColor>& color) {
    if (!color) return nullptr;
    return DesignValues::colorText(*color).toStdString();
}

TextStyle TextStyleConverter::fromJson(const ordered_json& value, const char* key) {
    const QString where = QString::fromUtf8(key);
    if (!value.is_object())
        throw DesignDecodeError(QStringLiteral("text style expected at [%1]").arg(where));
    const auto& family = jsonField(value, "font_family");
    if (!family.is_string())
        throw DesignDecodeError(QStringLiteral("font_family missing at [%1]").arg(where));
    TextStyle s;
    s.fontFamily =
        DesignValues::reduceFontFamily(QString::fromStdString(family.get<std::string>()));
    s.fontSize = DesignValues::asDoubleNullable(jsonField(value, "size"));
    s.height = DesignValues::asDoubleNullable(jsonField(value, "height"));
    const auto spacing = DesignValues::asDoubleNullable(jsonField(value, "letter_spacing"));
    // Percent to pixels: 2 at size 20 gives 0.4. Without a size there is nothing to scale by and
    // the spacing is dropped.
    if (spacing && s.fontSize) s.letterSpacing = *s.fontSize * *spacing / 100.0;
    // Weight goes in before width, as in preset, because the comparison of styles depends on the
    // order in the vector.
    if (auto w = DesignValues::asDoubleNullable(jsonField(value, "weight")))
        s.fontVariations.emplace_back(QStringLiteral("wght"), *w);
    if (auto w = DesignValues::asDoubleNullable(jsonField(value, "width")))
        s.fontVariations.emplace_back(QStringLiteral("wdth"), *w);
    return s;
}

ordered_json TextStyleConverter::toJson(const TextStyle& s) {
    ordered_json j = ordered_json::object();
    j["size"] = DoubleNullableStringConverter::toJson(s.fontSize);
    j["height"] = DoubleNullableStringConverter::toJson(s.height);
    j["font_family"] = s.fontFamily.toStdString();
    // Reverses the scaling in fromJson, 0.4 * 100 / 20 = 2, and writes null where a missing or
    // zero size makes the division impossible.
    if (s.letterSpacing && s.fontSize && *s.fontSize != 0) {
        j["letter_spacing"] = *s.letterSpacing * 100.0 / *s.fontSize;
    } else {
        j["letter_spacing"] = nullptr;
    }
    if (auto w = s.variation(QStringLiteral("wght"))) j["weight"] = *w;
    if (auto w = s.variation(QStringLiteral("wdth"))) j["width"] = *w;
    return j;
}

std::optional<TextStyle> TextStyleConverterNullable::fromJson(const ordered_json& value,
                                                              const char* key) {
    if (value.is_null()) return std::nullopt;
    return TextStyleConverter::fromJson(value, key);
}
