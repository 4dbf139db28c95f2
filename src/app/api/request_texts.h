#pragma once

#include <QString>
#include <memory>

// The texts the request framework shows. Built-in defaults until the translation service
// registers its own implementation.
class RequestTexts {
public:
    virtual ~RequestTexts() = default;
    virtual QString errorConnection() const {
        return QStringLiteral("Не удалось подключиться к интернету");
    }
    virtual QString errorUnknown() const { return QStringLiteral("Что-то пошло не так"); }
    virtual QString authErrorTitle() const { return QStringLiteral("Не удалось войти в аккаунт"); }

    // The registered texts, or the built-in ones.
    static std::shared_ptr<RequestTexts> current();
};

// Draws the designed error alert. The UI shell registers the real one; until then the
// alert is only logged.
class ErrorAlertPresenter {
public:
    virtual ~ErrorAlertPresenter() = default;
    // False when there is no screen to show it on.
    virtual bool showErrorAlert(const QString& title, const QString& debugMessage);

    static std::shared_ptr<ErrorAlertPresenter> current();
};
