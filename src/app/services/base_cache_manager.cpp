/*
 * Downloads, caches and decodes pictures for QML and for C++ callers. Requests run through network
 * managers built by one factory, so they share a cache directory, a size limit and a list of
 * recent download errors. A picture requested by QML arrives on a loader thread, is queued to the
 * application thread, downloaded there, decoded on a worker and handed to the waiting response
 * through a shared job. The error list lets failureReason explain later why a picture is missing,
 * and the alive token tells queued requests whether the cache object still exists.
 */
#include "app/services/base_cache_manager.h"
#include "app/services/picture_response.h"

#include <QAbstractNetworkCache>
#include <QBuffer>
#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <deque>

#include "support/errors/app_error.h"
#include "support/libs/logger/logger.h"
#include "support/utils/delete_later.h"
#include "support/utils/run_detached.h"

namespace {
constexpr int transferTimeoutMs = 30000;

// Errors are recorded under the request URL's own text form, so a lookup must pass through QUrl
// too; the raw string might be spelled differently and miss its entry.
QString keyOf(const QString& address) {
    return QUrl(address).toString();
}

// Download errors seen by any manager the factory made; the picture loader runs on its own
// thread, so this is shared under a lock. Bounded: a context full of broken addresses drops
// the oldest errors instead of growing without end.
struct DownloadErrors {
    QMutex mutex;
    QHash<QString, QString> byAddress;
    std::deque<QString> order;  // oldest first; may hold addresses already cleared

    // An empty error means success and forgets the address. Otherwise the newest text replaces the
    // old one, and an address that is already remembered keeps its place in the order.
    void record(const QString& address, const QString& error) {
        QMutexLocker lock(&mutex);
        if (error.isEmpty()) {
            byAddress.remove(address);
            return;
        }
        if (!byAddress.contains(address)) order.push_back(address);
        byAddress.insert(address, error);
        // With 256 errors held, a new address makes 257 and the front of the order is dropped. A
        // front entry that was already cleared removes nothing from the hash, so the loop goes on
        // to the next one.
        while (byAddress.size() > BaseCacheManager::maxRememberedErrors && !order.empty()) {
            byAddress.remove(order.front());
            order.pop_front();
        }
        // Cleared addresses leave stale entries behind; drop them once they dominate.
        if (qsizetype(order.size()) > 2 * BaseCacheManager::maxRememberedErrors) {
            // Runs once the order holds more than 512 entries. Successes shrink only the hash, so
            // without this step addresses that fail and recover in turn would lengthen the order
            // indefinitely.
            std::erase_if(order, [this](const QString& a) { return !byAddress.contains(a); });
        }
    }
    QString get(const QString& address) {
        QMutexLocker lock(&mutex);
        return byAddress.value(address);
    }
    qsizetype size() {
        QMutexLocker lock(&mutex);
        return byAddress.size();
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
            // AlwaysCache accepts an expired copy. Only GET requests whose caller set no cache
            // policy get here, so an explicit policy still wins.
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                 QNetworkRequest::AlwaysCache);
        }
        // Zero means that no timeout was set. Without one, a stalled transfer could keep its
        // reply, and whoever awaits it, waiting forever.
        if (request.transferTimeout() == 0) request.setTransferTimeout(transferTimeoutMs);
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
        const QString address = original.url().toString();
        // The handler holds its own reference to the error list, so it doesn't depend on the
        // factory. It is connected before the caller receives the reply, so the error is already
        // recorded when the caller's own finished handlers run.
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

    // The disk cache is a child of its manager and goes with it. Each call builds a separate pair,
    // because a network manager may only be used on the thread it lives in; what the pairs share
    // is the directory and the error list.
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

namespace {
struct Decoded {
    QImage image;
    QString error;
};

// Runs on a worker thread: a large picture never stalls the UI loop.
Decoded decodePicture(const QByteArray& bytes, const QSize& requested) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize natural = reader.size();
    // With both sides given, the picture covers the requested box: 400x300 asked for as 200x200
    // becomes 266x200. With one side given, the other follows from the proportions, 1 << 20
    // standing for no limit: width 200 alone gives 200x150. If the format doesn't report its size
    // up front, or no side is requested, the picture is decoded at full size.
    if (natural.isValid() && requested.width() > 0 && requested.height() > 0) {
        reader.setScaledSize(natural.scaled(requested, Qt::KeepAspectRatioByExpanding));
    } else if (natural.isValid() && requested.width() > 0) {
        reader.setScaledSize(natural.scaled(requested.width(), 1 << 20, Qt::KeepAspectRatio));
    } else if (natural.isValid() && requested.height() > 0) {
        reader.setScaledSize(natural.scaled(1 << 20, requested.height(), Qt::KeepAspectRatio));
    }
    Decoded out;
    out.image = reader.read();
    if (out.image.isNull())
        out.error = QStringLiteral("the picture does not decode: ") + reader.errorString();
    return out;
}

// Every path ends in finishPicture, including failures, because the response waits for the job.
// Parameters are taken by value since they must survive the suspensions, and the manager isn't
// touched again after the download.
QCoro::Task<void> fetchPicture(BaseCacheManager* manager, QString address, QSize requested,
                               std::shared_ptr<PictureJob> job) {
    QImage image;
    QString error;
    try {
        const QByteArray bytes = co_await manager->downloadFile(address);
        Decoded decoded = co_await QtConcurrent::run(decodePicture, bytes, requested);
        image = std::move(decoded.image);
        // Decoder errors don't name the picture, so the address is added here; errors thrown by
        // downloadFile already carry their own text.
        if (!decoded.error.isEmpty()) error = address + QStringLiteral(": ") + decoded.error;
    } catch (const std::exception& e) {
        error = errorText(e);
    } catch (...) {
        error = QStringLiteral("the picture could not be loaded");
    }
    finishPicture(job, std::move(image), std::move(error));
}
}  // namespace

// image://cache/<base64url address>: every picture the screens draw, through the disk cache.
class BaseCacheManager::Provider : public QQuickAsyncImageProvider {
public:
    Provider(BaseCacheManager* manager, std::weak_ptr<bool> alive)
        : m_manager(manager), m_alive(std::move(alive)) {}

    // Called on the QML loader's thread.
    QQuickImageResponse* requestImageResponse(const QString& id,
                                              const QSize& requestedSize) override {
        auto job = std::make_shared<PictureJob>();
        auto* response = new PictureResponse(job);
        const QString address = QString::fromUtf8(QByteArray::fromBase64(
            id.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        // The response goes back to QML at once and the work is queued to the application thread,
        // where the manager's network objects are used. The job is shared by both sides, so
        // neither has to outlive the other.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [manager = m_manager, alive = m_alive, address, requestedSize, job] {
                // The token expires with the cache object. It has to be checked here, when the
                // queued call runs, because the cache may have been destroyed after the request
                // was posted.
                if (!alive.lock()) {
                    finishPicture(job, {}, QStringLiteral("the picture cache is gone"));
                    return;
                }
                // The returned task is dropped on purpose: a QCoro task starts immediately and
                // runs on without its handle.
                fetchPicture(manager, address, requestedSize, job);
            },
            Qt::QueuedConnection);
        return response;
    }

private:
    BaseCacheManager* m_manager;
    std::weak_ptr<bool> m_alive;
};

// Encoding keeps slashes, question marks and other special characters of the address from being
// read as parts of the image URL. requestImageResponse decodes with the same two options, so both
// places must change together.
QUrl BaseCacheManager::imageSource(const QString& address) {
    return QUrl(QStringLiteral("image://") + providerId + u'/' +
                QString::fromLatin1(address.toUtf8().toBase64(QByteArray::Base64UrlEncoding |
                                                              QByteArray::OmitTrailingEquals)));
}

qsizetype BaseCacheManager::rememberedErrors() const {
    return m_factory->errors->size();
}

QString BaseCacheManager::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/images");
}

// Requiring a host also turns away relative paths and addresses such as "http:" that have a scheme
// but nowhere to connect.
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
    // The engine owns its image providers and removal deletes the old one, so installing again
    // replaces a provider that may point to another cache object.
    if (engine->imageProvider(providerId)) engine->removeImageProvider(providerId);
    engine->addImageProvider(providerId, new Provider(this, m_alive));
}

QQmlNetworkAccessManagerFactory* BaseCacheManager::factory() const {
    return m_factory.get();
}

// Created on first use and without a parent, so m_manager is its only owner. It belongs to the
// thread of that first call, and later calls must come from there too.
QNetworkAccessManager* BaseCacheManager::manager() {
    if (!m_manager) m_manager.reset(m_factory->create(nullptr));
    return m_manager.get();
}

void BaseCacheManager::precacheImages(const QStringList& addresses, const QByteArray& accept) {
    for (const QString& address : addresses) {
        if (!isWebAddress(address)) continue;
        QNetworkRequest request{QUrl(address)};
        if (!accept.isEmpty()) request.setRawHeader("Accept", accept);
        QNetworkReply* reply = manager()->get(request);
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

// Opens a second view of the same directory instead of calling manager(), so a const query never
// creates the network manager. An expired entry still counts as cached.
bool BaseCacheManager::isCached(const QString& address) const {
    QNetworkDiskCache cache;
    cache.setCacheDirectory(m_factory->directory);
    return cache.metaData(QUrl(address)).isValid();
}

std::optional<QByteArray> BaseCacheManager::getFileFromCache(const QString& address) const {
    QNetworkDiskCache cache;
    cache.setCacheDirectory(m_factory->directory);
    std::unique_ptr<QIODevice> data(cache.data(QUrl(address)));
    // None means not cached; a cached but empty body comes back as an empty array.
    if (!data) return std::nullopt;
    return data->readAll();
}

QCoro::Task<QByteArray> BaseCacheManager::downloadFile(
    QString address, QList<QPair<QByteArray, QByteArray>> headers) {
    // Thrown inside a coroutine, this reaches the caller when the task is awaited, not at the call
    // itself.
    if (!isWebAddress(address))
        throw AppError(QStringLiteral("only http and https addresses are loaded: ") + address);
    QNetworkRequest request{QUrl(address)};
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    LaterPtr<QNetworkReply> reply(co_await manager()->get(request));
    if (reply->error() != QNetworkReply::NoError)
        throw AppError(address + QStringLiteral(": ") + reply->errorString());
    co_return reply->readAll();
}

// Goes from the earliest possible cause to the latest: refused address, remembered download error,
// nothing on disk, undecodable bytes. The last step decodes the whole picture on the calling
// thread, so this suits error reporting, not routine drawing.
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
