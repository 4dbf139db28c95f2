/*
 * Decodes the packaged translation table and builds one row per key, its texts stored by language.
 * A header line sets the languages for the rows below it, so the result depends on line order.
 * Malformed lines are gathered in the result's error text and skipped, while bytes that are not
 * UTF-8 abort the parse.
 */
#include "support/libs/translator/translator_service.h"

#include <QStringDecoder>

#include "support/utils/packaged_assets.h"

namespace {
// A cell spells a line break as a backslash and an n, since a real one would end the row.
QString lineBreaks(QString text) {
    return text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}
}  // namespace

QCoro::Task<ReadTranslateFileResult> TranslatorService::readTranslate() {
    co_return parse(PackagedAssets::load(fileName));
}

ReadTranslateFileResult TranslatorService::parse(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError()) throw AppError(fileName + QStringLiteral(": not UTF-8 text"));

    ReadTranslateFileResult result;
    bool headerSeen = false;
    for (const QString& line : text.split(u'\n')) {
        if (line.startsWith(QStringLiteral("Ключ"))) {
            const QStringList cells = line.split(u'\t');
            // A later header replaces the languages for the rows after it; rows already built keep
            // theirs.
            result.languages.clear();
            for (qsizetype i = 1; i < cells.size(); ++i) {
                result.languages << lineBreaks(cells[i].toLower().trimmed());
            }
            headerSeen = true;
            continue;
        }
        const QStringList cells = line.split(u'\t');
        QString key = cells.value(0);
        key.remove(u'\t');
        key.remove(u' ');
        key = key.trimmed();
        if (key.isEmpty()) continue;
        // Texts before any header have no language to go to; a key without a single text
        // cell is a broken line, not a row of empty texts.
        if (!headerSeen || cells.size() < 2) {
            result.error += QStringLiteral("Неверный формат [") + line + QStringLiteral("]\n");
            continue;
        }
        TranslateRow row;
        row.key = key;
        // Cell 0 is the key, so language i reads cell i + 1. With languages ru and en, a line
        // holding only a key and one text fills ru and leaves en empty.
        for (qsizetype i = 0; i < result.languages.size(); ++i) {
            QString cell = lineBreaks(cells.value(i + 1));
            if (cell.endsWith(u'\r')) cell.chop(1);
            row.texts.insert(result.languages[i], cell);
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}
