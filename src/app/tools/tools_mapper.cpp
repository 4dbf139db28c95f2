#include "app/tools/tools_mapper.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/tools/tools_mapper_decimal.h"

QString ToolsMapper::twoAfterDot(double value) const {
    // Point counts are finite; anything else shows as nothing rather than garbage.
    if (!std::isfinite(value)) return QStringLiteral("0.00");
    // Cut the shortest text that reads back as the same real, never the binary value times
    // 100: 8.2 * 100 is 819.999..., which would show 8.19.
    char buffer[512];  // the widest finite double in fixed form has 309 integer digits
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (res.ec != std::errc()) return QStringLiteral("0.00");
    QString text = QString::fromLatin1(buffer, res.ptr - buffer);
    if (const qsizetype dot = text.indexOf(u'.'); dot >= 0)
        text.truncate(std::min(text.size(), dot + 3));
    // A cut to zero has no sign: -0.001 shows 0.00, as an integer cut would.
    if (text.startsWith(u'-') &&
        std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; }))
        text.remove(0, 1);
    return money_text::padTwoDigits(text);
}

QString ToolsMapper::roundPrice_twoAfterDot(double value) const {
    return money_text::group(twoAfterDot(value));
}

QString ToolsMapper::roundPrice_optionalDot(double value) const {
    return money_text::optionalDot(roundPrice_twoAfterDot(value));
}
