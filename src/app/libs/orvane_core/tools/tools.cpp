/*
 * Fetches and saves files for the branding tools and gives their failures a common shape.
 * resolveUrl makes the address loadFile downloads, and loadFile returns the raw bytes, the form
 * saveFile takes. A failed download throws AppBuilderException and a failed write a plain
 * AppError; throwError turns either into an AppBuilderException with a new message.
 */
#include "app/libs/orvane_core/tools/tools.h"

#include <QCoro/QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <cstdio>

#include "support/libs/logger/logger.h"
#include "support/utils/delete_later.h"

QString AppBuilderException::toString() const {
    const QString bang = QString(62, u'!') + u'\n';
    return QStringLiteral("[ORVANE SDK]\n") + bang + bang + m_message +
           QStringLiteral("\nException:\n") + exception + u'\n' + bang + bang;
}

namespace OrvaneTools {

void log(const QString& text) {
    std::fprintf(stdout, "[ORVANE SDK] %s\n", qPrintable(text));
}

// Rethrows the stored exception just to learn its type. AppBuilderException derives from AppError,
// so its handler has to come first, or the inner cause would be flattened into text. A null error
// gives an empty cause.
void throwError(const QString& message, const std::exception_ptr& error,
                const QString& stackTrace) {
    QString cause;
    QString trace = stackTrace;
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AppBuilderException& e) {
        // Only the message is new: cause and trace come from the inner exception, and the
        // stackTrace argument is dropped.
        throw AppBuilderException(message, e.exception, e.stackTrace);
    } catch (const AppError& e) {
        cause = e.toString();
    } catch (const std::exception& e) {
        cause = QString::fromUtf8(e.what());
    } catch (...) {
        cause = QStringLiteral("unknown error");
    }
    throw AppBuilderException(message, cause, trace);
}

QCoro::Task<QString> saveFile(QByteArray bytes, QString path) {
    const QString line = QStringLiteral("saving file with path [") + path + u']';
    log(line);
    logI(line);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw AppError(QStringLiteral("cannot write file [%1]: %2").arg(path, f.errorString()));
    }
    // A full disk writes part of the bytes, or none, and only says so when asked.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        // Read before close(), which can reset the error text.
        const QString reason = f.errorString();
        f.close();
        throw AppError(QStringLiteral("cannot write file [%1]: %2").arg(path, reason));
    }
    f.close();
    co_return path;
}

QString resolveUrl(const QString& base, const QString& url) {
    const QUrl u(url);
    if (u.isRelative() && !base.isEmpty()) return QUrl(base).resolved(u).toString();
    return url;
}

// base and url are taken by value because the coroutine suspends during the download; nam is only
// borrowed and must live until the reply finishes.
QCoro::Task<QByteArray> loadFile(QNetworkAccessManager* nam, QString base, QString url) {
    const QString address = resolveUrl(base, url);
    logI(QStringLiteral("loading file from url: [") + address + u']');
    const QString message = QStringLiteral("CAN NOT LOAD FILE WITH URL[") + address +
                            QStringLiteral("]. PLEASE CHECK URL GETTING");
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(30000);
    LaterPtr<QNetworkReply> reply(co_await nam->get(request));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Tested before the network error so that the exception names the code and reason. Without an
    // HTTP answer, as after a timeout, the status is 0 and the error check below catches it.
    if (status > 399) {
        const QString reason =
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        throw AppBuilderException(
            message, address + QStringLiteral(" - ") + QString::number(status) + u' ' + reason);
    }
    if (reply->error() != QNetworkReply::NoError)
        throw AppBuilderException(message, reply->errorString());
    const QByteArray body = reply->readAll();
    const QString text = QString::fromUtf8(body);
    const bool isText = !text.contains(QChar::ReplacementCharacter) && !body.contains('\0');
    // Characters, not bytes: 60 Cyrillic letters are 120 bytes but a short text.
    const QList<uint> characters = text.toUcs4();
    // Also guards the other branch, which reads exactly 100 characters from the list.
    if (characters.size() < 100 || !isText) {
        logI(QStringLiteral("loaded response[") + address + QStringLiteral("] length ") +
             QString::number(body.size()));
    } else {
        logI(QStringLiteral("loaded response[") + address + QStringLiteral("]: ") +
             QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), 100));
    }
    co_return body;
}

}  // namespace OrvaneTools
