#include "views/guest/widget_barcode.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <QHash>
#include <QPainter>
#include <QQuickWindow>
#include <cmath>
#include <stdexcept>

#include "support/errors/app_error.h"
#include "support/libs/logger/logger.h"

namespace {
// Quiet zone of the add-on symbols, in modules.
constexpr int addOnQuietZone = 9;
// Quiet zone on each side of the linear codes, in modules.
constexpr int linearQuietZone = 11;

WidgetBarcode::Code fromMatrix(const ZXing::BitMatrix& m, const QString& kind, bool linear) {
    if (m.width() < 1 || m.height() < 1) throw std::runtime_error("the encoder drew nothing");
    WidgetBarcode::Code code;
    code.kind = kind;
    code.width = m.width();
    code.height = linear ? 1 : m.height();
    code.dark.resize(std::size_t(code.width) * std::size_t(code.height));
    for (int y = 0; y < code.height; ++y)
        for (int x = 0; x < code.width; ++x)
            code.dark[std::size_t(y) * std::size_t(code.width) + std::size_t(x)] = m.get(x, y);
    return code;
}

// EAN-2 and EAN-5 add-ons: start guard 1011, then the digits in L or G patterns chosen by the
// parity table, each pair parted by 01. The writer library does not draw them.
WidgetBarcode::Code encodeAddOn(const QString& data, int digits) {
    if (data.size() != digits)
        throw std::invalid_argument(digits == 5 ? "EAN-5 takes exactly 5 digits"
                                                : "EAN-2 takes exactly 2 digits");
    int d[5] = {};
    for (int i = 0; i < digits; ++i) {
        const QChar c = data.at(i);
        if (c < u'0' || c > u'9') throw std::invalid_argument("the add-on takes digits only");
        d[i] = c.unicode() - u'0';
    }
    static const char* const lCodes[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                           "0110001", "0101111", "0111011", "0110111", "0001011"};
    static const char* const gCodes[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                           "0111001", "0000101", "0010001", "0001001", "0010111"};
    // 'G' where the digit takes even parity.
    static const char* const five[10] = {"GGLLL", "GLGLL", "GLLGL", "GLLLG", "LGGLL",
                                         "LLGGL", "LLLGG", "LGLGL", "LGLLG", "LLGLG"};
    static const char* const two[4] = {"LL", "LG", "GL", "GG"};
    const char* parity = digits == 5 ? five[(3 * (d[0] + d[2] + d[4]) + 9 * (d[1] + d[3])) % 10]
                                     : two[(d[0] * 10 + d[1]) % 4];
    QByteArray bits(addOnQuietZone, '0');
    bits += "1011";
    for (int i = 0; i < digits; ++i) {
        if (i > 0) bits += "01";
        bits += (parity[i] == 'G' ? gCodes : lCodes)[d[i]];
    }
    bits += QByteArray(addOnQuietZone, '0');
    WidgetBarcode::Code code;
    code.kind = digits == 5 ? QStringLiteral("ean5") : QStringLiteral("ean2");
    code.width = int(bits.size());
    code.height = 1;
    for (const char b : bits) code.dark.push_back(b == '1');
    return code;
}

WidgetBarcode::Code encodeAs(const QString& data, const QString& kind) {
    if (kind == u"ean5") return encodeAddOn(data, 5);
    if (kind == u"ean2") return encodeAddOn(data, 2);
    static const QHash<QString, ZXing::BarcodeFormat> linear{
        {QStringLiteral("code128"), ZXing::BarcodeFormat::Code128},
        {QStringLiteral("ean13"), ZXing::BarcodeFormat::EAN13},
        {QStringLiteral("upca"), ZXing::BarcodeFormat::UPCA},
        {QStringLiteral("upce"), ZXing::BarcodeFormat::UPCE},
        {QStringLiteral("ean8"), ZXing::BarcodeFormat::EAN8},
        {QStringLiteral("code39"), ZXing::BarcodeFormat::Code39}};
    const auto format = linear.value(kind, ZXing::BarcodeFormat::QRCode);
    ZXing::MultiFormatWriter writer(format);
    // Without it Cyrillic and the rouble sign do not encode.
    writer.setEncoding(ZXing::CharacterSet::UTF8);
    // Scanners want about ten clear modules beside a linear code; the writer's default
    // leaves fewer. The QR code keeps its own four.
    if (format != ZXing::BarcodeFormat::QRCode) writer.setMargin(2 * linearQuietZone);
    // Width and height 0: one cell per module, the quiet zone around it.
    return fromMatrix(writer.encode(data.toStdString(), 0, 0), kind,
                      format != ZXing::BarcodeFormat::QRCode);
}
}  // namespace

WidgetBarcode::WidgetBarcode(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // Crisp module edges: every module is a whole number of device pixels.
    setAntialiasing(false);
}

void WidgetBarcode::setData(const QString& data) {
    if (data == m_data) return;
    m_data = data;
    reencode();
}

void WidgetBarcode::setType(const QString& type) {
    if (type == m_type) return;
    m_type = type;
    reencode();
}

void WidgetBarcode::setSize(double size) {
    if (qFuzzyCompare(size, m_size)) return;
    m_size = size;
    setImplicitWidth(size);
    setImplicitHeight(size);
    Q_EMIT sizeChanged();
}

std::optional<WidgetBarcode::Code> WidgetBarcode::encode(const QString& data, const QString& type) {
    if (data.isEmpty()) return std::nullopt;
    static const QStringList named{QStringLiteral("code128"), QStringLiteral("ean13"),
                                   QStringLiteral("upca"),    QStringLiteral("upce"),
                                   QStringLiteral("ean8"),    QStringLiteral("ean5"),
                                   QStringLiteral("ean2"),    QStringLiteral("code39")};
    const QString wanted = type.trimmed().toLower();
    const QString kind = named.contains(wanted) ? wanted : QStringLiteral("qr");
    try {
        return encodeAs(data, kind);
    } catch (const std::exception& e) {
        logE(QStringLiteral("Barcode error"), e);
    }
    if (kind == u"qr") return std::nullopt;
    try {
        return encodeAs(data, QStringLiteral("qr"));
    } catch (const std::exception& e) {
        logE(QStringLiteral("Barcode error"), e);
    }
    return std::nullopt;
}

void WidgetBarcode::reencode() {
    m_code = encode(m_data, m_type);
    Q_EMIT codeChanged();
    update();
}

void WidgetBarcode::paint(QPainter* painter) {
    if (!m_code || width() <= 0 || height() <= 0) return;
    const Code& code = *m_code;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Work in device pixels so each module covers whole pixels.
    const qreal side = std::floor(std::min(width(), height()) * dpr);
    qreal module = std::floor(side / code.width);
    // Too small for one pixel a module: shrink evenly rather than draw nothing.
    if (module < 1) module = side / code.width;
    const qreal codeWidth = module * code.width;
    const qreal codeHeight = code.height == 1 ? side : module * code.height;
    const qreal left = std::round((width() * dpr - codeWidth) / 2);
    const qreal top = std::round((height() * dpr - codeHeight) / 2);
    const qreal rowHeight = code.height == 1 ? codeHeight : module;

    painter->save();
    painter->scale(1 / dpr, 1 / dpr);
    painter->setRenderHint(QPainter::Antialiasing, false);
    // A light ground under the whole symbol: the card behind may be dark.
    painter->fillRect(QRectF(left, top, codeWidth, codeHeight), Qt::white);
    for (int y = 0; y < code.height; ++y) {
        int x = 0;
        while (x < code.width) {
            if (!code.at(x, y)) {
                ++x;
                continue;
            }
            // One rectangle per run of dark modules.
            int end = x;
            while (end < code.width && code.at(end, y)) ++end;
            painter->fillRect(
                QRectF(left + x * module, top + y * rowHeight, (end - x) * module, rowHeight),
                Qt::black);
            x = end;
        }
    }
    painter->restore();
}
