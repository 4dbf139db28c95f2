#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <optional>

// The translation table for the display's language.
class Translate {
public:
    // The column every other language falls back to, key by key.
    static inline const QString fallbackLanguage = QStringLiteral("ru");

    // `language`: a column code of the table ("ru", "en"); empty means the fallback.
    explicit Translate(const QString& language = fallbackLanguage);

    const QString language;

    // Fails when the packaged table cannot be read; a table with complaints still loads
    // what it can, logs them and reports them in problems(). Empty cells are left out: the
    // key takes the fallback column's text, else its built-in text.
    QCoro::Task<void> init();
    std::optional<QString> getTranslate(const QString& key) const;
    QString problems() const { return m_problems; }

    QHash<QString, QString> translates;

private:
    QString m_problems;
};
