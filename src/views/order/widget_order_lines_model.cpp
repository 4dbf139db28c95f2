/*
 * Turns a new list of order lines into row inserts, removals, moves and data changes instead of a
 * model reset. update() gives each line a unique key, lets new lines take over rows of vanished
 * ones, removes the leftovers, then walks the new order from the top and settles one row after
 * another. refreshRow() gathers changed roles in a pending range, which flushChanged() sends
 * before rows move or come in and once more at the end. Price widths are measured during the
 * update, while a new row's map waits for lineOf().
 */
#include "views/order/widget_order_lines_model.h"

#include <QHash>
#include <QSet>

namespace {
bool same(const ModifierItem& a, const ModifierItem& b) {
    return a.name == b.name && a.quantity == b.quantity && a.price == b.price && a.cost == b.cost;
}

// Compared by position, so the same modifiers in another order count as a change.
bool same(const QList<ModifierItem>& a, const QList<ModifierItem>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) return false;
    }
    return true;
}

bool same(const ProductItem& a, const ProductItem& b) {
    return a.name == b.name && a.quantity == b.quantity && a.price == b.price && a.cost == b.cost &&
           same(a.modifiers, b.modifiers);
}

bool same(const OrderItem& a, const OrderItem& b) {
    if (a.itemType != b.itemType || !same(a.primary, b.primary) ||
        !same(a.modifiers, b.modifiers) || a.secondary.has_value() != b.secondary.has_value())
        return false;
    return !a.secondary || same(*a.secondary, *b.secondary);
}
}  // namespace

WidgetOrderLinesModel::WidgetOrderLinesModel(QObject* parent) : QAbstractListModel(parent) {}

// An empty second product counts as none, so the key is the same either way. The separator keeps
// the names apart: without it "ab" with "c" and "a" with "bc" would share a key.
QString WidgetOrderLinesModel::identity(const OrderItem& item, int occurrence) {
    const bool split = item.secondary && !item.secondary->isEmpty();
    return QString::number(item.itemType) + u'\x1f' + item.primary.name + u'\x1f' +
           (split ? item.secondary->name : QString()) + u'\x1f' + QString::number(occurrence);
}

void WidgetOrderLinesModel::update(const QList<OrderItem>& items, Builder build,
                                   const Measure& measure, bool rebuildAll) {
    m_build = std::move(build);
    QStringList keys;
    keys.reserve(items.size());
    {
        QHash<QString, int> seen;
        seen.reserve(items.size());
        for (const OrderItem& item : items) {
            QString key = identity(item, 0);
            // The first of several equal lines keeps the ending 0, a single character that chop(1)
            // takes off exactly for the others. Three equal lines end in 0, 1 and 2, so the keys
            // are unique, which the steps below rely on.
            if (const int occurrence = seen[key]++) {
                key.chop(1);
                key += QString::number(occurrence);
            }
            keys << std::move(key);
        }
    }
    const QSet<QString> wanted(keys.cbegin(), keys.cend());

    // A new line in the place of one that went (a renamed dish, a whole other order) takes
    // over that row: the drawn row is rebound instead of built again, and the list keeps its
    // place instead of starting over from the top.
    {
        QSet<QString> had;
        for (const Row& row : std::as_const(m_rows)) had.insert(row.key);
        const qsizetype common = std::min(m_rows.size(), keys.size());
        for (qsizetype i = 0; i < common; ++i) {
            // With rows A, B, C and new lines A, D, C, row 1 gets D's key here but keeps B's item
            // until refreshRow() compares the two. A key that lives on elsewhere is left alone, so
            // no key occurs twice.
            if (!wanted.contains(m_rows[i].key) && !had.contains(keys[i])) m_rows[i].key = keys[i];
        }
    }

    // Lines gone: removed bottom up, a run of neighbours at once.
    for (qsizetype end = m_rows.size(); end > 0;) {
        if (wanted.contains(m_rows[end - 1].key)) {
            --end;
            continue;
        }
        // In A, x, y, B with x and y gone, first ends at 1 while end is 3, so rows 1 to 2 go in
        // one removal.
        qsizetype first = end - 1;
        while (first > 0 && !wanted.contains(m_rows[first - 1].key)) --first;
        beginRemoveRows({}, int(first), int(end - 1));
        m_rows.remove(first, end - first);
        endRemoveRows();
        end = first;
    }

    QSet<QString> present;
    // Each row left is wanted now. Keys inserted below need not join this set, since none comes up
    // twice.
    for (const Row& row : m_rows) present.insert(row.key);

    const qsizetype count = items.size();
    for (qsizetype i = 0; i < count; ++i) {
        const bool isFirst = i == 0;
        const bool isLast = i == count - 1;
        if (i < m_rows.size() && m_rows[i].key == keys[i]) {
            refreshRow(i, items[i], isFirst, isLast, measure, rebuildAll);
            continue;
        }
        if (present.contains(keys[i])) {
            // Every row before i is settled, so the line sits further down.
            qsizetype from = i + 1;
            while (m_rows[from].key != keys[i]) ++from;
            // The pending range holds row numbers, so it goes out before the rows shift.
            flushChanged();
            beginMoveRows({}, int(from), int(from), {}, int(i));
            m_rows.move(from, i);
            endMoveRows();
            refreshRow(i, items[i], isFirst, isLast, measure, rebuildAll);
            continue;
        }
        // New lines: a run of them in one insertion.
        qsizetype end = i + 1;
        while (end < count && !present.contains(keys[end])) ++end;
        QList<Row> added;
        added.reserve(end - i);
        // The new rows are complete, flags included, before the insertion is announced; only their
        // maps are still unmade.
        for (qsizetype k = i; k < end; ++k)
            added.append(Row{keys[k], items[k], measure(items[k]), {}, k == 0, k == count - 1});
        flushChanged();
        beginInsertRows({}, int(i), int(end - 1));
        m_rows.insert(i, added.size(), Row{});
        for (qsizetype k = 0; k < added.size(); ++k) m_rows[i + k] = std::move(added[k]);
        endInsertRows();
        i = end - 1;
    }
    flushChanged();
}

void WidgetOrderLinesModel::refreshRow(qsizetype i, const OrderItem& item, bool isFirst,
                                       bool isLast, const Measure& measure, bool rebuildAll) {
    Row& row = m_rows[i];
    QList<int> roles;
    if (rebuildAll || !same(row.item, item)) {
        row.item = item;
        row.priceWidths = measure(item);
        // A map nobody has read stays unmade. One that was made is made again and compared, since
        // an item can differ in a field the map leaves out.
        if (!row.line) {
            roles << LineRole;
        } else if (QVariantMap line = m_build(item); line != *row.line) {
            // A row in view is rebound only when what it draws differs.
            row.line = std::move(line);
            roles << LineRole;
        }
    }
    if (row.isFirst != isFirst) {
        row.isFirst = isFirst;
        roles << IsFirstRole;
    }
    if (row.isLast != isLast) {
        row.isLast = isLast;
        roles << IsLastRole;
    }
    if (roles.isEmpty()) return;
    // Rows 2, 3 and 4 with the same roles become one range, 2 to 4. For row 0 with nothing
    // pending, -1 does equal i - 1, but the pending roles are empty and these are not, so a new
    // range starts.
    if (m_changedTo == i - 1 && m_changedRoles == roles) {
        m_changedTo = i;
        return;
    }
    flushChanged();
    m_changedFrom = m_changedTo = i;
    m_changedRoles = roles;
}

void WidgetOrderLinesModel::flushChanged() {
    if (m_changedFrom < 0) return;
    const QModelIndex from = index(int(m_changedFrom));
    const QModelIndex to = index(int(m_changedTo));
    const QList<int> roles = std::exchange(m_changedRoles, {});
    m_changedFrom = m_changedTo = -1;
    Q_EMIT dataChanged(from, to, roles);
}

const QVariantMap& WidgetOrderLinesModel::lineOf(const Row& row) const {
    // A const read may fill the row's mutable map. The returned reference points into the row and
    // holds only until the rows change.
    if (!row.line) row.line = m_build(row.item);
    return *row.line;
}

QVariantList WidgetOrderLinesModel::lines() const {
    QVariantList list;
    list.reserve(m_rows.size());
    for (const Row& row : m_rows) list << lineOf(row);
    return list;
}

QList<double> WidgetOrderLinesModel::priceWidths() const {
    QList<double> widths;
    for (const Row& row : m_rows) widths += row.priceWidths;
    return widths;
}

int WidgetOrderLinesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant WidgetOrderLinesModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
        case LineRole:
            return lineOf(row);
        case IsFirstRole:
            return row.isFirst;
        case IsLastRole:
            return row.isLast;
        default:
            return {};
    }
}

QHash<int, QByteArray> WidgetOrderLinesModel::roleNames() const {
    return {{LineRole, "line"}, {IsFirstRole, "isFirst"}, {IsLastRole, "isLast"}};
}
