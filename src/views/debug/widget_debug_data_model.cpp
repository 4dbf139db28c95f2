/*
 * Flattens a payload's tree of items and values into a list of rows for a view. The payload, the
 * search and the set of opened lists are the inputs; a change to one of them makes rebuild()
 * produce all rows anew inside a model reset, and data() then reads from those rows. Opened lists
 * are remembered by the address of their value, which holds only while the same payload is kept. A
 * new payload therefore has to empty that set before the rows are rebuilt.
 */
#include "views/debug/widget_debug_data_model.h"

namespace {
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}
}  // namespace

WidgetDebugDataModel::WidgetDebugDataModel(QObject* parent) : QAbstractListModel(parent) {}

QColor WidgetDebugDataModel::valueColor() { return withAlpha(DebugColors::white, 0.54); }
QColor WidgetDebugDataModel::listColor() { return withAlpha(DebugColors::yellow, 0.8); }
QColor WidgetDebugDataModel::markColor() { return withAlpha(DebugColors::red, 0.3); }
QColor WidgetDebugDataModel::nameMarkColor() { return withAlpha(DebugColors::red, 0.8); }

int WidgetDebugDataModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> WidgetDebugDataModel::roleNames() const {
    return {{KindRole, "kind"},       {DepthRole, "depth"},   {HtmlRole, "html"},
            {PlainTextRole, "plainText"}, {MarkedRole, "marked"}, {NameMarkedRole, "nameMarked"},
            {OpenedRole, "opened"}};
}

QVariant WidgetDebugDataModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size())) return {};
    const Row& r = m_rows[size_t(index.row())];
    switch (role) {
        case KindRole:
            return r.kind == Row::Kind::item     ? QStringLiteral("item")
                   : r.kind == Row::Kind::simple ? QStringLiteral("simple")
                                                 : QStringLiteral("list");
        case DepthRole:
            return r.depth;
        case HtmlRole: {
            // A list's or item's name is highlighted only when it holds the search itself.
            const bool nameHolds = !m_search.isEmpty() && r.text.toLower().contains(m_search);
            // m_search is already lower-cased, so lowering the name is enough for a match without
            // regard to case. Simple rows skip this test and pass the search on as it is.
            if (r.kind != Row::Kind::simple && !nameHolds) return debugHighlightHtml(r.text, {});
            return debugHighlightHtml(r.text, m_search);
        }
        case PlainTextRole:
            return r.text;
        case MarkedRole:
            return r.marked;
        case NameMarkedRole:
            return r.nameMarked;
        case OpenedRole:
            // Item rows carry no value and so are never opened.
            return r.value && m_opened.contains(r.value.get());
        default:
            return {};
    }
}

// A variant holding some other type yields an empty reference, which clears the inspector.
void WidgetDebugDataModel::setPayload(const QVariant& payload) {
    setPayload(payload.value<DebugPayloadRef>().payload);
}

void WidgetDebugDataModel::setPayload(std::shared_ptr<const DebugPayload> payload) {
    // Compares pointers, not contents: an equal payload in a new object counts as new and closes
    // all lists.
    if (payload == m_payload) return;
    m_payload = std::move(payload);
    // The keys are raw addresses inside the old payload. Once that is freed, a new value could get
    // the same address and appear opened.
    m_opened.clear();
    rebuild();
    Q_EMIT payloadChanged();
}

void WidgetDebugDataModel::setSearchText(const QString& text) {
    const QString lower = text.toLower();
    if (lower == m_search) return;
    m_search = lower;
    // The rows are rebuilt before the signal, so a listener already finds them matching the new
    // search. Opened lists stay opened.
    rebuild();
    Q_EMIT searchTextChanged();
}

void WidgetDebugDataModel::toggle(int row) {
    if (row < 0 || row >= int(m_rows.size())) return;
    const Row& r = m_rows[size_t(row)];
    // Items and simple values have nothing to open, so a call on their rows is ignored.
    if (r.kind != Row::Kind::list) return;
    const DebugValue* key = r.value.get();
    if (m_opened.contains(key))
        m_opened.remove(key);
    else
        m_opened.insert(key);
    // This clears m_rows, which `r` refers into; `r` must not be used after it.
    rebuild();
}

QString WidgetDebugDataModel::filteredText() const {
    // Built from the payload and not from the rows, so which lists are opened makes no difference.
    return m_payload ? m_payload->toFilteredText(m_search) : QString();
}

// Appends the row for one value and, for an opened list, the rows below it. A simple value named
// "id" with value "7" reads "id: 7"; a list shows its name alone.
void WidgetDebugDataModel::addValue(const DebugValuePtr& value, int depth) {
    Row row{value->kind == DebugValue::Kind::list ? Row::Kind::list : Row::Kind::simple, depth,
            value->kind == DebugValue::Kind::list ? value->name
                                                  : value->name + QStringLiteral(": ") + value->value,
            nullptr, value};
    if (!m_search.isEmpty() && row.kind == Row::Kind::list)
        row.marked = !value->lowerName.contains(m_search) && value->contains(m_search);
    m_rows.push_back(row);
    // Children follow their list directly, one level deeper: 0, 1, 2 for a list in a list. An
    // opened list under a closed one gives no rows but stays in m_opened, so it is still opened
    // when its parent opens again.
    if (row.kind == Row::Kind::list && m_opened.contains(value.get())) {
        for (const auto& child : value->children) addValue(child, depth + 1);
    }
}

void WidgetDebugDataModel::rebuild() {
    beginResetModel();
    m_rows.clear();
    // Without a payload the model ends up with no rows.
    if (m_payload) {
        for (const auto& item : m_payload->getItems()) {
            // An item without a name gets no row of its own, but its values are still listed.
            if (!item.name.isEmpty()) {
                Row row{Row::Kind::item, 0, item.name, &item, nullptr};
                if (!m_search.isEmpty()) {
                    bool valueMatches = false;
                    for (const auto& v : item.values) {
                        if (v->contains(m_search)) {
                            valueMatches = true;
                            break;
                        }
                    }
                    row.marked = valueMatches;
                    // Unlike a list, an item is marked even when its name matches too; this second
                    // flag tells the cases apart. Searching "id" with a matching value, item
                    // "Body" gets both flags and item "Ids" just `marked`.
                    row.nameMarked = valueMatches && !item.name.toLower().contains(m_search);
                }
                m_rows.push_back(row);
            }
            // Values start at depth 0, the same depth as their item's name.
            for (const auto& v : item.values) addValue(v, 0);
        }
    }
    endResetModel();
}
