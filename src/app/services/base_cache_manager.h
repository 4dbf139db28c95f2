#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QQmlNetworkAccessManagerFactory>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QQmlEngine;

// The picture download cache: a bounded disk cache under the application cache folder that
// every network picture of the screens goes through. A cached picture is read from disk
// before the network is asked, so the carousels keep turning over a slow or lost link.
// QML shows pictures through the "cache" image provider (`imageSource`), which downloads
// through this same cache, so a view-model can read the very bytes a picture was drawn from.
class BaseCacheManager {
public:
    static constexpr qint64 defaultMaxBytes = 200LL * 1024 * 1024;
    // "<application cache folder>/images".
    static QString defaultDirectory();
    // Only http and https addresses are fetched: context data is outside input and must
    // never make the screen read a local file.
    static bool isWebAddress(const QString& address);

    // How many download errors are kept for `failureReason`: the oldest goes first.
    static constexpr qsizetype maxRememberedErrors = 256;
    static inline const QString providerId = QStringLiteral("cache");
    // The address of a picture for QML: "image://cache/" and the address, base64url-encoded.
    static QUrl imageSource(const QString& address);

    explicit BaseCacheManager(QString directory = defaultDirectory(),
                              qint64 maxBytes = defaultMaxBytes);
    ~BaseCacheManager();
    BaseCacheManager(const BaseCacheManager&) = delete;
    BaseCacheManager& operator=(const BaseCacheManager&) = delete;

    QString directory() const;

    // Every network image of that engine loads through the cache from now on, and the "cache"
    // image provider answers `imageSource` addresses. The factory belongs to this manager, so
    // the engine must be gone before the manager is; the provider outlives it safely.
    void installOn(QQmlEngine* engine);
    QQmlNetworkAccessManagerFactory* factory() const;

    // Fetches each web address into the cache ahead of it being shown; failures are left to
    // the view that shows the picture.
    // `accept`, when given, is the request's "Accept" header (the dish cards ask for raster types).
    void precacheImages(const QStringList& addresses, const QByteArray& accept = {});
    bool isCached(const QString& address) const;

    // The cached bytes of an address, or none.
    std::optional<QByteArray> getFileFromCache(const QString& address) const;
    // Fetches an address through the cache (a cached copy answers at once) and returns its
    // bytes; fails with AppError naming the address and the network error.
    QCoro::Task<QByteArray> downloadFile(QString address,
                                         QList<QPair<QByteArray, QByteArray>> headers = {});

    // Why the picture at that address could not be shown, as far as the cache knows: the
    // download error, or why the cached bytes do not decode.
    QString failureReason(const QString& address) const;
    // Download errors remembered now (at most `maxRememberedErrors`).
    qsizetype rememberedErrors() const;

private:
    class Factory;
    class Provider;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::shared_ptr<Factory> m_factory;
    QNetworkAccessManager* manager();
    std::unique_ptr<QNetworkAccessManager> m_manager;
};
