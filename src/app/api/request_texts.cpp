/*
 * Gives the default wording for request errors and a fallback alert that is logged instead of
 * drawn. Both classes are fetched through the service registry, so callers get whichever
 * implementation is registered.
 */
#include "app/api/request_texts.h"

#include "app/libs/orvane_core/translate/app_translates.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/rest/credential_mask.h"

QString RequestTexts::errorConnection() const {
    return toString(AppTranslates::errorConnection);
}
QString RequestTexts::errorUnknown() const {
    return toString(AppTranslates::errorUnknown);
}
QString RequestTexts::authErrorTitle() const {
    return toString(AppTranslates::authErrorTitle);
}

std::shared_ptr<RequestTexts> RequestTexts::current() {
    return sl<RequestTexts>();
}

bool ErrorAlertPresenter::showErrorAlert(const QString& title, const QString& debugMessage) {
    // Debug text can quote a request, so it is masked before it reaches the log.
    logE(QStringLiteral("error alert title[") + title + QStringLiteral("] debug[") +
         CredentialMask::maskText(debugMessage) + u']');
    return false;
}

std::shared_ptr<ErrorAlertPresenter> ErrorAlertPresenter::current() {
    return sl<ErrorAlertPresenter>();
}
