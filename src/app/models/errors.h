#pragma once

#include <QString>
#include <optional>

#include "support/errors/app_error.h"
#include "support/libs/records/json_serializable_model.h"

// A message as a JSON string literal: quoted, with JSON escapes.
inline QString jsonStringLiteral(const QString& message) {
    return jsonText(ordered_json(message.toStdString()));
}

// Fails an operation whose outcome carried no error object of its own.
class ApiUnknownError : public AppError {
public:
    explicit ApiUnknownError(QString message) : AppError(std::move(message)) {}
    const QString& message() const { return m_message; }
    QString toString() const override {
        return QStringLiteral("Unknown error: ") + jsonStringLiteral(m_message);
    }
};

// A subscribe task the POS plug-in did not carry out.
class FailedSubscribeError : public AppError {
public:
    explicit FailedSubscribeError(std::optional<QString> message = std::nullopt)
        : m_optMessage(std::move(message)) {}
    const std::optional<QString>& message() const { return m_optMessage; }
    QString toString() const override {
        if (!m_optMessage) return QStringLiteral("FailedSubscribeError");
        return QStringLiteral("FailedSubscribeError: ") + jsonStringLiteral(*m_optMessage);
    }

private:
    std::optional<QString> m_optMessage;
};
