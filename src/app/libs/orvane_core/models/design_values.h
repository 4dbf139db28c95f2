#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "support/errors/app_error.h"
#include "support/libs/records/json_serializable_model.h"

// A colour as its 32-bit ARGB value: exact on the way in and out of JSON.
using ArgbColor = quint32;

// A design record that cannot be read; the message names the key.
class DesignDecodeError : public AppError {
public:
    using AppError::AppError;
};

struct TextStyle {
    QString fontFamily;
    std::optional<double> fontSize;
    std::optional<double> letterSpacing;                     // logical pixels
    std::optional<double> height;                            // multiple of the size
    std::vector<std::pair<QString, double>> fontVariations;  // "wght", then "wdth"
    QStringList fontFamilyFallback{QStringLiteral("Pragmatica")};

    bool operator==(const TextStyle&) const = default;

    // Built-in styles: NaN marks a value the style does not set.
    static TextStyle preset(const char* family, double size, double letterSpacing, double height,
                            double wght, double wdth);
    std::optional<double> variation(const QString& axis) const;
    TextStyle withFontSize(double size) const;
};

// Readers and writers of the design JSON value forms.
namespace DesignValues {
// #RRGGBB, RRGGBB and #AARRGGBB; anything that is not hexadecimal throws.
ArgbColor asColor(const QString& text);
QString colorText(ArgbColor color);
// A number, or a text that reads as one once blanks are removed; otherwise none.
std::optional<double> asDoubleNullable(const ordered_json& value);
// "fonts/Pragmatica.ttf" -> "Pragmatica".
QString reduceFontFamily(const QString& family);
}  // namespace DesignValues

struct ColorConverterNullable {
    static std::optional<ArgbColor> fromJson(const ordered_json& value, const char* key);
    static ordered_json toJson(const std::optional<ArgbColor>& color);
};

struct DoubleNullableStringConverter {
    static std::optional<double> fromJson(const ordered_json& value) {
        return DesignValues::asDoubleNullable(value);
    }
    static ordered_json toJson(const std::optional<double>& v) {
        return v ? ordered_json(*v) : ordered_json();
    }
};

struct TextStyleConverter {
    static TextStyle fromJson(const ordered_json& value, const char* key);
    static ordered_json toJson(const TextStyle& style);
};

struct TextStyleConverterNullable {
    static std::optional<TextStyle> fromJson(const ordered_json& value, const char* key);
    static ordered_json toJson(const std::optional<TextStyle>& style) {
        return style ? TextStyleConverter::toJson(*style) : ordered_json();
    }
};

// Field of an object, or null when the key is missing.
inline const ordered_json& jsonField(const ordered_json& object, const char* key) {
    static const ordered_json none;
    if (!object.is_object()) return none;
    auto it = object.find(key);
    return it == object.end() ? none : *it;
}
