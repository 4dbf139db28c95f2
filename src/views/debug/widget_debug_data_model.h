#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QSet>
#include <QVariant>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "views/debug/debug_payload.h"

// The item models' bases for QML tooling: the linter's Qt ships no description of them.
struct DebugItemModelForeign {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};
struct DebugListModelForeign {
    Q_GADGET
    QML_FOREIGN(QAbstractListModel)
    QML_ANONYMOUS
};

// The data inspector's tree as the rows it shows: item names, simple values and list names,
// children of opened lists under their list. Every list starts closed; searching marks but
// never opens.
class WidgetDebugDataModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant payload READ payload WRITE setPayload NOTIFY payloadChanged FINAL)
    Q_PROPERTY(QString title READ title NOTIFY payloadChanged FINAL)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged FINAL)
    Q_PROPERTY(QColor textColor READ textColor CONSTANT FINAL)
    Q_PROPERTY(QColor valueColor READ valueColor CONSTANT FINAL)
    Q_PROPERTY(QColor listColor READ listColor CONSTANT FINAL)
    Q_PROPERTY(QColor markColor READ markColor CONSTANT FINAL)
    Q_PROPERTY(QColor nameMarkColor READ nameMarkColor CONSTANT FINAL)
    Q_PROPERTY(QColor frameColor READ frameColor CONSTANT FINAL)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,  // "item", "simple", "list"
        DepthRole,
        HtmlRole,        // the shown text with the search highlighted
        PlainTextRole,   // the same without markup
        MarkedRole,      // item: a value matches; list: a descendant matches
        NameMarkedRole,  // item: a value matches but the name does not hold the search
        OpenedRole,
    };

    explicit WidgetDebugDataModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariant payload() const { return QVariant::fromValue(DebugPayloadRef{m_payload}); }
    void setPayload(const QVariant& payload);
    void setPayload(std::shared_ptr<const DebugPayload> payload);
    QString title() const { return m_payload ? m_payload->title() : QString(); }
    QString searchText() const { return m_search; }
    void setSearchText(const QString& text);

    // Opens or closes the list on that row.
    Q_INVOKABLE void toggle(int row);
    // The text that is shared, for the search in force.
    Q_INVOKABLE QString filteredText() const;

    static QColor textColor() { return DebugColors::white; }
    static QColor valueColor();
    static QColor listColor();
    static QColor markColor();
    static QColor nameMarkColor();
    static QColor frameColor() { return DebugColors::lightGrey; }

Q_SIGNALS:
    void payloadChanged();
    void searchTextChanged();

private:
    struct Row {
        enum class Kind { item, simple, list } kind;
        int depth = 0;
        QString text;
        const DebugItem* item = nullptr;
        DebugValuePtr value;
        bool marked = false;
        bool nameMarked = false;
    };
    void rebuild();
    void addValue(const DebugValuePtr& value, int depth);

    std::shared_ptr<const DebugPayload> m_payload;
    QString m_search;  // lower-cased
    QSet<const DebugValue*> m_opened;
    std::vector<Row> m_rows;
};
