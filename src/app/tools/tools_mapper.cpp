#include "app/tools/tools_mapper.h"

#include <charconv>
#include <cmath>

#include "app/tools/tools_mapper_decimal.h"

QString ToolsMapper::twoAfterDot(double value) const {
    // Point counts are finite; anything else shows as nothing rather than garbage.
    if (!std::isfinite(value)) return QStringLiteral("0.00");
    // trunc in doubles equals a 64-bit truncation wherever that fits, and needs no range
    // check beyond it; + 0.0 turns -0 into 0 like an integer would.
    const double cut = std::trunc(value * 100) + 0.0;
    const double hundredths = cut / 100 + 0.0;
    char buffer[512];  // the widest finite double in fixed form has 309 integer digits
    // Shortest text that reads back as the same real, never in exponent form.
    const auto res =
        std::to_chars(buffer, buffer + sizeof buffer, hundredths, std::chars_format::fixed);
    if (res.ec != std::errc()) return QStringLiteral("0.00");
    const QString text = QString::fromLatin1(buffer, res.ptr - buffer);
    return money_text::padTwoDigits(text);
}

QString ToolsMapper::roundPrice_twoAfterDot(double value) const {
    return money_text::group(twoAfterDot(value));
}

QString ToolsMapper::roundPrice_optionalDot(double value) const {
    return money_text::optionalDot(roundPrice_twoAfterDot(value));
}
