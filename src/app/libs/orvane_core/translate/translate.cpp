#include "app/libs/orvane_core/translate/translate.h"

#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/translator/translator_service.h"

QCoro::Task<void> Translate::init() {
    const ReadTranslateFileResult result = co_await sl<TranslatorService>()->readTranslate();
    for (const auto& row : result.rows) {
        // An empty cell is no translation: the key keeps its built-in text.
        if (auto it = row.texts.find(language); it != row.texts.end() && !it->isEmpty())
            translates.insert(row.key, *it);
    }
    m_problems = result.error;
    if (!result.languages.contains(language)) {
        m_problems += QStringLiteral("no \"%1\" column in the header line starting with \"Ключ\"\n")
                          .arg(language);
    }
    if (!m_problems.isEmpty()) {
        logE(TranslatorService::fileName +
                 QStringLiteral(" is malformed, the built-in texts stand in where it fails"),
             m_problems);
    }
}

std::optional<QString> Translate::getTranslate(const QString& key) const {
    auto it = translates.find(key);
    if (it == translates.end()) return std::nullopt;
    return *it;
}
