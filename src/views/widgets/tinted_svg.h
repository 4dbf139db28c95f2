#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickPaintedItem>
#include <QSvgRenderer>

// A packaged SVG painted in one colour (source-in), as the designed icons are drawn.
class TintedSvg : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Packaged asset path, "assets/icons/close.32.svg".
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged FINAL)
    // An invalid colour paints the SVG as drawn.
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged FINAL)
    Q_PROPERTY(bool valid READ valid NOTIFY sourceChanged FINAL)
    // Height over width of the drawing (1 when unknown).
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY sourceChanged FINAL)

public:
    explicit TintedSvg(QQuickItem* parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString& source);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool valid() const { return m_renderer.isValid(); }
    double aspectRatio() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void sourceChanged();
    void colorChanged();

private:
    QString m_source;
    QColor m_color;
    QSvgRenderer m_renderer;
};
