#pragma once

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "app/libs/orvane_core/models/design_values.h"
#include "app/libs/orvane_core/services/service_orvane_design.h"

// What a segment of a promotion name is: plain text, a promo code, an accent, or one of the
// colour markers the back office may put around words.
struct TextItemType {
    enum Value {
        text,
        promocode,
        accent,
        plain_1,
        plain_2,
        basic_1,
        basic_2,
        basic_3,
        dark_1,
        dark_2,
        superdark,
        light,
        general,
        generalV2,
        secondary,
        secondaryV2,
        tertiary,
        green,
        error,
        success,
        hint
    };
    // The colour types, in the order their tags are split.
    static const std::array<Value, 18> colors;

    static bool isColor(Value type) { return type >= plain_1; }
    static QString name(Value type);
};

// One segment of a promotion name.
struct TextItem {
    QString text;
    TextItemType::Value type = TextItemType::text;
    QString args;
    bool flag = false;

    QString toString() const;
    bool operator==(const TextItem&) const = default;
};

// One run of a drawn name, as plain data: the painted item turns it into text layout.
struct RichTextSpan {
    QString text;
    TextItemType::Value type = TextItemType::text;
    // Colour role of the text ("general" for codes and accents); empty: drawn in `color`.
    QString colorRole;
    ArgbColor color = 0xFFFFFFFF;
    // Colour types only: the role of the marker behind the text, or "transparent".
    QString markerRole;

    bool operator==(const RichTextSpan&) const = default;
};

// Markup of promotion names and dish names. All steps are plain string scans, linear in the
// length of the name: names come from the back office and can be long.
class ToolsRichText {
public:
    using Preset = DesignSwitch::Preset;

    static inline const QString tagPromocode = QStringLiteral("!code!");
    static inline const QString tagHide = QStringLiteral("!hide!");
    static inline const QString transparent = QStringLiteral("transparent");
    // The tag of each colour type, in the order of `TextItemType::colors`.
    static const std::array<QString, 18> colorTags;

    // The text without its hidden parts, as one `text` item.
    static QList<TextItem> prepareText(const QString& text);
    static void splitByPromocode(QList<TextItem>& items);
    static void splitByColors(QList<TextItem>& items);

    // Spans in the base colour (white when none); codes and accents in role "general".
    static QList<RichTextSpan> buildSpans(const QList<TextItem>& items,
                                          std::optional<ArgbColor> baseColor, bool upperCase,
                                          Preset preset);

    // Prices keep their number and the rouble sign on one line.
    static QString prepareDishName(const QString& text);

    // Colour role drawn behind a coloured segment in that preset, or "transparent".
    static QString markerColorRole(TextItemType::Value type, Preset preset);

    // Splits every `text` item at the tag (any case); the pieces between pairs become `type`.
    static void _splitByDoubleTag(QList<TextItem>& items, const QString& tag,
                                  TextItemType::Value type);
    // The pieces of one text, or none when the item stays as it is.
    static std::optional<QList<TextItem>> _parseTextItems(const QString& text, const QString& tag,
                                                          TextItemType::Value type);

    // Largest whole font size between baseSize / 2 and baseSize for which `fits(size)` holds,
    // times the platform text scale; baseSize itself is tried first. `fits` takes the
    // unscaled size.
    static double _calculateFontSize(double baseSize, double textScale,
                                     const std::function<bool(double size)>& fits);
};
