#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "app/models/app_context.h"

// The order lines of the panel's list. An update matches lines by identity (the line's kind,
// its product names and, among equal ones, which of them it is), so only lines that came,
// went, moved or changed are inserted, removed, moved or changed; the rows of the others
// stay as they are drawn.
class WidgetOrderLinesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The order panel's state owns its lines")

public:
    enum Role { LineRole = Qt::UserRole + 1, IsFirstRole, IsLastRole };

    // What a row draws, made from its line: the map the row binds to. Made when a view first
    // asks for the row, so lines nobody scrolls to cost no map.
    using Builder = std::function<QVariantMap(const OrderItem&)>;
    // The width of every price cell a line draws, in drawing order: wanted of every line, drawn
    // or not, for the one price column.
    using Measure = std::function<QList<double>(const OrderItem&)>;

    explicit WidgetOrderLinesModel(QObject* parent = nullptr);

    // The lines of the new order. A line equal to the one it matches keeps what was built and
    // measured for it, unless `rebuildAll` (the design or the scale changed, so every text may
    // differ). `build` is kept for the rows made later.
    void update(const QList<OrderItem>& items, Builder build, const Measure& measure,
                bool rebuildAll);

    // The line's identity; `occurrence` tells equal lines apart.
    static QString identity(const OrderItem& item, int occurrence);

    // Every row's map, in order (each row made now if it was not yet).
    QVariantList lines() const;
    // Every price cell's width, rows in order.
    QList<double> priceWidths() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row {
        QString key;
        OrderItem item;
        QList<double> priceWidths;
        // Made on the first read.
        mutable std::optional<QVariantMap> line;
        bool isFirst = false;
        bool isLast = false;
    };

    const QVariantMap& lineOf(const Row& row) const;
    // Brings row `i` to `item`: measured again when it differs, and made again if it was made;
    // what changed joins the pending change.
    void refreshRow(qsizetype i, const OrderItem& item, bool isFirst, bool isLast,
                    const Measure& measure, bool rebuildAll);
    // Neighbouring rows that changed the same roles go out as one dataChanged.
    void flushChanged();

    QList<Row> m_rows;
    Builder m_build;
    qsizetype m_changedFrom = -1;
    qsizetype m_changedTo = -1;
    QList<int> m_changedRoles;
};
