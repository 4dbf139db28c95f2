/*
 * Turns marked-up promotion names into coloured spans, keeps prices in dish names unbroken and
 * finds a font size that fits. A name travels as a list of items: prepareText drops the hidden
 * part and returns one plain item, splitByPromocode and splitByColors cut that list in place, and
 * buildSpans maps each item to a span. Only items still of type text are cut, so whichever split
 * runs first owns its piece, and tags of later splits inside it stay as written.
 */
#include "app/libs/orvane_core/tools/tools_rich_text.h"

#include <cmath>

#include "support/libs/logger/logger.h"

// Parallel to colorTags by index: splitByColors gives text marked by tag i the type at i, so both
// arrays must change together.
const std::array<TextItemType::Value, 18> TextItemType::colors{
    plain_1, plain_2,   basic_1,   basic_2,     basic_3,  dark_1, dark_2, superdark, light,
    general, generalV2, secondary, secondaryV2, tertiary, green,  error,  success,   hint};

const std::array<QString, 18> ToolsRichText::colorTags{
    QStringLiteral("@PLAIN_1@"),      QStringLiteral("@PLAIN_2@"),    QStringLiteral("@BASIC_1@"),
    QStringLiteral("@BASIC_2@"),      QStringLiteral("@BASIC_3@"),    QStringLiteral("@DARK_1@"),
    QStringLiteral("@DARK_2@"),       QStringLiteral("@SUPERDARK@"),  QStringLiteral("@LIGHT@"),
    QStringLiteral("@GENERAL@"),      QStringLiteral("@GENERAL_V2@"), QStringLiteral("@SECONDARY@"),
    QStringLiteral("@SECONDARY_V2@"), QStringLiteral("@TERTIARY@"),   QStringLiteral("@GREEN@"),
    QStringLiteral("@ERROR@"),        QStringLiteral("@SUCCESS@"),    QStringLiteral("@HINT@")};

// names follows the enum order and needs an entry for each value; a value beyond the table gives
// an empty string.
QString TextItemType::name(Value type) {
    static const std::array<const char*, 21> names{
        "text",      "promocode",   "accent",   "plain_1",   "plain_2", "basic_1", "basic_2",
        "basic_3",   "dark_1",      "dark_2",   "superdark", "light",   "general", "generalV2",
        "secondary", "secondaryV2", "tertiary", "green",     "error",   "success", "hint"};
    const auto index = static_cast<std::size_t>(type);
    return index < names.size() ? QString::fromLatin1(names[index]) : QString();
}

QString TextItem::toString() const {
    return QStringLiteral("TextItem(text[") + text + QStringLiteral("] type[") +
           TextItemType::name(type) + QStringLiteral("] args[") + args + QStringLiteral("])");
}

QList<TextItem> ToolsRichText::prepareText(const QString& text) {
    // Greedy across lines: everything from the first hide mark to the last one goes. A lone
    // mark has no partner and stays as written.
    QString visible = text;
    const qsizetype first = visible.indexOf(tagHide);
    if (first >= 0) {
        const qsizetype last = visible.lastIndexOf(tagHide);
        // Requires two marks that do not overlap: in "!hide!hide!" the matches start at 0 and 5,
        // closer than the 6 characters of a mark, so nothing is cut.
        if (last >= first + tagHide.size()) visible.remove(first, last + tagHide.size() - first);
    }
    return {TextItem{visible, TextItemType::text}};
}

void ToolsRichText::splitByPromocode(QList<TextItem>& items) {
    _splitByDoubleTag(items, tagPromocode, TextItemType::promocode);
}

void ToolsRichText::splitByColors(QList<TextItem>& items) {
    // Order matters: each pass sees only the plain pieces left by the ones before it, and tags are
    // paired within one item, not across items.
    for (std::size_t i = 0; i < colorTags.size(); ++i)
        _splitByDoubleTag(items, colorTags[i], TextItemType::colors[i]);
}

void ToolsRichText::_splitByDoubleTag(QList<TextItem>& items, const QString& tag,
                                      TextItemType::Value type) {
    qsizetype i = 0;
    while (i < items.size()) {
        if (items[i].type != TextItemType::text) {
            ++i;
            continue;
        }
        auto pieces = _parseTextItems(items[i].text, tag, type);
        if (!pieces) {
            ++i;
            continue;
        }
        items.removeAt(i);
        for (qsizetype k = 0; k < pieces->size(); ++k) items.insert(i + k, pieces->at(k));
        // Steps over the new pieces; those still plain were already searched for this tag.
        i += pieces->size();
    }
}

std::optional<QList<TextItem>> ToolsRichText::_parseTextItems(const QString& text,
                                                              const QString& tag,
                                                              TextItemType::Value type) {
    QList<qsizetype> at;
    for (qsizetype from = text.indexOf(tag, 0, Qt::CaseInsensitive); from >= 0;
         from = text.indexOf(tag, from + tag.size(), Qt::CaseInsensitive))
        at.append(from);
    if (at.isEmpty()) return std::nullopt;

    // Pieces alternate plain and tagged; after an unpaired last tag the rest of the text is
    // tagged, as the back office's editor previews it.
    QList<TextItem> pieces;
    qsizetype start = 0;
    // Runs one round more than there are tags, since n tags bound n + 1 pieces. In
    // "a!code!b!code!c" the tags sit at 1 and 8, so k = 0, 1, 2 yield plain "a", tagged "b", plain
    // "c".
    for (qsizetype k = 0; k <= at.size(); ++k) {
        const qsizetype end = k < at.size() ? at[k] : text.size();
        const QString piece = text.mid(start, end - start);
        // Empty pieces are dropped but k still advances, so a name that starts with a tag begins
        // with a tagged piece.
        if (!piece.isEmpty())
            pieces.append(TextItem{piece, k % 2 == 0 ? TextItemType::text : type});
        start = end + tag.size();
    }
    // A single plain piece means that no text got tagged, as in "a!code!", so the item is left
    // whole with its tag.
    if (pieces.size() >= 2 || (pieces.size() == 1 && pieces.first().type != TextItemType::text))
        return pieces;
    return std::nullopt;
}

QList<RichTextSpan> ToolsRichText::buildSpans(const QList<TextItem>& items,
                                              std::optional<ArgbColor> baseColor, bool upperCase,
                                              Preset preset) {
    const ArgbColor base = baseColor.value_or(0xFFFFFFFF);
    QList<RichTextSpan> spans;
    spans.reserve(items.size());
    for (const auto& item : items) {
        RichTextSpan span;
        span.text = upperCase ? item.text.toUpper() : item.text;
        span.type = item.type;
        span.color = base;
        // Promo codes and accents name a text role besides the base colour; colour types keep the
        // base colour for the text and name a marker role instead.
        if (item.type == TextItemType::promocode || item.type == TextItemType::accent)
            span.colorRole = QStringLiteral("general");
        if (TextItemType::isColor(item.type)) span.markerRole = markerColorRole(item.type, preset);
        spans.append(span);
    }
    return spans;
}

namespace {
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

constexpr QChar kNoBreakSpace(0x00A0);
constexpr QChar kRouble(0x20BD);

// Replaces every "<digits> <digits> ₽" (two groups) or "<digits> ₽" (one group), keeping the
// numbers and joining them with no-break spaces, left to right like a global regex replace.
// Each digit run is looked at once: a match can only start where a run starts.
QString joinPrice(const QString& text, bool twoGroups) {
    const qsizetype n = text.size();
    auto runEnd = [&](qsizetype from) {
        while (from < n && isAsciiDigit(text[from])) ++from;
        return from;
    };
    QString out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        if (!isAsciiDigit(text[i])) {
            out += text[i++];
            continue;
        }
        const qsizetype j = runEnd(i);
        if (j < n && text[j] == u' ') {
            qsizetype tail = j;  // where " ₽" must follow
            if (twoGroups) {
                const qsizetype k = runEnd(j + 1);
                // -1 records that no digits follow the space, as in "5 ₽", which is left to the
                // one-group pass.
                tail = k > j + 1 ? k : -1;
            }
            if (tail >= 0 && tail + 1 < n && text[tail] == u' ' && text[tail + 1] == kRouble) {
                out += text.mid(i, j - i);
                out += kNoBreakSpace;
                if (twoGroups) {
                    out += text.mid(j + 1, tail - j - 1);
                    out += kNoBreakSpace;
                }
                out += kRouble;
                i = tail + 2;
                continue;
            }
        }
        // No price starts at this run, so it is copied alone and the scan goes on: "1 200 300 ₽"
        // can still match from 200.
        out += text.mid(i, j - i);
        i = j;
    }
    return out;
}
}  // namespace

QString ToolsRichText::prepareDishName(const QString& text) {
    // Two groups go first, which joins all of "1 200 ₽". Run first, the one-group pass would make
    // the space before the sign a no-break one, and the wider pattern would no longer match.
    return joinPrice(joinPrice(text, true), false);
}

// Some roles hold in every preset, others only in some: hint shows in classic alone, superdark in
// basic and classic. Outside its presets a type gives transparent. The role strings differ from
// TextItemType::name, for example general_v2 against generalV2.
QString ToolsRichText::markerColorRole(TextItemType::Value type, Preset preset) {
    using T = TextItemType;
    const bool basic = preset == Preset::basic;
    const bool classic = preset == Preset::classic;
    const bool modern = preset == Preset::modern;
    auto role = [&](bool shown, const char* name) {
        return shown ? QString::fromLatin1(name) : transparent;
    };
    switch (type) {
        case T::plain_1:
            return role(true, "plain_1");
        case T::basic_1:
            return role(true, "basic_1");
        case T::basic_2:
            return role(true, "basic_2");
        case T::basic_3:
            return role(true, "basic_3");
        case T::dark_1:
            return role(true, "dark_1");
        case T::general:
            return role(true, "general");
        case T::secondary:
            return role(true, "secondary");
        case T::error:
            return role(true, "error");
        case T::success:
            return role(true, "success");
        case T::plain_2:
            return role(basic, "plain_2");
        case T::light:
            return role(basic, "light");
        case T::generalV2:
            return role(basic, "general_v2");
        case T::secondaryV2:
            return role(basic, "secondary_v2");
        case T::dark_2:
            return role(classic, "dark_2");
        case T::superdark:
            return role(basic || classic, "superdark");
        case T::tertiary:
            return role(classic || modern, "tertiary");
        case T::green:
            return role(basic || modern, "green");
        case T::hint:
            return role(classic, "hint");
        case T::text:
        case T::promocode:
        case T::accent:
            break;
    }
    return transparent;
}

// Tries the base size, then binary-searches whole sizes from half of it upwards. The search relies
// on fits being monotonic: if a size fits, each smaller one must fit too, or the largest may be
// missed.
double ToolsRichText::_calculateFontSize(double baseSize, double textScale,
                                         const std::function<bool(double size)>& fits) {
    // A size the design cannot mean (none, zero, negative) falls back to the default start
    // size; a huge one is capped so the search stays short and exact in whole numbers.
    constexpr double kDefaultSize = 60;
    constexpr double kMaxSize = 10000;
    double f = baseSize;
    if (!std::isfinite(f) || f <= 0) {
        logW(QStringLiteral("Недопустимый размер шрифта [%1], взят [%2]")
                 .arg(baseSize)
                 .arg(kDefaultSize));
        f = kDefaultSize;
    }
    f = std::min(f, kMaxSize);

    const double g = f;  // the base size clamped to [F / 2, F]
    if (fits(g)) return g * textScale;

    auto lo = static_cast<qint64>(std::floor(f / 2));
    auto hi = static_cast<qint64>(std::ceil(g));
    bool found = false;
    // With base 25 and 18 as the largest fitting size, lo is 12 and hi 25; 18 fits, then 22, 20
    // and 19 do not, which leaves hi at 18.
    while (hi >= lo) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (fits(static_cast<double>(mid))) {
            found = true;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    // If nothing fitted, lo never moved and hi ended one below it, so hi + 1 is the lower bound,
    // 12 for base 25, returned although it did not fit.
    return static_cast<double>(found ? hi : hi + 1) * textScale;
}
