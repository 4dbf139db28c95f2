#include "app/services/base_cache_manager.h"

#include <QAbstractNetworkCache>
#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QUrl>

#include "support/errors/app_error.h"
#include "support/libs/logger/logger.h"
#include "support/utils/run_detached.h"

namespace {
constexpr int transferTimeoutMs = 30000;

QString keyOf(const QString& address) {
    return QUrl(address).toString();
}

// Download errors seen by any manager the factory made; the picture loader runs on its own
// thread, so this is shared under a lock.
struct DownloadErrors {
    QMutex mutex;
    QHash<QString, QString> byAddress;

    void record(const QString& address, const QString& error) {
        QMutexLocker lock(&mutex);
        if (error.isEmpty()) {
            byAddress.remove(address);
        } else {
            byAddress.insert(address, error);
        }
    }
    QString get(const QString& address) {
        QMutexLocker lock(&mutex);
        return byAddress.value(address);
    }
};

// Reads the disk cache first: a picture once fetched is shown without asking the network.
// Qt's own rules would ask again for any answer without freshness headers.
class CachingAccessManager : public QNetworkAccessManager {
public:
    CachingAccessManager(std::shared_ptr<DownloadErrors> errors, QObject* parent)
        : QNetworkAccessManager(parent), m_errors(std::move(errors)) {}

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& original,
                                 QIODevice* outgoingData) override {
        QNetworkRequest request(original);
        // A picture already on disk is never asked for again, fresh or not: picture
        // addresses change when the picture does.
        if (op == GetOperation &&
            !original.attribute(QNetworkRequest::CacheLoadControlAttribute).isValid() && cache() &&
            cache()->metaData(original.url()).isValid()) {
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                 QNetworkRequest::AlwaysCache);
        }
        if (request.transferTimeout() == 0) request.setTransferTimeout(transferTimeoutMs);
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
        const QString address = original.url().toString();
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         guarded("BaseCacheManager.finished", [reply, errors = m_errors, address] {
                             errors->record(address, reply->error() == QNetworkReply::NoError
                                                         ? QString()
                                                         : reply->errorString());
                         }));
        return reply;
    }

private:
    std::shared_ptr<DownloadErrors> m_errors;
};
}  // namespace

// Called by the QML engine from its loader threads: it only reads values fixed at creation.
class BaseCacheManager::Factory : public QQmlNetworkAccessManagerFactory {
public:
    Factory(QString directory, qint64 maxBytes)
        : directory(std::move(directory)), maxBytes(maxBytes) {}

    QNetworkAccessManager* create(QObject* parent) override {
        auto* manager = new CachingAccessManager(errors, parent);
        auto* cache = new QNetworkDiskCache(manager);
        cache->setCacheDirectory(directory);
        cache->setMaximumCacheSize(maxBytes);
        manager->setCache(cache);
        return manager;
    }

    const QString directory;
    const qint64 maxBytes;
    const std::shared_ptr<DownloadErrors> errors = std::make_shared<DownloadErrors>();
};

QString BaseCacheManager::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/images");
}

bool BaseCacheManager::isWebAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

BaseCacheManager::BaseCacheManager(QString directory, qint64 maxBytes)
    : m_factory(std::make_shared<Factory>(std::move(directory), maxBytes)) {}

BaseCacheManager::~BaseCacheManager() {
    if (!m_manager) return;
    // Replies still running die with their manager; they must not call back into us.
    for (auto* reply : m_manager->findChildren<QNetworkReply*>()) reply->disconnect(reply);
}

QString BaseCacheManager::directory() const {
    return m_factory->directory;
}

void BaseCacheManager::installOn(QQmlEngine* engine) {
    engine->setNetworkAccessManagerFactory(m_factory.get());
}

QQmlNetworkAccessManagerFactory* BaseCacheManager::factory() const {
    return m_factory.get();
}

QNetworkAccessManager* BaseCacheManager::manager() {
    if (!m_manager) m_manager.reset(m_factory->create(nullptr));
    return m_manager.get();
}

void BaseCacheManager::precacheImages(const QStringList& addresses) {
    for (const QString& address : addresses) {
        if (!isWebAddress(address)) continue;
        QNetworkReply* reply = manager()->get(QNetworkRequest(QUrl(address)));
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         guarded("BaseCacheManager.precache", [reply, address] {
                             if (reply->error() != QNetworkReply::NoError) {
                                 logD(QStringLiteral("precache failed url[") + address +
                                      QStringLiteral("] ") + reply->errorString());
                             }
                             reply->deleteLater();
                         }));
    }
}

bool BaseCacheManager::isCached(const QString& address) const {
    QNetworkDiskCache cache;
    cache.setCacheDirectory(m_factory->directory);
    return cache.metaData(QUrl(address)).isValid();
}

std::optional<QByteArray> BaseCacheManager::getFileFromCache(const QString& address) const {
    QNetworkDiskCache cache;
    cache.setCacheDirectory(m_factory->directory);
    std::unique_ptr<QIODevice> data(cache.data(QUrl(address)));
    if (!data) return std::nullopt;
    return data->readAll();
}

QCoro::Task<QByteArray> BaseCacheManager::downloadFile(
    QString address, QList<QPair<QByteArray, QByteArray>> headers) {
    if (!isWebAddress(address))
        throw AppError(QStringLiteral("only http and https addresses are loaded: ") + address);
    QNetworkRequest request{QUrl(address)};
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    std::unique_ptr<QNetworkReply> reply(co_await manager()->get(request));
    if (reply->error() != QNetworkReply::NoError)
        throw AppError(address + QStringLiteral(": ") + reply->errorString());
    co_return reply->readAll();
}

QString BaseCacheManager::failureReason(const QString& address) const {
    if (!isWebAddress(address)) return QStringLiteral("only http and https addresses are loaded");
    if (QString error = m_factory->errors->get(keyOf(address)); !error.isEmpty()) return error;
    QNetworkDiskCache cache;
    cache.setCacheDirectory(m_factory->directory);
    std::unique_ptr<QIODevice> data(cache.data(QUrl(address)));
    if (!data) return QStringLiteral("the picture was not downloaded");
    QImageReader reader(data.get());
    if (reader.read().isNull())
        return QStringLiteral("the picture does not decode: ") + reader.errorString();
    return QStringLiteral("the picture could not be shown");
}
