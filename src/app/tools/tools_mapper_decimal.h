#pragma once

#include <QString>

#include "app/models/app_context.h"
#include "support/libs/records/decimal.h"

// Amount texts for exact decimals. Fixed rules, no locale: the POS decides the money, we only
// lay it out.
class ToolsMapperDecimal {
public:
    // Canonical text with at least two fraction digits; never rounds (0.125 stays 0.125).
    QString twoAfterDot(const Decimal& value) const;
    // The same, grouped by three with no-break spaces.
    QString roundPrice_twoAfterDot(const Decimal& value) const;
    // Grouped, without the fraction when it is zero.
    QString roundPrice_optionalDot(const Decimal& value) const;
    // 2 when the value rounded half away from zero to cents has a cent part, else 0.
    int decimalPlaces(const Decimal& value) const;
    Decimal roundByRule(const Decimal& value, RoundingRule rule) const;
};

namespace money_text {
inline constexpr QChar groupSeparator = QChar(0x00A0);
// "1234567.00" -> "1 234 567.00"; every character of the integer part counts, a minus too.
QString group(const QString& twoDigitsText);
// Drops a fraction that is exactly "0" or "00".
QString optionalDot(const QString& groupedText);
// Appends ".00" without a point, "0" after a single fraction digit.
QString padTwoDigits(QString text);
}  // namespace money_text
