#pragma once

#include <QByteArray>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class BaseCacheManager;
class QQmlEngine;
class ToolsEventBus;

// Posted once the background colour of a dish picture has been taken from it.
struct EventDishImageLoaded {
    QString address;
};

// The picture cache of the dish cards. Pictures come through the download cache with an
// "Accept" header for raster types; when the design asks for it ("background_dish"
// "color_left" / "color_right"), a corner pixel of each picture becomes its card's colour.
class ServiceDishImages : public std::enable_shared_from_this<ServiceDishImages> {
public:
    static inline const QString providerId = QStringLiteral("dish");
    static const QByteArray acceptTypes;
    // "image://dish/" and the address, base64url-encoded.
    static QUrl imageSource(const QString& address);
    // The bottom-left (or bottom-right) pixel of a picture; none when it does not decode.
    static std::optional<QColor> extractColor(const QByteArray& bytes, bool left);

    ServiceDishImages(std::shared_ptr<BaseCacheManager> cache, std::shared_ptr<ToolsEventBus> bus);
    ~ServiceDishImages();
    ServiceDishImages(const ServiceDishImages&) = delete;
    ServiceDishImages& operator=(const ServiceDishImages&) = delete;

    // The cards' pictures: runs the design check, then fetches and caches.
    QCoro::Task<QByteArray> getImageFile(QString address);
    std::optional<QByteArray> getFileFromCache(const QString& key) const;
    QCoro::Task<QByteArray> downloadFile(QString address,
                                         QList<QPair<QByteArray, QByteArray>> headers);

    // The card colour for a picture address: the stored corner colour, the design's fixed
    // colour, or none.
    std::optional<QColor> getColor(const QString& address);
    void clearCache();
    std::optional<QColor> extractColor(const QByteArray& bytes) const;

    int inFlight() const { return m_inFlight; }
    qsizetype cachedColors() const { return m_colorCache.size(); }

    // The "dish" picture provider on that engine (once).
    void installOn(QQmlEngine* engine);

    void _checkDesign();
    QCoro::Task<QByteArray> _fetchAndCacheImage(QString address);

private:
    bool takesCornerColour() const;

    QHash<QString, QColor> m_colorCache;
    std::optional<QString> m_backgroundDish;
    int m_inFlight = 0;
    std::shared_ptr<BaseCacheManager> m_cache;
    std::shared_ptr<ToolsEventBus> m_bus;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
