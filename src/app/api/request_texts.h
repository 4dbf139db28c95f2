#pragma once

#include <QString>
#include <memory>

// The texts the request framework shows: the text keys (build configuration, translation
// table, built-in default). The UI may register its own to override them.
class RequestTexts {
public:
    virtual ~RequestTexts() = default;
    virtual QString errorConnection() const;
    virtual QString errorUnknown() const;
    virtual QString authErrorTitle() const;

    // The texts the wiring registered.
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
