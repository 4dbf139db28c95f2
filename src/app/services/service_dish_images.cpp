/*
 * Serves dish pictures to QML and takes card colours from them. imageSource packs an address into
 * an image URL; DishProvider unpacks it and queues fetch on the application's thread, which gets
 * the bytes through getImageFile, has them decoded on a worker and finishes the PictureJob shared
 * with the response. On the way _fetchAndCacheImage may store a corner pixel in m_colorCache and
 * post EventDishImageLoaded, after which getColor can answer for that address. Stored colours
 * belong to the design value in m_backgroundDish, so getColor and getImageFile both run
 * _checkDesign first.
 */
#include "app/services/service_dish_images.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMutex>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QtConcurrent/QtConcurrentRun>

#include "app/libs/orvane_core/models/design_values.h"
#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/services/base_cache_manager.h"
#include "app/services/picture_response.h"
#include "support/errors/app_error.h"
#include "support/libs/logger/logger.h"
#include "support/tools/tools_event_bus.h"
#include "support/utils/run_detached.h"

const QByteArray ServiceDishImages::acceptTypes =
    "image/png,image/bmp,image/jpg,image/tiff,image/gif,image/jpeg,image/webp";

namespace {
const QString kLeft = QStringLiteral("color_left");
const QString kRight = QStringLiteral("color_right");

// An unset value, an empty one and "default" are treated alike: getColor then gives no colour.
bool isNone(const std::optional<QString>& value) {
    return !value || value->isEmpty() || *value == u"default";
}

// Off the UI thread: pictures from the back office can be large.
QImage decode(const QByteArray& bytes, QSize requested) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize natural = reader.size();
    // Width alone decides the scale, as the height bound of 1 << 20 is far above real pictures:
    // 800 x 600 asked for at width 400 is read as 400 x 300. With no requested width, or a format
    // that can't tell its size up front, the picture is read at its natural size.
    if (natural.isValid() && requested.width() > 0)
        reader.setScaledSize(natural.scaled(requested.width(), 1 << 20, Qt::KeepAspectRatio));
    return reader.read();
}

// Parameters are taken by value because they must outlive the suspensions; a reference would
// dangle once the queued lambda has returned. The weak owner lets a request that is still queued
// end with an error instead of prolonging the service's life.
QCoro::Task<void> fetch(std::weak_ptr<ServiceDishImages> owner, QString address, QSize requested,
                        std::shared_ptr<PictureJob> job) {
    QImage image;
    QString error;
    try {
        // Named, not temporaries of the awaited expression: the service is held while it runs.
        const std::shared_ptr<ServiceDishImages> service = owner.lock();
        if (!service) throw AppError(QStringLiteral("the dish picture cache is gone"));
        QCoro::Task<QByteArray> download = service->getImageFile(address);
        const QByteArray bytes = co_await std::move(download);
        QFuture<QImage> decoding = QtConcurrent::run(decode, bytes, requested);
        image = co_await decoding;
        if (image.isNull()) error = address + QStringLiteral(": the picture does not decode");
    } catch (const std::exception& e) {
        error = errorText(e);
    } catch (...) {
        error = QStringLiteral("the picture could not be loaded");
    }
    // Both handlers fall through to here, so the job is finished after a failure too and the QML
    // image isn't left waiting. An empty error means success.
    finishPicture(job, std::move(image), std::move(error));
}

class DishProvider : public QQuickAsyncImageProvider {
public:
    explicit DishProvider(std::weak_ptr<ServiceDishImages> owner) : m_owner(std::move(owner)) {}

    // Called on the QML loader's thread.
    QQuickImageResponse* requestImageResponse(const QString& id,
                                              const QSize& requestedSize) override {
        auto job = std::make_shared<PictureJob>();
        auto* response = new PictureResponse(job);
        const QString address = QString::fromUtf8(QByteArray::fromBase64(
            id.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        // The service's counters and colour table have no lock, so the work is moved to the
        // application's thread instead of touching them from the loader's thread. The response is
        // returned at once and gets its picture later through the job.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [owner = m_owner, address, requestedSize, job] {
                runDetached(fetch(owner, address, requestedSize, job));
            },
            Qt::QueuedConnection);
        return response;
    }

private:
    std::weak_ptr<ServiceDishImages> m_owner;
};
}  // namespace

ServiceDishImages::ServiceDishImages(std::shared_ptr<BaseCacheManager> cache,
                                     std::shared_ptr<ToolsEventBus> bus)
    : m_cache(std::move(cache)), m_bus(std::move(bus)) {}
ServiceDishImages::~ServiceDishImages() = default;

QUrl ServiceDishImages::imageSource(const QString& address) {
    return QUrl(QStringLiteral("image://") + providerId + u'/' +
                QString::fromLatin1(address.toUtf8().toBase64(QByteArray::Base64UrlEncoding |
                                                              QByteArray::OmitTrailingEquals)));
}

// A repeated call leaves the first provider in place. The engine takes ownership of the provider,
// which holds the service only weakly. The service must already be owned by a shared_ptr:
// otherwise weak_from_this is empty and each request ends in an error.
void ServiceDishImages::installOn(QQmlEngine* engine) {
    if (!engine || engine->imageProvider(providerId)) return;
    engine->addImageProvider(providerId, new DishProvider(weak_from_this()));
}

// Drops the stored colours when the design value changes: after a switch from "color_left" to
// "color_right" the old entries would be pixels of the wrong corner.
void ServiceDishImages::_checkDesign() {
    const auto value = DesignSwitch::design().designConfig().text("background_dish");
    if (value == m_backgroundDish) return;
    m_backgroundDish = value;
    clearCache();
}

bool ServiceDishImages::takesCornerColour() const {
    return m_backgroundDish == kLeft || m_backgroundDish == kRight;
}

void ServiceDishImages::clearCache() {
    m_colorCache.clear();
}

// In corner mode this only looks the colour up and starts no download, so the answer is none until
// the picture has passed through _fetchAndCacheImage. Any other value is parsed as a fixed colour,
// and one that doesn't parse gives none.
std::optional<QColor> ServiceDishImages::getColor(const QString& address) {
    _checkDesign();
    if (isNone(m_backgroundDish)) return std::nullopt;
    if (takesCornerColour()) {
        const auto it = m_colorCache.constFind(address);
        if (address.isEmpty() || it == m_colorCache.constEnd()) return std::nullopt;
        return *it;
    }
    try {
        return QColor::fromRgba(DesignValues::asColor(*m_backgroundDish));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<QColor> ServiceDishImages::extractColor(const QByteArray& bytes, bool left) {
    QImage image = QImage::fromData(bytes);
    if (image.isNull() || image.width() < 1 || image.height() < 1) return std::nullopt;
    // Coordinates start at zero: for a 200 x 100 picture the left corner is (0, 99) and the right
    // one (199, 99).
    const int x = left ? 0 : image.width() - 1;
    return QColor::fromRgba(image.pixel(x, image.height() - 1));
}

std::optional<QColor> ServiceDishImages::extractColor(const QByteArray& bytes) const {
    return extractColor(bytes, m_backgroundDish == kLeft);
}

std::optional<QByteArray> ServiceDishImages::getFileFromCache(const QString& key) const {
    return m_cache->getFileFromCache(key);
}

QCoro::Task<QByteArray> ServiceDishImages::downloadFile(
    QString address, QList<QPair<QByteArray, QByteArray>> headers) {
    // The local pointer keeps the cache manager alive across the wait, even if this service is
    // destroyed meanwhile.
    const std::shared_ptr<BaseCacheManager> manager = m_cache;
    QCoro::Task<QByteArray> download = manager->downloadFile(address, std::move(headers));
    QByteArray bytes = co_await std::move(download);
    co_return bytes;
}

QCoro::Task<QByteArray> ServiceDishImages::getImageFile(QString address) {
    _checkDesign();
    QCoro::Task<QByteArray> fetching = _fetchAndCacheImage(std::move(address));
    QByteArray bytes = co_await std::move(fetching);
    co_return bytes;
}

QCoro::Task<QByteArray> ServiceDishImages::_fetchAndCacheImage(QString address) {
    ++m_inFlight;
    QElapsedTimer elapsed;
    elapsed.start();
    // Expires together with the service. After each wait it is checked before a member is touched,
    // since a caller may let the service go while the coroutine is suspended.
    auto alive = std::weak_ptr<bool>(m_alive);
    try {
        auto cached = getFileFromCache(address);
        const bool fromCache = cached.has_value();
        QByteArray bytes;
        if (fromCache) {
            bytes = *cached;
        } else {
            QList<QPair<QByteArray, QByteArray>> headers{{QByteArray("Accept"), acceptTypes}};
            QCoro::Task<QByteArray> download = downloadFile(address, std::move(headers));
            bytes = co_await std::move(download);
        }
        if (alive.expired()) throw AppError(QStringLiteral("the dish picture cache is gone"));
        // One reading per address is enough: later fetches skip it until clearCache empties the
        // table.
        if (takesCornerColour() && !m_colorCache.contains(address)) {
            const bool left = m_backgroundDish == kLeft;
            // The worker gets copies of the bytes and the side and uses no member, so a design
            // change on the calling thread can't race with it.
            QFuture<std::optional<QColor>> reading =
                QtConcurrent::run([bytes, left] { return extractColor(bytes, left); });
            const std::optional<QColor> color = co_await reading;
            if (alive.expired()) throw AppError(QStringLiteral("the dish picture cache is gone"));
            if (!color) throw AppError(address + QStringLiteral(": the picture does not decode"));
            // The design may have changed while the picture was decoded.
            if (takesCornerColour() && (m_backgroundDish == kLeft) == left) {
                m_colorCache.insert(address, *color);
                m_bus->post(EventDishImageLoaded{address});
            }
        }
        --m_inFlight;
        logI(QStringLiteral("Конец загрузки изображения. Время[%1] Кеш[%2] Очередь[%3] url[%4]")
                 .arg(elapsed.elapsed())
                 .arg(fromCache ? QStringLiteral("true") : QStringLiteral("false"))
                 .arg(m_inFlight)
                 .arg(address));
        co_return bytes;
    } catch (const std::exception& e) {
        // The counter is a member too, so a failure that comes after the service has gone must
        // leave it alone.
        if (!alive.expired()) --m_inFlight;
        logE(QStringLiteral("Ошибка при загрузке изображения: ") + address, e);
        throw;
    }
}
