/*
 * Turns JSON into a tree of named texts with secrets and guest data already masked, then searches
 * that tree and prints it as plain or highlighted text. `put` sends a value through `convert`,
 * which masks it on the way in, so `contains` and `filteredText` meet only masked text in a
 * payload's items. A search has to reach `DebugValue` lower-cased, because it is compared with the
 * lower-cased copies; `toFilteredText` does that for its caller. `debugHighlightHtml` stands
 * apart: it works on whatever text it is given and ignores case itself.
 */
#include "views/debug/debug_payload.h"

#include "support/libs/records/bounded_json.h"
#include "support/libs/rest/credential_mask.h"
#include "support/libs/rest/guest_data_mask.h"

namespace {
// Strings come out without their JSON quotes and null as a word; numbers, booleans and containers
// go through `jsonText`.
QString textOf(const ordered_json& value) {
    if (value.is_null()) return QStringLiteral("null");
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return jsonText(value);
}
}  // namespace

DebugValuePtr DebugValue::simple(const QString& name, const QString& value) {
    auto v = std::make_shared<DebugValue>();
    v->kind = Kind::simple;
    v->name = name;
    v->value = value;
    v->lowerName = name.toLower();
    v->lowerValue = value.toLower();
    return v;
}

DebugValuePtr DebugValue::list(const QString& name, std::vector<DebugValuePtr> children) {
    auto v = std::make_shared<DebugValue>();
    v->kind = Kind::list;
    v->name = name;
    v->children = std::move(children);
    // The name may carry the count added by `convertAt`, so a search for "[ 2 ]" finds lists of
    // two. `value` and `lowerValue` stay empty for a list.
    v->lowerName = name.toLower();
    return v;
}

bool DebugValue::contains(const QString& search) const {
    if (lowerName.contains(search)) return true;
    if (kind == Kind::simple) return lowerValue.contains(search);
    for (const auto& c : children) {
        if (c->contains(search)) return true;
    }
    return false;
}

QString DebugValue::filteredText(const QString& search) const {
    if (kind == Kind::simple) {
        if (search.isEmpty() || contains(search)) return name + QStringLiteral(": ") + value;
        return {};
    }
    // A list without children gives no text at all, not even its name.
    if (children.empty()) return {};
    QString out = name + u':';
    for (const auto& c : children) out += u'\n' + c->filteredText(search);
    return out;
}

namespace {
// The name is checked before the kind of value, so an object or array under a secret name is
// masked whole and never walked. A null under such a name skips the mask and goes on to the last
// return.
DebugValuePtr convertAt(const QString& name, const ordered_json& value, int depth) {
    if (CredentialMask::isSecretField(name) && !value.is_null())
        // One fixed mask for every secret: a PIN's mask does not tell how long the PIN is.
        return DebugValue::simple(name, CredentialMask::mask);
    // The inspector's text is shared off the display: the guest's data goes masked.
    if (const auto kind = GuestDataMask::kindOf(name);
        kind != GuestDataMask::Kind::none && (value.is_string() || value.is_number()))
        return DebugValue::simple(name, GuestDataMask::maskValue(kind, textOf(value)));
    // The tree and everything that walks it (search, shared text, rows) stay within the bound
    // outside data is read with.
    if ((value.is_array() || value.is_object()) && depth >= bounded_json::kMaxDepth)
        return DebugValue::simple(
            name, QStringLiteral("… [глубже %1 уровней]").arg(bounded_json::kMaxDepth));
    if (value.is_array()) {
        std::vector<DebugValuePtr> children;
        children.reserve(value.size());
        int i = 0;
        for (const auto& e : value) {
            ++i;
            // Elements have no name of their own, so they take the array's bare name and a
            // position counted from 1: "items" with two elements holds "items_1" and "items_2"
            // under the label "items  [ 2 ]".
            children.push_back(convertAt(name + u'_' + QString::number(i), e, depth + 1));
        }
        return DebugValue::list(
            name + QStringLiteral("  [ ") + QString::number(value.size()) + QStringLiteral(" ]"),
            std::move(children));
    }
    if (value.is_object()) {
        std::vector<DebugValuePtr> children;
        children.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it)
            children.push_back(convertAt(QString::fromStdString(it.key()), it.value(), depth + 1));
        return DebugValue::list(
            name + QStringLiteral("  { ") + QString::number(value.size()) + QStringLiteral(" }"),
            std::move(children));
    }
    // Texts may carry JSON, form fields or an authorisation header of their own.
    return DebugValue::simple(name,
                              GuestDataMask::maskText(CredentialMask::maskText(textOf(value))));
}
}  // namespace

DebugValuePtr DebugPayload::convert(const QString& name, const ordered_json& value) {
    return convertAt(name, value, 0);
}

// A container gives the item its children and loses its counted label, while any other value
// becomes the item's single child. An empty container leaves an item without values, which
// `toFilteredText` passes over.
void DebugPayload::put(const QString& name, const ordered_json& value) {
    DebugItem item{name, {}};
    DebugValuePtr converted = convert(name, value);
    if (converted->kind == DebugValue::Kind::list)
        item.values = converted->children;
    else
        item.values.push_back(std::move(converted));
    // Names are compared with case, so "code" and "Code" are two items.
    for (auto& existing : m_items) {
        if (existing.name == name) {
            existing = std::move(item);
            return;
        }
    }
    m_items.push_back(std::move(item));
}

QString DebugPayload::toFilteredText(const QString& searchText) const {
    const QString search = searchText.toLower();
    QString out;
    for (const auto& item : m_items) {
        std::vector<DebugValuePtr> values;
        // An item found by its own name offers all its values; otherwise only the values that
        // match themselves are taken.
        if (search.isEmpty() || item.name.toLower().contains(search)) {
            values = item.values;
        } else {
            for (const auto& v : item.values) {
                if (v->contains(search)) values.push_back(v);
            }
        }
        if (values.empty()) continue;
        // The title is repeated above each item that has values to print.
        out += u'\n' + m_title + u':';
        for (const auto& v : values) out += u'\n' + v->filteredText(search);
    }
    return out;
}

namespace {
// Rich text collapses blanks: "name  [ 2 ]" keeps its two.
QString escaped(const QString& text) {
    // Escaping comes first: done the other way round, it would turn the & of the added &nbsp; into
    // text.
    return text.toHtmlEscaped().replace(QStringLiteral("  "), QStringLiteral(" &nbsp;"));
}
}  // namespace

QString debugHighlightHtml(const QString& text, const QString& search, bool bold) {
    // An empty search is found at every position with length 0, so `from` would never advance and
    // the loop below would not end.
    if (search.isEmpty()) return escaped(text).replace(u'\n', QStringLiteral("<br>"));
    const QString open = QStringLiteral("<span style=\"background-color:") +
                         DebugColors::red.name() +
                         (bold ? QStringLiteral(";font-weight:bold\">") : QStringLiteral("\">"));
    QString out;
    qsizetype from = 0;
    while (true) {
        // The search runs over the raw text and the pieces are escaped afterwards, so "amp" cannot
        // match inside an escaped "&".
        const qsizetype at = text.indexOf(search, from, Qt::CaseInsensitive);
        if (at < 0) break;
        out += escaped(text.mid(from, at - from));
        out += open + escaped(text.mid(at, search.size())) + QStringLiteral("</span>");
        // Matches do not overlap: "aa" in "aaa" marks the first two letters and leaves the last
        // plain.
        from = at + search.size();
    }
    out += escaped(text.mid(from));
    return out.replace(u'\n', QStringLiteral("<br>"));
}
