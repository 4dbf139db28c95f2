#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QQmlNetworkAccessManagerFactory>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QQmlEngine;

// The picture download cache: a bounded disk cache under the application cache folder that
// every network picture of the screens goes through. A cached picture is read from disk
// before the network is asked, so the carousels keep turning over a slow or lost link.
class BaseCacheManager {
public:
    static constexpr qint64 defaultMaxBytes = 200LL * 1024 * 1024;
    // "<application cache folder>/images".
    static QString defaultDirectory();
    // Only http and https addresses are fetched: context data is outside input and must
    // never make the screen read a local file.
    static bool isWebAddress(const QString& address);

    explicit BaseCacheManager(QString directory = defaultDirectory(),
                              qint64 maxBytes = defaultMaxBytes);
    ~BaseCacheManager();
    BaseCacheManager(const BaseCacheManager&) = delete;
    BaseCacheManager& operator=(const BaseCacheManager&) = delete;

    QString directory() const;

    // Every network image of that engine loads through the cache from now on. The factory
    // belongs to this manager, so the engine must be gone before the manager is.
    void installOn(QQmlEngine* engine);
    QQmlNetworkAccessManagerFactory* factory() const;

    // Fetches each web address into the cache ahead of it being shown; failures are left to
    // the view that shows the picture.
    void precacheImages(const QStringList& addresses);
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

private:
    class Factory;
    std::shared_ptr<Factory> m_factory;
    QNetworkAccessManager* manager();
    std::unique_ptr<QNetworkAccessManager> m_manager;
};
