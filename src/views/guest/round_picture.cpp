/*
 * Loads one picture from an address or an asset and paints it inside an ellipse filling the item.
 * Changing either source goes through `reload()`, which drops the old picture, fetches bytes and
 * passes them to `take()`; that fills either `m_image` or `m_svg`, and `paint()` draws whichever
 * is set. Downloads finish later, so `m_alive` guards against a destroyed item and `m_request`
 * against an outdated source. Tint and ground are applied at paint time and need no reload.
 */
#include "views/guest/round_picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <functional>

#include "app/services/base_cache_manager.h"
#include "support/app/service_registry.h"
#include "support/errors/app_error.h"
#include "support/libs/logger/logger.h"
#include "support/libs/rest/credential_mask.h"
#include "support/utils/packaged_assets.h"
#include "support/utils/run_detached.h"

namespace {
// The URL path is tested first so that a query does not hide the suffix: "a.svg?v=2" has the path
// "a.svg". The raw name is tested too, because in "a#b.svg" the URL path is only "a".
bool isSvgName(const QString& name) {
    return QUrl(name).path().endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive) ||
           name.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
}

// Fetches through the cache and hands the bytes or the error to `done`, unless the item went
// away meanwhile.
QCoro::Task<void> download(std::weak_ptr<bool> alive, QString address,
                           std::function<void(QByteArray, QString)> done) {
    // Exceptions end here and become text. The callback reads an empty error as success, so a
    // failure without a message gets a fallback one.
    QByteArray bytes;
    QString error;
    try {
        bytes = co_await sl<BaseCacheManager>()->downloadFile(address);
    } catch (const std::exception& e) {
        error = errorText(e);
        if (error.isEmpty()) error = QStringLiteral("download failed");
    }
    // This check has to come after the await, since the item can be destroyed while the download
    // is suspended, and `done` uses the item through a raw pointer.
    if (alive.expired()) co_return;
    done(bytes, error);
}
}  // namespace

RoundPicture::RoundPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

RoundPicture::~RoundPicture() = default;

// Setting the same address again does nothing, so it does not retry a failed load.
void RoundPicture::setAddress(const QString& address) {
    if (address == m_address) return;
    m_address = address;
    Q_EMIT sourceChanged();
    reload();
}

// The address still wins in `reload()`: with one set, a new asset only makes that address load
// again. The asset shows once the address is cleared.
void RoundPicture::setAsset(const QString& asset) {
    if (asset == m_asset) return;
    m_asset = asset;
    Q_EMIT sourceChanged();
    reload();
}

void RoundPicture::setTint(const QColor& tint) {
    if (tint == m_tint) return;
    m_tint = tint;
    Q_EMIT lookChanged();
    update();
}

void RoundPicture::setGround(const QColor& ground) {
    if (ground == m_ground) return;
    m_ground = ground;
    Q_EMIT lookChanged();
    update();
}

void RoundPicture::setStatus(const QString& status) {
    if (status == m_status) return;
    m_status = status;
    Q_EMIT statusChanged();
}

void RoundPicture::reload() {
    // Bumped before any early return, so switching to an asset or to no source also voids a
    // running download. If request 1 is still under way when request 2 starts, its answer finds 1
    // != 2 and changes neither picture nor status.
    const int request = ++m_request;
    m_image = {};
    m_svg.reset();
    update();
    if (!m_address.isEmpty()) {
        // A refused address ends in "error"; the asset is not used as a fallback.
        if (!BaseCacheManager::isWebAddress(m_address)) {
            logE(QStringLiteral("Failed show ") + CredentialMask::maskText(m_address),
                 QStringLiteral("only http and https addresses are loaded"));
            setStatus(QStringLiteral("error"));
            return;
        }
        setStatus(QStringLiteral("loading"));
        const QString address = m_address;
        runDetached(download(
            m_alive, address,
            [this, request, address](const QByteArray& bytes, const QString& error) {
                // A newer source was set while this one travelled.
                if (request != m_request) return;
                if (!error.isEmpty()) {
                    logE(QStringLiteral("Failed show ") + CredentialMask::maskText(address),
                         CredentialMask::maskText(error));
                    setStatus(QStringLiteral("error"));
                    return;
                }
                const bool ok = take(bytes, isSvgName(address), address);
                setStatus(ok ? QStringLiteral("ready") : QStringLiteral("error"));
                update();
            }));
        return;
    }
    if (m_asset.isEmpty()) {
        setStatus(QStringLiteral("none"));
        return;
    }
    // Assets load synchronously, so the status goes straight to "ready" or "error" without passing
    // through "loading".
    QByteArray bytes;
    try {
        bytes = PackagedAssets::load(m_asset);
    } catch (const AppError& e) {
        logE(QStringLiteral("picture not found [") + m_asset + u']', e);
        setStatus(QStringLiteral("error"));
        return;
    }
    setStatus(take(bytes, isSvgName(m_asset), m_asset) ? QStringLiteral("ready")
                                                       : QStringLiteral("error"));
}

// Relies on `reload()` having cleared both pictures: a failure leaves them empty, and a success
// sets just one.
bool RoundPicture::take(const QByteArray& bytes, bool svg, const QString& name) {
    if (svg) {
        auto renderer = std::make_unique<QSvgRenderer>();
        if (renderer->load(bytes) && renderer->isValid()) {
            m_svg = std::move(renderer);
            return true;
        }
        logE(QStringLiteral("Failed show ") + CredentialMask::maskText(name),
             QStringLiteral("the picture does not decode as SVG"));
        return false;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size is asked for before the pixels are decoded. 4096 x 4096 passes and 5000 x 10 is
    // refused; a format that cannot tell its size in advance goes on to `read()`.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > maxSide || size.height() > maxSide)) {
        logE(QStringLiteral("Failed show ") + CredentialMask::maskText(name),
             QStringLiteral("the picture is larger than %1 pixels a side").arg(maxSide));
        return false;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        logE(QStringLiteral("Failed show ") + CredentialMask::maskText(name),
             QStringLiteral("the picture does not decode: ") + reader.errorString());
        return false;
    }
    m_image = std::move(image);
    return true;
}

void RoundPicture::paint(QPainter* painter) {
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty()) return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(box);
    painter->setClipPath(circle);
    painter->fillRect(box, m_ground);
    // While loading, after an error or without a source, only the ground is drawn.
    if (m_image.isNull() && !m_svg) return;

    // The picture, scaled to cover the box, drawn on its own layer so the tint leaves the
    // ground alone.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // The layer is sized in device pixels but painted in item units: a 40-unit box at ratio 2 gets
    // 80 pixels.
    QImage layer((box.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the layer itself is drawn.
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Covering keeps the proportions and centres the overflow: a 200 x 100 picture in a 50 x
        // 50 box becomes 100 x 50 at x = -25. A picture without a natural size is stretched to the
        // box.
        const QSizeF natural = m_svg ? QSizeF(m_svg->defaultSize()) : QSizeF(m_image.size());
        QSizeF covered = natural.isEmpty()
                             ? box.size()
                             : natural.scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target((box.width() - covered.width()) / 2,
                            (box.height() - covered.height()) / 2, covered.width(),
                            covered.height());
        if (m_svg)
            m_svg->render(&p, target);
        else
            p.drawImage(target, m_image);
        // SourceIn keeps the layer's alpha and replaces its colour, so the tint fills the
        // picture's shape and leaves transparent parts transparent.
        if (m_tint.isValid()) {
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(box, m_tint);
        }
    }
    painter->drawImage(box, layer);
}
