#include "support/libs/rest/guest_data_mask.h"

#include <QRegularExpression>
#include <vector>

#include "support/libs/records/bounded_json.h"

namespace GuestDataMask {

namespace {
constexpr qsizetype kKeptDigits = 4;
// A JSON text inside a JSON text is opened this many levels deep, no further.
constexpr int kDeepestInnerText = 4;

QString letters(const QString& key) {
    QString out;
    out.reserve(key.size());
    for (const QChar c : key) {
        if (c.isLetterOrNumber()) out += c.toLower();
    }
    return out;
}

bool looksLikeJson(const std::string& text) {
    return !text.empty() && (text.front() == '{' || text.front() == '[');
}
}  // namespace

Kind kindOf(const QString& key) {
    if (key.size() > 64) return Kind::none;
    const QString k = letters(key);
    if (k.contains(u"phone") || k == u"tel" || k == u"mobile") return Kind::number;
    if (k == u"card" || k.contains(u"cardnumber") || k.contains(u"cardnum") ||
        k.contains(u"cardno") || k == u"pan")
        return Kind::number;
    if (k.contains(u"surname") || k.contains(u"lastname") || k.contains(u"familyname"))
        return Kind::surname;
    return Kind::none;
}

QString maskValue(Kind kind, const QString& value) {
    switch (kind) {
        case Kind::none:
            return value;
        case Kind::surname: {
            const QString trimmed = value.trimmed();
            if (trimmed.isEmpty()) return value;
            // A surrogate pair stays whole.
            const qsizetype first = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
            return trimmed.left(first) + u'.';
        }
        case Kind::number:
            break;
    }
    QString digits;
    for (const QChar c : value) {
        if (c.isDigit()) digits += c;
    }
    if (digits.isEmpty()) return value.isEmpty() ? value : QStringLiteral("***");
    // Four digits or fewer are no number to keep a tail of.
    if (digits.size() <= kKeptDigits) return QStringLiteral("***");
    return QStringLiteral("***") + digits.right(kKeptDigits);
}

namespace {
QString scalarText(const ordered_json& v) {
    return v.is_string() ? QString::fromStdString(v.get<std::string>())
                         : QString::fromStdString(v.dump());
}

// Masks the guest fields of `root` in place; `inner` counts the JSON texts around it.
void maskTree(ordered_json& root, int inner) {
    std::vector<ordered_json*> pending{&root};
    while (!pending.empty()) {
        ordered_json* node = pending.back();
        pending.pop_back();
        if (node->is_object()) {
            for (auto it = node->begin(); it != node->end(); ++it) {
                auto& v = it.value();
                const Kind kind = kindOf(QString::fromStdString(it.key()));
                if (kind != Kind::none && (v.is_string() || v.is_number())) {
                    v = maskValue(kind, scalarText(v)).toStdString();
                } else {
                    pending.push_back(&v);
                }
            }
        } else if (node->is_array()) {
            for (auto& e : *node) pending.push_back(&e);
        } else if (node->is_string() && inner < kDeepestInnerText &&
                   looksLikeJson(node->get_ref<const std::string&>())) {
            // A message inside a message: masked inside, written back only when changed.
            auto parsed = bounded_json::tryParse(node->get_ref<const std::string&>());
            if (parsed.is_discarded() || !(parsed.is_object() || parsed.is_array())) continue;
            ordered_json masked = parsed;
            maskTree(masked, inner + 1);
            if (masked != parsed) *node = masked.dump();
        }
    }
}

// Every match whose key group names a guest field gets its value groups masked; `write`
// gives the text that stands for a masked value.
template <class Write>
QString maskMatches(const QString& text, const QRegularExpression& pattern, int keyGroup,
                    std::initializer_list<int> valueGroups, Write write) {
    QString out;
    qsizetype copied = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const Kind kind = kindOf(m.captured(keyGroup));
        if (kind == Kind::none) continue;
        for (const int group : valueGroups) {
            if (m.capturedStart(group) < 0) continue;
            out += text.mid(copied, m.capturedStart(group) - copied);
            out += write(m, group, maskValue(kind, m.captured(group)));
            copied = m.capturedEnd(group);
        }
    }
    if (copied == 0) return text;
    return out + text.mid(copied);
}
}  // namespace

ordered_json maskJson(ordered_json value) {
    maskTree(value, 0);
    return value;
}

QString maskText(const QString& text) {
    // `"key": "value"` or `"key": 123`, with the same escaping before every quote: none in a
    // plain line, one backslash inside a JSON text, and so on.
    static const QRegularExpression pair(QStringLiteral(
        R"re((\\*)"([A-Za-z_][A-Za-z0-9_\-]{0,63})\1"\s*:\s*(?:\1"([^"\\]{0,200})\1"|(-?[0-9]{1,40})))re"));
    // `key=value` and `key[value]`, as form fields and log labels write them.
    static const QRegularExpression label(QStringLiteral(
        R"re((?<![A-Za-z0-9_])([A-Za-z_][A-Za-z0-9_\-]{0,63})(?:=([^&\s;,\[\]"]{1,200})|\[([^\[\]"]{1,200})\]))re"));

    const QString pairsMasked = maskMatches(
        text, pair, 2, {3, 4},
        [](const QRegularExpressionMatch& m, int group, const QString& masked) {
            // A bare number becomes a text, quoted like its key.
            return group == 4 ? m.captured(1) + u'"' + masked + m.captured(1) + u'"' : masked;
        });
    return maskMatches(
        pairsMasked, label, 1, {2, 3},
        [](const QRegularExpressionMatch&, int, const QString& masked) { return masked; });
}

}  // namespace GuestDataMask
