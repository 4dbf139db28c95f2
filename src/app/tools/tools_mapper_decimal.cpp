/*
 * Lays out amounts as text in a chain: twoAfterDot() pads the fraction, group() splits the integer
 * part, and optionalDot() drops a zero fraction. The money_text steps work on plain strings, so
 * they do not depend on the number type.
 */
#include "app/tools/tools_mapper_decimal.h"

namespace money_text {

QString padTwoDigits(QString text) {
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0) return text + QStringLiteral(".00");
    if (text.size() - dot - 1 == 1) text += u'0';
    return text;
}

// Expects padded text, because the point is written even when the input has none: "5" would become
// "5.".
QString group(const QString& twoDigitsText) {
    const qsizetype dot = twoDigitsText.indexOf(u'.');
    const QString integerPart = dot < 0 ? twoDigitsText : twoDigitsText.left(dot);
    const QString fraction = dot < 0 ? QString() : twoDigitsText.mid(dot + 1);
    QString grouped;
    grouped.reserve(integerPart.size() + integerPart.size() / 3 + fraction.size() + 1);
    const qsizetype n = integerPart.size();
    for (qsizetype i = 0; i < n; ++i) {
        // i counts characters from the left; (n - i) is the position from the right.
        if (i > 0 && (n - i) % 3 == 0) grouped += groupSeparator;
        grouped += integerPart.at(i);
    }
    return grouped + u'.' + fraction;
}

QString optionalDot(const QString& groupedText) {
    const qsizetype dot = groupedText.indexOf(u'.');
    if (dot < 0) return groupedText;
    const QStringView fraction = QStringView(groupedText).mid(dot + 1);
    // Only these two spellings count as zero; "5.000" keeps its fraction.
    if (fraction == u"0" || fraction == u"00") return groupedText.left(dot);
    return groupedText;
}

}  // namespace money_text

QString ToolsMapperDecimal::twoAfterDot(const Decimal& value) const {
    return money_text::padTwoDigits(value.toString());
}

QString ToolsMapperDecimal::roundPrice_twoAfterDot(const Decimal& value) const {
    return money_text::group(twoAfterDot(value));
}

QString ToolsMapperDecimal::roundPrice_optionalDot(const Decimal& value) const {
    return money_text::optionalDot(roundPrice_twoAfterDot(value));
}

int ToolsMapperDecimal::decimalPlaces(const Decimal& value) const {
    // Rounding comes first: 3.004 becomes "3.00" and gives 0, while 3.5 becomes "3.50" and gives
    // 2.
    const QString fixed = value.toStringAsFixed(2);
    const qsizetype dot = fixed.indexOf(u'.');
    for (qsizetype i = dot + 1; dot >= 0 && i < fixed.size(); ++i) {
        if (fixed.at(i) != u'0') return 2;
    }
    return 0;
}

Decimal ToolsMapperDecimal::roundByRule(const Decimal& value, RoundingRule rule) const {
    switch (rule) {
        case RoundingRule::none:
            return value;
        case RoundingRule::down:
            return value.floor();
        case RoundingRule::up:
            return value.ceil();
    }
    // Reached only by a value outside the enumerators, which leaves the amount unrounded.
    return value;
}
