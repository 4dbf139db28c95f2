#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

struct TranslateRow {
    QString key;
    QHash<QString, QString> texts;  // language -> text
};

struct ReadTranslateFileResult {
    std::vector<TranslateRow> rows;
    QStringList languages;  // of the last header line
    QString error;          // every format complaint, one after the other
};

// Reads the tab-separated translation table "assets/translate.txt".
class TranslatorService {
public:
    static inline const QString fileName = QStringLiteral("assets/translate.txt");

    // Fails when the file cannot be loaded or is not UTF-8 text.
    QCoro::Task<ReadTranslateFileResult> readTranslate();
    static ReadTranslateFileResult parse(const QByteArray& bytes);
};
