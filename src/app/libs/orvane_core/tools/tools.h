#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include "support/errors/app_error.h"

class QNetworkAccessManager;

// Failure of the branding tools; keeps the innermost cause when wrapped again.
class AppBuilderException : public AppError {
public:
    AppBuilderException(QString message, QString exception, QString stackTrace = {})
        : AppError(std::move(message)),
          exception(std::move(exception)),
          stackTrace(std::move(stackTrace)) {}

    QString message() const { return m_message; }
    QString toString() const override;

    QString exception;
    QString stackTrace;
};

namespace OrvaneTools {
void log(const QString& text);
[[noreturn]] void throwError(const QString& message, const std::exception_ptr& error,
                             const QString& stackTrace = {});
QCoro::Task<QString> saveFile(QByteArray bytes, QString path);
QCoro::Task<QByteArray> loadFile(QNetworkAccessManager* nam, QString base, QString url);
// Joins a base address and a link; absolute links stay as they are.
QString resolveUrl(const QString& base, const QString& url);
}  // namespace OrvaneTools
