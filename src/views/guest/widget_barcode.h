#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>
#include <optional>
#include <vector>

// A QR code or barcode of `data`, drawn as black modules on white with its quiet zone, in a
// square of side `size`. Modules are snapped to whole device pixels so scanners see sharp
// edges at any scale. Data the kind cannot hold falls back to a QR code; data no code can
// hold draws nothing.
class WidgetBarcode : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString data READ data WRITE setData NOTIFY codeChanged FINAL)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY codeChanged FINAL)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged FINAL)
    // What is drawn: "qr", "code128", ... or empty when nothing is.
    Q_PROPERTY(QString kind READ kind NOTIFY codeChanged FINAL)

public:
    // The encoded symbol, one module per cell, quiet zone included.
    struct Code {
        QString kind;
        int width = 0;
        int height = 0;  // 1 for linear codes: their bars run the full height
        std::vector<bool> dark;
        bool at(int x, int y) const {
            return dark[std::size_t(y) * std::size_t(width) + std::size_t(x)];
        }
    };

    explicit WidgetBarcode(QQuickItem* parent = nullptr);

    QString data() const { return m_data; }
    void setData(const QString& data);
    QString type() const { return m_type; }
    void setType(const QString& type);
    double size() const { return m_size; }
    void setSize(double size);
    QString kind() const { return m_code ? m_code->kind : QString(); }

    // The kind named by `type` ("qr" for anything it does not name); a failure of that kind's
    // encoder is logged as "Barcode error" and the data becomes a QR code. None for empty
    // data or data even a QR code cannot hold.
    static std::optional<Code> encode(const QString& data, const QString& type);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void codeChanged();
    void sizeChanged();

private:
    void reencode();

    QString m_data;
    QString m_type = QStringLiteral("qr");
    double m_size = 0;
    std::optional<Code> m_code;
};
