// Codes drawn by WidgetBarcode, read back from the screen's pixels with ZXing's reader.
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>
#include <algorithm>

#include "app_window.h"
#include "qml_test_support.h"
#include "test_support.h"
#include "views/guest/widget_barcode.h"

// Draws codes in a real window, grabs the pixels and reads them back, so encoding, scaling and
// painting are tested together. CodeWindow holds the window and its WidgetBarcode, and scan()
// passes a picture to the reader. The tests cover the kinds that read on their own, the change to
// a QR code for data a kind cannot hold, and data that draws nothing. Add-on codes take another
// path: they are encoded without a window and painted beside a main code by renderPair().
Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
// Must be the same colour as the window background given in show(). Being neither black nor white,
// it tells pixels the widget left alone from those it painted.
const QColor ground(0x30, 0x60, 0xA0);

// The order of the members matters: the view takes its scheduler from the services and `warnings`
// refers into the view. Members are destroyed in reverse, so the services outlive the view.
struct CodeWindow {
    TestServices services;
    AppWindow view{services.scheduler()};
    QmlWarnings& warnings = view.warnings;
    QQuickWindow* window = nullptr;
    WidgetBarcode* code = nullptr;

    void show(const QString& data, const QString& type, double size) {
        // Width and height are bound to the item's own size property, so setSize() below resizes
        // the item as well.
        QVERIFY(view.show(
            "GS.WidgetBarcode { objectName: \"code\"; x: 31; y: 17; width: size; height: size }",
            700, 700, "#3060A0"));
        window = view.window;
        code = findNamed<WidgetBarcode>(window, QStringLiteral("code"));
        QVERIFY(code);
        // The values go in through the setters, not the QML text, so data with quotes or Cyrillic
        // needs no escaping.
        code->setType(type);
        code->setSize(size);
        code->setData(data);
        // Waits for the new data to be drawn; a grab made sooner could show the window before it.
        QVERIFY(view.nextFrame());
    }
    // The rectangle is rounded outwards, so a partly covered last row or column is kept. An item
    // 251.5 wide at x 31 ends at 282.5 and gives a picture 252 wide.
    QImage shot() const {
        return window->grabWindow().copy(
            QRectF(code->x(), code->y(), code->width(), code->height()).toAlignedRect());
    }
};

ZXing::Result scan(const QImage& shot, ZXing::BarcodeFormats formats, bool addOn = false) {
    const QImage image = shot.convertToFormat(QImage::Format_Grayscale8);
    // The view refers to the pixels without copying them, so `image` must live until the read is
    // done. The row length is passed because QImage pads rows to 4 bytes: 333 grey pixels take
    // 336.
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(),
                                ZXing::ImageFormat::Lum, int(image.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    hints.setTryHarder(true);
    // With this hint a main code that has no add-on beside it is not accepted.
    if (addOn) hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Require);
    return ZXing::ReadBarcode(view, hints);
}

// A main code with its add-on 9 modules to its right, as printed: `scale` pixels a module,
// bars 80 pixels tall, quiet zones around the pair.
QImage renderPair(const WidgetBarcode::Code& main, const WidgetBarcode::Code& addOn, int scale) {
    // One row is enough, because the bars of a linear code are the same at any height.
    auto row = [](const WidgetBarcode::Code& c) {
        std::vector<bool> bits;
        for (int x = 0; x < c.width; ++x) bits.push_back(c.at(x, 0));
        return bits;
    };
    std::vector<bool> bits = row(main);
    while (!bits.empty() && !bits.back()) bits.pop_back();
    // The main code's trailing white was removed just above, so the gap is exactly 9 modules and
    // not 9 plus a quiet zone.
    bits.insert(bits.end(), 9, false);
    std::vector<bool> tail = row(addOn);
    // Leading white of the add-on is skipped for the same reason; the white at the outer ends of
    // the pair stays as its quiet zones.
    const auto first = std::find(tail.begin(), tail.end(), true);
    bits.insert(bits.end(), first, tail.end());
    QImage image(int(bits.size()) * scale, 80, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the loop below paints only the bars. At scale 3,
    // module 2 covers columns 6 to 8.
    image.fill(Qt::white);
    for (std::size_t x = 0; x < bits.size(); ++x)
        if (bits[x])
            for (int dx = 0; dx < scale; ++dx)
                for (int y = 0; y < 80; ++y) image.setPixel(int(x) * scale + dx, y, 0xFF000000);
    return image;
}

QString longUrl() {
    QString url = QStringLiteral("https://loyalty.example.com/join?card=");
    for (int i = 0; url.size() < 300; ++i) url += QChar(u'a' + i % 26);
    return url;
}
}  // namespace

class TestWidgetBarcode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyKindReadsBackFromTheScreen_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<double>("size");
        // The reader's format travels as an int and is turned back into the enum for the scan.
        QTest::addColumn<int>("format");
        const int qr = int(ZXing::BarcodeFormat::QRCode);
        QTest::newRow("qr, Cyrillic and the rouble sign")
            << "qr" << QStringLiteral("Клуб «Гость»: скидка 10% и 500 ₽")
            << 168.0 << qr;
        // Spaces around the kind and its letter case must not matter.
        QTest::newRow("qr, a URL of 300 characters") << " QR " << longUrl() << 168.0 << qr;
        QTest::newRow("qr at an odd size") << "qr" << QStringLiteral("guest-42") << 251.5 << qr;
        // A name the widget does not know gives a QR code instead of an empty item.
        QTest::newRow("unknown kind is a qr code")
            << "pdf417" << QStringLiteral("x-1") << 168.0 << qr;
        QTest::newRow("code128") << "code128" << QStringLiteral("GS-2026-042") << 333.0
                                 << int(ZXing::BarcodeFormat::Code128);
        QTest::newRow("ean13") << "EAN13" << QStringLiteral("4006381333931") << 333.0
                               << int(ZXing::BarcodeFormat::EAN13);
        QTest::newRow("upca") << "upca" << QStringLiteral("036000291452") << 333.0
                              << int(ZXing::BarcodeFormat::UPCA);
        // The last 5 is the check digit of the full number 01234500006: three times (0+2+4+0+0+6)
        // plus (1+3+5+0+0) is 45, and 5 more makes 50.
        QTest::newRow("upce") << "upce" << QStringLiteral("01234565") << 333.0
                              << int(ZXing::BarcodeFormat::UPCE);
        QTest::newRow("ean8") << "ean8" << QStringLiteral("96385074") << 333.0
                              << int(ZXing::BarcodeFormat::EAN8);
        QTest::newRow("code39") << "code39" << QStringLiteral("GUEST-42") << 333.0
                                << int(ZXing::BarcodeFormat::Code39);
    }
    void everyKindReadsBackFromTheScreen() {
        QFETCH(QString, type);
        QFETCH(QString, data);
        QFETCH(double, size);
        QFETCH(int, format);
        CodeWindow w;
        w.show(data, type, size);
        QCOMPARE(w.code->width(), size);
        const QImage shot = w.shot();
        saveScreenshot(w.window,
                       QStringLiteral("barcode-") +
                           QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        // The reader looks for the expected format alone, so a code drawn as another kind fails
        // here.
        const ZXing::Result read = scan(shot, ZXing::BarcodeFormat(format));
        QVERIFY2(read.isValid(), qPrintable(QString::fromStdString(read.error().msg())));
        QCOMPARE(QString::fromStdString(read.text()), data);
        // Crisp: black modules on white, the window's ground beside the symbol, nothing between.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                QVERIFY2(c == Qt::black || c == Qt::white || c == ground,
                         qPrintable(QStringLiteral("%1,%2 is %3").arg(x).arg(y).arg(c.name())));
            }
        // The quiet zone is kept: the outer modules around the symbol are all white.
        const auto code = WidgetBarcode::encode(data, type);
        QVERIFY(code);
        // A module is a whole number of pixels, so some of the item may stay unused. A symbol of
        // 29 modules at 251.5 would get 8 pixels each, 232 in all, and start at column 10.
        const int module = int(std::floor(std::floor(size) / code->width));
        // With a module of 0 pixels the loop below would check nothing and pass.
        QVERIFY(module >= 1);
        const int left = int(std::round((size - module * code->width) / 2));
        // Covers the leftmost module column over the full height. Ground pixels above and below
        // the symbol are accepted as well.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = left; x < left + module; ++x) QVERIFY(shot.pixelColor(x, y) != Qt::black);
        GS_VERIFY_NO_QML_WARNINGS(w.warnings);
    }

    void dataTheKindCannotHoldBecomesAQrCode_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data");
        QTest::newRow("ean13 letters") << "ean13" << QStringLiteral("hello");
        QTest::newRow("upca too short") << "upca" << QStringLiteral("12");
        // 9638507 needs the check digit 4: three times (9+3+5+7) plus (6+8+0) is 86, and 4 more
        // makes 90.
        QTest::newRow("ean8 bad check digit") << "ean8" << QStringLiteral("96385075");
        QTest::newRow("code39 Cyrillic") << "code39" << QStringLiteral("гость");
        QTest::newRow("ean5 letter") << "ean5" << QStringLiteral("12a45");
        QTest::newRow("ean2 three digits") << "ean2" << QStringLiteral("123");
    }
    void dataTheKindCannotHoldBecomesAQrCode() {
        QFETCH(QString, type);
        QFETCH(QString, data);
        CodeWindow w;
        w.show(data, type, 200);
        // kind() tells what was drawn, not what was asked for.
        QCOMPARE(w.code->kind(), QStringLiteral("qr"));
        QVERIFY(w.services.logContains(QStringLiteral("Barcode error")));
        const ZXing::Result read = scan(w.shot(), ZXing::BarcodeFormat::QRCode);
        QVERIFY(read.isValid());
        // The fallback must carry the data unchanged, without cutting or padding it to suit the
        // kind asked for.
        QCOMPARE(QString::fromStdString(read.text()), data);
    }

    void emptyOrOversizedDataDrawsNothing_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("logged");
        // Having nothing to draw is a normal state, so it is not logged.
        QTest::newRow("empty") << QString() << false;
        // The largest QR code holds 2953 bytes, and 8000 characters need at least a byte each.
        QTest::newRow("beyond any QR code") << QString(8000, u'Ж') << true;
    }
    void emptyOrOversizedDataDrawsNothing() {
        QFETCH(QString, data);
        QFETCH(bool, logged);
        CodeWindow w;
        w.show(data, QStringLiteral("qr"), 168);
        QCOMPARE(w.code->kind(), QString());
        QCOMPARE(w.services.logContains(QStringLiteral("Barcode error")), logged);
        const QImage shot = w.shot();
        // Not even a white background may be painted. The position and size are whole numbers, so
        // no edge pixel is a blend.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) QCOMPARE(shot.pixelColor(x, y), ground);
        // The window keeps drawing: a later good code still shows.
        w.code->setData(QStringLiteral("ok"));
        // Grabs and scans again until the new code is on screen, as no frame was awaited after
        // setData().
        QTRY_VERIFY(scan(w.shot(), ZXing::BarcodeFormat::QRCode).isValid());
        GS_VERIFY_NO_QML_WARNINGS(w.warnings);
    }

    // No reader takes an add-on alone; with its main code beside it ZXing reads both.
    void addOnsReadWithTheirMainCode_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("digits");
        QTest::newRow("ean5") << "ean5" << QStringLiteral("52495");
        // The EAN-5 check value is 3 times the digits in odd places plus 9 times those in even
        // places, modulo 10, and it picks the bar pattern. 52495 gives 141, so 1; 00000 gives 0.
        QTest::newRow("ean5 check 0") << "ean5" << QStringLiteral("00000");
        QTest::newRow("ean2") << "ean2" << QStringLiteral("12");
        // EAN-2 picks its pattern by the number modulo 4: 07 gives 3, while 12 above gives 0.
        QTest::newRow("ean2 parity 3") << "ean2" << QStringLiteral("07");
    }
    void addOnsReadWithTheirMainCode() {
        QFETCH(QString, type);
        QFETCH(QString, digits);
        TestServices services;
        const auto main =
            WidgetBarcode::encode(QStringLiteral("4006381333931"), QStringLiteral("ean13"));
        const auto addOn = WidgetBarcode::encode(digits, type);
        QVERIFY(main && addOn);
        // Rules out the change to a QR code, whose first row would mean nothing to renderPair().
        QCOMPARE(addOn->kind, type);
        QVERIFY(!services.logContains(QStringLiteral("Barcode error")));
        const ZXing::Result read =
            scan(renderPair(*main, *addOn, 3), ZXing::BarcodeFormat::EAN13, true);
        QVERIFY2(read.isValid(), qPrintable(QString::fromStdString(read.error().msg())));
        const QString text = QString::fromStdString(read.text());
        // The start and the end are compared, which leaves open how the reader separates the two
        // parts.
        QVERIFY2(text.startsWith(QStringLiteral("4006381333931")) && text.endsWith(digits),
                 qPrintable(text));
    }
};

QTEST_MAIN(TestWidgetBarcode)
#include "test_widget_barcode.moc"
