#pragma once

#include <QString>
#include <exception>
#include <optional>

#include "support/errors/app_error.h"
#include "support/libs/rest/http_client.h"

// Any error value an outcome may carry, kept with its text and type name.
struct ErrorValue {
    std::exception_ptr error;
    QString text;
    QString typeName;
    QString stackTrace;

    QString toString() const { return text; }
    static ErrorValue fromException(std::exception_ptr e);
    static ErrorValue fromText(const QString& text);
    template <class E>
    static ErrorValue of(const E& e) {
        return fromException(std::make_exception_ptr(e));
    }
    // The carried error as E, or null.
    template <class E>
    const E* as() const {
        if (!error) return nullptr;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return &e;
        } catch (...) {
        }
        return nullptr;
    }
};

QString demangledTypeName(const char* mangled);

// An error answer of the back end, sorted for the user.
class RequestException : public AppError {
public:
    RequestException(HttpResponse response, QString displayText, std::optional<QString> key)
        : response(std::move(response)), displayText(std::move(displayText)), key(std::move(key)) {}

    QString toString() const override {
        return QStringLiteral("RequestException displayText[") + displayText +
               QStringLiteral("] key[") + key.value_or(QStringLiteral("null")) + u']';
    }

    HttpResponse response;
    QString displayText;
    std::optional<QString> key;
};
