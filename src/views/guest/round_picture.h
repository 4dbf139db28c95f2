#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QSvgRenderer>
#include <memory>

// A picture clipped to a circle on a round ground: a web address through the picture download
// cache, or a packaged asset. Raster pictures and SVGs cover the circle; a valid `tint`
// recolours the picture (not the ground). `status` tells the view what to show instead.
class RoundPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // http(s) address, loaded through the download cache; wins over `asset`.
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY sourceChanged FINAL)
    // Packaged asset path, "assets/images/profile_male.svg".
    Q_PROPERTY(QString asset READ asset WRITE setAsset NOTIFY sourceChanged FINAL)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY lookChanged FINAL)
    Q_PROPERTY(QColor ground READ ground WRITE setGround NOTIFY lookChanged FINAL)
    // "none", "loading", "ready" or "error".
    Q_PROPERTY(QString status READ status NOTIFY statusChanged FINAL)

public:
    // Larger pictures are refused before decoding: a profile photo is a thumbnail, and the
    // decode runs on the display's one thread.
    static constexpr int maxSide = 4096;

    explicit RoundPicture(QQuickItem* parent = nullptr);
    ~RoundPicture() override;

    QString address() const { return m_address; }
    void setAddress(const QString& address);
    QString asset() const { return m_asset; }
    void setAsset(const QString& asset);
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);
    QColor ground() const { return m_ground; }
    void setGround(const QColor& ground);
    QString status() const { return m_status; }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void sourceChanged();
    void lookChanged();
    void statusChanged();

private:
    void reload();
    // Decodes `bytes` as an SVG or a raster picture; false when they are neither.
    bool take(const QByteArray& bytes, bool svg, const QString& name);
    void setStatus(const QString& status);

    QString m_address;
    QString m_asset;
    QColor m_tint;
    QColor m_ground = Qt::transparent;
    QString m_status = QStringLiteral("none");
    QImage m_image;
    std::unique_ptr<QSvgRenderer> m_svg;
    // Bumped on every new source: an answer for an older one is dropped.
    int m_request = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
