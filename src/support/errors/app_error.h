#pragma once

#include <QString>
#include <exception>
#include <string>

// Base of every error value a failed operation throws; co_await propagates it.
class AppError : public std::exception {
public:
    AppError() = default;
    explicit AppError(QString message) : m_message(std::move(message)) {}
    ~AppError() override = default;

    virtual QString toString() const { return m_message; }
    const char* what() const noexcept override {
        m_what = toString().toStdString();
        return m_what.c_str();
    }

protected:
    QString m_message;

private:
    mutable std::string m_what;
};

// Text form of any error value a caller may attach to a log record.
inline QString errorText(const AppError& e) {
    return e.toString();
}
inline QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}
inline QString errorText(const QString& e) {
    return e;
}
inline QString errorText(const char* e) {
    return QString::fromUtf8(e);
}
inline QString errorText(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const AppError& err) {
        return err.toString();
    } catch (const std::exception& err) {
        return QString::fromUtf8(err.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
