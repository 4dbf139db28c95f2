#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQmlPropertyMap>
#include <QSet>

class QQmlEngine;
class QJSEngine;

// The text keys for QML, read through properties: GS.Texts.keys.alertAccept is the resolved
// text and follows new overrides by itself; GS.Texts.caps is the capitals switch in force,
// handed to upperText so a binding that applies capitals also follows the switch.
class Texts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQmlPropertyMap* keys READ keys CONSTANT FINAL)
    Q_PROPERTY(bool caps READ caps NOTIFY textsChanged FINAL)

public:
    static Texts* instance();
    static Texts* create(QQmlEngine*, QJSEngine*);

    QQmlPropertyMap* keys() const { return m_keys; }
    bool caps() const;

    // Resolved text of a key; an unknown key comes back as itself.
    QString text(const QString& key) const;
    QString upper(const QString& key) const;
    // Pure: upper case when `caps` (pass GS.Texts.caps), the text as it is otherwise.
    Q_INVOKABLE QString upperText(const QString& text, bool caps) const;
    QString pluralBonus(qint64 count) const;
    void notifyChanged();

Q_SIGNALS:
    void textsChanged();

private:
    Texts();
    void refreshKeys();

    QQmlPropertyMap* m_keys;
    mutable QSet<QString> m_unknownKeys;
};
