/*
 * Adds the application's error handling to RequestBase: failures are reported, a 401 may end the
 * login, and default handlers show an alert. The constructor installs the handlers, which store
 * the technical text in debugMessage and then call displayError. The two catch overrides report
 * first and then leave the result to the base class.
 */
#pragma once

#include "app/api/failed_request_interceptor.h"
#include "app/api/refresh_token_interceptor.h"
#include "app/api/request_exception_mapper.h"
#include "app/api/request_texts.h"
#include "app/services/service_auth.h"
#include "support/libs/rest/request_base_v2.h"

// The application's request: failure reports, the token rule and the designed error alert.
template <class T>
class Request : public RequestBase<T> {
public:
    using Operation = typename RequestBase<T>::Operation;

    // The handlers capture this, so the object must stay alive and in place while they can be
    // called; in a copy they would still point at the original.
    explicit Request(Operation operation, bool isAutoCatchTokenError = true,
                     bool isShowDefaultErrors = true)
        : RequestBase<T>(std::move(operation), std::make_shared<RequestExceptionMapper>()),
          isAutoCatchTokenError(isAutoCatchTokenError),
          isShowDefaultErrors(isShowDefaultErrors),
          networkErrorText(RequestTexts::current()->errorConnection()),
          fallbackErrorText(RequestTexts::current()->errorUnknown()),
          failedRequestReporter(
              std::make_shared<FailedRequestInterceptor>(MaxBodySize::small, MaxBodySize::small)) {
        if (!isShowDefaultErrors) return;
        // debugMessage is set before displayError in each handler, because displayError passes it
        // to the alert.
        this->onErrorNetworkDefault([this](const ErrorValue& e) {
            debugMessage = e.toString();
            this->displayError(networkErrorText);
        });
        this->onErrorApiDefault([this](const RequestException& e) {
            debugMessage = e.toString();
            this->displayError(e.displayText);
        });
        this->onErrorUnhandledDefault([this](const ErrorValue& e) {
            debugMessage = e.toString();
            this->displayError(fallbackErrorText);
        });
        // Assigned after the handlers that use it, which works because they look it up through
        // this when they run. An empty text shows no alert.
        this->displayError = [this](const std::optional<QString>& text) {
            if (!text) return;
            try {
                ErrorAlertPresenter::current()->showErrorAlert(*text, debugMessage);
            } catch (...) {
                // A failing alert must not take the request's outcome with it.
            }
        };
    }

    const bool isAutoCatchTokenError;
    const bool isShowDefaultErrors;
    // Both texts are fetched at construction, so a later change of the current texts does not
    // reach a request that already exists.
    const QString networkErrorText;
    const QString fallbackErrorText;
    std::shared_ptr<FailedRequestInterceptor> failedRequestReporter;
    QString debugMessage;

protected:
    // Expects an error with a response, as the status code is read without a check. The token rule
    // only adds to the outcome; the base class still produces the result.
    ResponseDetails<T> catchApiError(const HttpClientError& error) override {
        failedRequestReporter->report(error);
        auto& r = ServiceRegistry::instance();
        if (isAutoCatchTokenError && error.response->statusCode == 401 &&
            r.get<ServiceAuth>()->isContainsToken()) {
            // Three cases: "failed" changes nothing here, "refused" shows the login alert and
            // clears the token, and no mark, which reads as an empty string, shows the alert but
            // keeps the token.
            const QString renewal =
                error.request.extras.value(RefreshTokenInterceptor::tokenRenewalExtra).toString();
            // The login server could not be asked: token and pairing stay, the next call
            // renews again. The pairing is never the token rule's to forget: only unpairing
            // does that.
            if (renewal != RefreshTokenInterceptor::renewalFailed) {
                // Progress is hidden before the alert is shown.
                this->hideProgress();
                this->displayError(RequestTexts::current()->authErrorTitle());
                if (renewal == RefreshTokenInterceptor::renewalRefused)
                    r.get<ServiceAuth>()->clear();
            }
        }
        return RequestBase<T>::catchApiError(error);
    }

    ResponseDetails<T> catchNetworkError(const ErrorValue& error) override {
        // Network failures have no response to describe, so they go to the reporting client
        // directly and not through failedRequestReporter.
        sl<ErrorReportingClient>()->captureException(error);
        return RequestBase<T>::catchNetworkError(error);
    }
};
