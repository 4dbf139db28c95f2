#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QSet>

class QQmlEngine;
class QJSEngine;

// The text keys for QML: Texts.text("orderTitle"), Texts.upper("orderTitle").
class Texts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int revision READ revision NOTIFY textsChanged FINAL)

public:
    static Texts* instance();
    static Texts* create(QQmlEngine*, QJSEngine*);

    int revision() const { return m_revision; }
    // Resolved text of a key; an unknown key comes back as itself.
    Q_INVOKABLE QString text(const QString& key) const;
    Q_INVOKABLE QString upper(const QString& key) const;
    Q_INVOKABLE QString upperText(const QString& text) const;
    Q_INVOKABLE QString pluralBonus(qint64 count) const;
    void notifyChanged();

Q_SIGNALS:
    void textsChanged();

private:
    Texts();
    int m_revision = 0;
    mutable QSet<QString> m_unknownKeys;
};
