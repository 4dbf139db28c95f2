/*
 * Loads a packaged SVG into the renderer whenever the source changes and paints it through an
 * off-screen image, where a valid colour replaces the drawing's own. Both setters ignore an
 * unchanged value and otherwise schedule a repaint.
 */
#include "views/widgets/tinted_svg.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>

#include "support/libs/logger/logger.h"
#include "support/utils/packaged_assets.h"

TintedSvg::TintedSvg(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void TintedSvg::setSource(const QString& source) {
    if (source == m_source) return;
    m_source = source;
    QByteArray bytes;
    try {
        bytes = PackagedAssets::load(source);
    } catch (const AppError& e) {
        logE(QStringLiteral("иконка не найдена [") + source + u']', e);
    }
    // After a failed load the empty bytes still go to the renderer, which drops the previous
    // drawing; the second log line is skipped because the failure is already reported.
    if (!m_renderer.load(bytes) && !bytes.isEmpty())
        logE(QStringLiteral("иконка не читается [") + source + u']');
    Q_EMIT sourceChanged();
    update();
}

void TintedSvg::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

double TintedSvg::aspectRatio() const {
    const QSizeF size = m_renderer.defaultSize();
    // A 32 by 16 drawing gives 0.5.
    return size.width() > 0 && size.height() > 0 ? size.height() / size.width() : 1.0;
}

void TintedSvg::paint(QPainter* painter) {
    if (!m_renderer.isValid() || width() <= 0 || height() <= 0) return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Sized in device pixels to stay sharp: a 24 by 24 item at ratio 1.5 gets 36 by 36 pixels,
    // while drawing below keeps item units.
    QImage image((QSizeF(width(), height()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        m_renderer.render(&p, QRectF(0, 0, width(), height()));
        if (m_color.isValid()) {
            // Keep the drawing's coverage, take the colour.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRectF(0, 0, width(), height()), m_color);
        }
    }
    painter->drawImage(QRectF(0, 0, width(), height()), image);
}
