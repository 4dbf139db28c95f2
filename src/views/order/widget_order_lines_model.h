#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QVariantMap>
#include <functional>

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

    // What a row draws, made from its line: the map the row binds to and the width of every
    // price cell it draws, in drawing order.
    struct Built {
        QVariantMap line;
        QList<double> priceWidths;
    };
    using Builder = std::function<Built(const OrderItem&)>;

    explicit WidgetOrderLinesModel(QObject* parent = nullptr);

    // The lines of the new order. A line equal to the one it matches keeps what was built for
    // it, unless `rebuildAll` (the design or the scale changed, so every text may differ).
    void update(const QList<OrderItem>& items, const Builder& build, bool rebuildAll);

    // The line's identity; `occurrence` tells equal lines apart.
    static QString identity(const OrderItem& item, int occurrence);

    // Every row's map, in order.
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
        Built built;
        bool isFirst = false;
        bool isLast = false;
    };

    // Brings row `i` to `item`: rebuilt when it differs; what changed joins the pending change.
    void refreshRow(qsizetype i, const OrderItem& item, bool isFirst, bool isLast,
                    const Builder& build, bool rebuildAll);
    // Neighbouring rows that changed the same roles go out as one dataChanged.
    void flushChanged();

    QList<Row> m_rows;
    qsizetype m_changedFrom = -1;
    qsizetype m_changedTo = -1;
    QList<int> m_changedRoles;
};
