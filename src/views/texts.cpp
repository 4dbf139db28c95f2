#include "views/texts.h"

#include <QCoreApplication>
#include <QQmlEngine>

#include "app/libs/orvane_core/translate/app_translates.h"
#include "support/libs/logger/logger.h"
#include "views/design.h"

Texts::Texts() : m_keys(new QQmlPropertyMap(this)) {
    refreshKeys();
    // Texts follow the design: capitals and overrides change with it.
    connect(Design::instance(), &Design::designChanged, this, &Texts::notifyChanged);
}

void Texts::refreshKeys() {
    // Bindings to GS.Texts.keys.<key> follow insert() by themselves.
    QVariantHash values;
    for (const AppTranslates key : AppTranslatesKeys::all())
        values.insert(keyName(key), toString(key));
    m_keys->insert(values);
}

bool Texts::caps() const {
    return Design::instance()->isDefaultUpperCase();
}

Texts* Texts::instance() {
    static Texts* texts = [] {
        auto* t = new Texts();
        if (QCoreApplication::instance()) t->setParent(QCoreApplication::instance());
        return t;
    }();
    return texts;
}

Texts* Texts::create(QQmlEngine*, QJSEngine*) {
    Texts* t = instance();
    t->refreshKeys();  // a new engine may meet a new translation table
    QQmlEngine::setObjectOwnership(t, QQmlEngine::CppOwnership);
    return t;
}

void Texts::notifyChanged() {
    refreshKeys();
    Q_EMIT textsChanged();
}

QString Texts::text(const QString& key) const {
    AppTranslates k;
    if (!keyFromName(key, &k)) {
        // Bindings ask again on every rebuild: one line per key is enough.
        if (!m_unknownKeys.contains(key)) {
            m_unknownKeys.insert(key);
            logE(QStringLiteral("unknown text key [") + key + u']');
        }
        return key;
    }
    return toString(k);
}

QString Texts::upper(const QString& key) const {
    return UpperCaseExtension::toUpperCaseIfDefault(text(key));
}

QString Texts::upperText(const QString& t, bool caps) const {
    return caps ? t.toUpper() : t;
}

QString Texts::pluralBonus(qint64 count) const {
    return ::pluralBonus(count);
}
