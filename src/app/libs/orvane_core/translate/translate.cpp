/*
 * Builds the key-to-text table for one display language and answers lookups from it. The
 * constructor fixes the column code, init() picks one text per row and gathers complaints, and
 * getTranslate() reads the result. Lookups before init() find nothing unless `translates` was
 * filled directly.
 */
#include "app/libs/orvane_core/translate/translate.h"

#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/translator/translator_service.h"

namespace {
// Trims and lowercases, so " EN " becomes "en"; blanks alone give the fallback code.
QString normalized(const QString& language) {
    const QString code = language.trimmed().toLower();
    return code.isEmpty() ? Translate::fallbackLanguage : code;
}
}  // namespace

Translate::Translate(const QString& language) : language(normalized(language)) {}

QCoro::Task<void> Translate::init() {
    const ReadTranslateFileResult result = co_await sl<TranslatorService>()->readTranslate();
    for (const auto& row : result.rows) {
        // An empty cell is no translation: the fallback column, else the built-in text.
        for (const QString& column : {language, fallbackLanguage}) {
            if (auto it = row.texts.find(column); it != row.texts.end() && !it->isEmpty()) {
                // A later row with the same key replaces the earlier text.
                translates.insert(row.key, *it);
                break;
            }
        }
    }
    m_problems = result.error;
    for (const QString& column : {language, fallbackLanguage}) {
        if (!result.languages.contains(column)) {
            m_problems +=
                QStringLiteral("no \"%1\" column in the header line starting with \"Ключ\"\n")
                    .arg(column);
        }
        // When the display language is the fallback, the list names it twice; stopping here keeps
        // one missing column from being reported two times.
        if (column == fallbackLanguage) break;
    }
    if (!m_problems.isEmpty()) {
        logE(TranslatorService::fileName +
                 QStringLiteral(" is malformed, the built-in texts stand in where it fails"),
             m_problems);
    }
    logI(QStringLiteral("texts language[") + language + QStringLiteral("] keys[") +
         QString::number(translates.size()) + u']');
}

std::optional<QString> Translate::getTranslate(const QString& key) const {
    auto it = translates.find(key);
    if (it == translates.end()) return std::nullopt;
    return *it;
}
