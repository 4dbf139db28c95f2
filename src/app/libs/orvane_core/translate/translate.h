#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <optional>

// The translation table for the display's language.
class Translate {
public:
    const QString language = QStringLiteral("ru");

    // Fails when the packaged table cannot be read; a table with complaints still loads
    // what it can, logs them and reports them in problems(). Empty cells are left out.
    QCoro::Task<void> init();
    std::optional<QString> getTranslate(const QString& key) const;
    QString problems() const { return m_problems; }

    QHash<QString, QString> translates;

private:
    QString m_problems;
};
