/*
 * Runs one asynchronous operation, sorts its end into data or a network, API or internal error,
 * and tells the registered handlers. send() awaits outcome(), where the type of the exception
 * picks the catch method, and runCallbacks() then calls the response or error handlers before the
 * finish callbacks. Cancelling does not stop the operation; it makes send() skip the callbacks.
 * Services for progress, reporting and logging are looked up when needed and passed over if not
 * registered.
 */
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/reporting/error_reporting_client.h"
#include "support/libs/rest/request_exception.h"
#include "support/libs/rest/request_exception_mapper_base.h"
#include "support/tools/tools_flushbar.h"
#include "support/tools/tools_progress_indicator.h"

// The outcome of one request.
template <class T>
struct ResponseDetails {
    // Must be set whenever isError is false, also in details thrown ready-made: runCallbacks()
    // reads it without a check.
    std::optional<T> data;
    std::optional<ErrorValue> networkError;
    std::optional<ErrorValue> internalError;
    std::optional<RequestException> apiError;
    // This flag, not the optionals, chooses between the response and the error path.
    bool isError = false;
};

// An operation may fail with a ready outcome; it is then taken as it is.
template <class T>
class ResponseDetailsException : public AppError {
public:
    explicit ResponseDetailsException(ResponseDetails<T> details)
        : AppError(QStringLiteral("ResponseDetails")), details(std::move(details)) {}
    ResponseDetails<T> details;
};

// One error handler; forCode limits an API handler to one HTTP status.
template <class E>
struct ErrorExecutor {
    // Empty means any status.
    std::optional<int> forCode;
    bool isDefault = false;
    std::function<void(const E&)> handler;
};

// One call to the back end: progress, sorting of the outcome, callbacks and handlers.
// Build it with std::make_shared so a cancel from the progress overlay cannot outlive it.
template <class T>
class RequestBase : public std::enable_shared_from_this<RequestBase<T>> {
public:
    using Operation = std::function<QCoro::Task<T>()>;

    RequestBase(Operation operation, std::shared_ptr<RequestExceptionMapperBase> mapper)
        : m_operation(std::move(operation)), m_mapper(std::move(mapper)) {
        // The bar is looked up on each call, so a request can be built before ToolsFlushbar is
        // registered. A null text shows nothing.
        displayError = [](const std::optional<QString>& text) {
            auto& r = ServiceRegistry::instance();
            if (text && r.isRegistered<ToolsFlushbar>()) r.get<ToolsFlushbar>()->showError(*text);
        };
    }
    virtual ~RequestBase() = default;

    bool isCanceled = false;
    bool withProgress = false;
    bool isCancelable = false;
    std::function<void(const std::optional<QString>&)> displayError;

    // Also makes the overlay cancelable; for one that is not, set withProgress alone.
    RequestBase& withProgressDialog() {
        withProgress = true;
        isCancelable = true;
        return *this;
    }

    RequestBase& onResponse(std::function<void(const T&)> cb) {
        m_onResponse.push_back(std::move(cb));
        return *this;
    }
    RequestBase& onFinish(std::function<void(const ResponseDetails<T>&)> cb) {
        m_onFinish.push_back(std::move(cb));
        return *this;
    }
    RequestBase& onFinishWithError(std::function<void(const ResponseDetails<T>&)> cb) {
        m_onFinishWithError.push_back(std::move(cb));
        return *this;
    }
    // Without forCode the handler takes every status but is still no default: it runs beside the
    // handlers for a code and keeps the defaults from running.
    RequestBase& onErrorApi(std::function<void(const RequestException&)> handler,
                            std::optional<int> forCode = std::nullopt) {
        m_apiHandlers.push_back({forCode, false, std::move(handler)});
        return *this;
    }
    RequestBase& onErrorApiDefault(std::function<void(const RequestException&)> handler) {
        m_apiHandlers.push_back({std::nullopt, true, std::move(handler)});
        return *this;
    }
    RequestBase& onErrorNetworkDefault(std::function<void(const ErrorValue&)> handler) {
        m_networkHandlers.push_back({std::nullopt, true, std::move(handler)});
        return *this;
    }
    // Gets internal errors, and those network or API errors that no handler of their own kind
    // took.
    RequestBase& onErrorUnhandledDefault(std::function<void(const ErrorValue&)> handler) {
        m_unhandledHandlers.push_back({std::nullopt, true, std::move(handler)});
        return *this;
    }

    QCoro::Task<ResponseDetails<T>> send() {
        // Keeps the object alive across the await, until the callbacks are done. For an object not
        // owned by a shared_ptr this is null, where shared_from_this() would throw; the caller
        // must then keep it alive.
        auto keepAlive = this->weak_from_this().lock();
        // Lets the same object be sent again after a cancel.
        isCanceled = false;
        if (withProgress) showProgress();
        ResponseDetails<T> details = co_await outcome();
        // The awaiting caller still gets an error outcome, but no handler or finish callback runs.
        // The progress was already hidden by cancel().
        if (isCanceled) {
            ResponseDetails<T> skipped;
            skipped.internalError = ErrorValue::fromText(QStringLiteral("Was Skip"));
            skipped.isError = true;
            co_return skipped;
        }
        hideProgress();
        runCallbacks(details);
        co_return details;
    }

    // The call goes on, but its outcome is dropped.
    void cancel() {
        hideProgress();
        isCanceled = true;
    }

    void showProgress() {
        auto& r = ServiceRegistry::instance();
        if (!r.isRegistered<ToolsProgressIndicator>()) return;
        auto progress = r.get<ToolsProgressIndicator>();
        // A second send() would otherwise overwrite the key of an overlay still showing, and
        // nothing could hide it.
        if (m_progressKey) progress->hideSoon(*m_progressKey);
        std::weak_ptr<RequestBase> weak = this->weak_from_this();
        m_progressKey = progress->show(isCancelable, [weak] {
            if (auto self = weak.lock()) self->cancel();
        });
    }

    // Dropping the key makes a repeated call do nothing, so cancel() and send() may both call it.
    void hideProgress() {
        if (!m_progressKey) return;
        auto& r = ServiceRegistry::instance();
        if (r.isRegistered<ToolsProgressIndicator>())
            r.get<ToolsProgressIndicator>()->hideSoon(*m_progressKey);
        m_progressKey.reset();
    }

    const std::optional<QString>& progressKey() const { return m_progressKey; }

protected:
    // An error status from the back end.
    virtual ResponseDetails<T> catchApiError(const HttpClientError& error) {
        ResponseDetails<T> d;
        // Needs error.response, which outcome() checks first. If the mapper throws, the failure
        // ends as an internal error.
        d.apiError = m_mapper->instanceException(*error.response);
        d.isError = true;
        return d;
    }

    // No answer, or an answer that could not be read.
    virtual ResponseDetails<T> catchNetworkError(const ErrorValue& error) {
        ResponseDetails<T> d;
        d.networkError = error;
        d.isError = true;
        return d;
    }

    // Reached when the sorting of a failure itself fails. An override must not throw: nothing in
    // send() catches it, so the progress would stay and no callback would run.
    virtual ResponseDetails<T> catchInternalError(const ErrorValue& error) {
        auto& r = ServiceRegistry::instance();
        if (r.isRegistered<ErrorReportingClient>())
            r.get<ErrorReportingClient>()->captureException(error);
        QString text;
        if (!error.stackTrace.isEmpty()) {
            text = QStringLiteral("\n\nException[\n") + error.text + QStringLiteral("\n]\n") +
                   error.stackTrace + QStringLiteral("\n\n");
        } else {
            text = QStringLiteral("\n\nException[") + error.typeName + QStringLiteral("][\n") +
                   error.text + QStringLiteral("\n]");
        }
        if (r.isRegistered<Logger>())
            r.get<Logger>()->error(QStringLiteral("RequestBase catchInternalError"), text);
        ResponseDetails<T> d;
        d.internalError = error;
        d.isError = true;
        return d;
    }

    std::shared_ptr<RequestExceptionMapperBase> mapper() const { return m_mapper; }

private:
    // Turns the operation's result or exception into details; the catch methods may be overridden
    // to change the sorting.
    QCoro::Task<ResponseDetails<T>> outcome() {
        std::optional<T> value;
        std::exception_ptr failure;
        try {
            value = co_await m_operation();
        } catch (...) {
            failure = std::current_exception();
        }
        // If there is no value, the operation threw and `failure` is set, as rethrow_exception()
        // requires.
        if (value) {
            ResponseDetails<T> d;
            d.data = std::move(value);
            co_return d;
        }
        // Two levels, because a catch clause does not cover its neighbours: the inner try sorts
        // the failure, the outer one catches what the mapper or an overridden catch method throws.
        try {
            try {
                std::rethrow_exception(failure);
            } catch (const ResponseDetailsException<T>& e) {
                co_return e.details;
            } catch (const RequestException& e) {
                ResponseDetails<T> d;
                d.apiError = e;
                d.isError = true;
                co_return d;
            } catch (const HttpClientError& e) {
                // A 404 with its answer is an API error; a time-out, a cancel or a lost connection
                // has no answer and is a network error.
                if (e.response) co_return catchApiError(e);
                co_return catchNetworkError(ErrorValue::fromException(failure));
            } catch (...) {
                // Any other exception from the operation lands here too, so a failed parse counts
                // as a network error, not an internal one.
                co_return catchNetworkError(ErrorValue::fromException(failure));
            }
        } catch (...) {
            co_return catchInternalError(ErrorValue::fromException(std::current_exception()));
        }
    }

    // Runs every matching handler that is no default, and the defaults only if none matched. With
    // handlers for 404, for any status and a default, a 404 runs the first two and a 500 only the
    // second. The result tells whether any ran.
    template <class E>
    static bool runHandlers(const std::vector<ErrorExecutor<E>>& list, const E& error,
                            std::optional<int> status) {
        const auto handlers = list;  // a handler may register more; they count from the next error
        for (const bool defaults : {false, true}) {
            bool taken = false;
            for (const auto& h : handlers) {
                if (h.isDefault != defaults) continue;
                // Without a status, a handler limited to a code never matches.
                if (h.forCode && (!status || *h.forCode != *status)) continue;
                h.handler(error);
                taken = true;
            }
            if (taken) return true;
        }
        return false;
    }

    void runCallbacks(const ResponseDetails<T>& d) {
        if (d.isError) {
            if (d.networkError) {
                if (!runHandlers(m_networkHandlers, *d.networkError, std::nullopt)) {
                    runHandlers(m_unhandledHandlers, *d.networkError, std::nullopt);
                }
            } else if (d.apiError) {
                if (!runHandlers(m_apiHandlers, *d.apiError, d.apiError->response.statusCode)) {
                    // The unhandled handlers take an ErrorValue, so the API error is converted for
                    // them, and its status no longer selects a handler.
                    runHandlers(m_unhandledHandlers, ErrorValue::of(*d.apiError), std::nullopt);
                }
            } else if (d.internalError) {
                runHandlers(m_unhandledHandlers, *d.internalError, std::nullopt);
            }
        } else {
            // A copy, since a callback may register another and so move the vector being walked.
            const auto callbacks = m_onResponse;
            for (const auto& cb : callbacks) cb(*d.data);
        }
        if (d.isError) {
            const auto callbacks = m_onFinishWithError;
            for (const auto& cb : callbacks) cb(d);
        }
        // Runs last, after success and error alike, unless the call was cancelled or an earlier
        // callback threw.
        const auto callbacks = m_onFinish;
        for (const auto& cb : callbacks) cb(d);
    }

    Operation m_operation;
    std::shared_ptr<RequestExceptionMapperBase> m_mapper;
    // Set from showProgress() until hideProgress(); empty means there is no overlay to hide.
    std::optional<QString> m_progressKey;
    std::vector<std::function<void(const T&)>> m_onResponse;
    std::vector<std::function<void(const ResponseDetails<T>&)>> m_onFinish;
    std::vector<std::function<void(const ResponseDetails<T>&)>> m_onFinishWithError;
    std::vector<ErrorExecutor<RequestException>> m_apiHandlers;
    std::vector<ErrorExecutor<ErrorValue>> m_networkHandlers;
    std::vector<ErrorExecutor<ErrorValue>> m_unhandledHandlers;
};
