#include <QBuffer>
#include <QImage>
#include <QtTest>

#include "app/services/service_dish_images.h"
#include "branding_fixture.h"
#include "views/promo/widget_promo_bar_state.h"
#include "views/promo/widget_promo_state.h"
#include "views/promo/widget_recommendation_state.h"

namespace {
using Preset = DesignSwitch::Preset;

// The number in the name is the dish's place in the list, which is how pages() notices a dish out
// of order.
QList<Recommendation> dishes(int n) {
    QList<Recommendation> out;
    for (int i = 0; i < n; ++i) {
        Recommendation r;
        r.name = QStringLiteral("Блюдо %1").arg(i);
        out << r;
    }
    return out;
}

QList<Promotion> promotions(int n) {
    QList<Promotion> out;
    for (int i = 0; i < n; ++i) {
        Promotion p;
        p.name = QStringLiteral("Акция %1").arg(i);
        out << p;
    }
    return out;
}

// Only the two bottom corners differ from the fill, so a reader that takes another row or column
// gets white. Width and height differ too: the right corner is (8, 6), which no swapped pair of
// coordinates reaches.
QByteArray picture(const char* format, QColor left, QColor right, QColor rest = Qt::white) {
    QImage image(9, 7, QImage::Format_ARGB32);
    image.fill(rest);
    image.setPixelColor(0, 6, left);
    image.setPixelColor(8, 6, right);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
}  // namespace

class TestPromoRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Dishes come before promotions, four to a page with the rest on a last shorter one, and a
    // promotion has a page to itself. Five dishes and two promotions give "4 1 P P"; exactly four
    // leave no empty page behind.
    void pages_data() {
        QTest::addColumn<int>("recommendations");
        QTest::addColumn<int>("promotions");
        QTest::addColumn<QString>("expected");  // page sizes, "P" for a promotion
        QTest::newRow("nothing") << 0 << 0 << "";
        QTest::newRow("one promotion") << 0 << 1 << "P";
        QTest::newRow("five and two") << 5 << 2 << "4 1 P P";
        QTest::newRow("exactly four") << 4 << 0 << "4";
        QTest::newRow("nine") << 9 << 1 << "4 4 1 P";
    }
    void pages() {
        QFETCH(int, recommendations);
        // This local hides the helper of the same name, which is why the call below is written
        // ::promotions.
        QFETCH(int, promotions);
        QFETCH(QString, expected);
        QStringList got;
        // Runs on across pages: after a full first page the second must begin with dish 4.
        int seen = 0;
        for (const auto& page :
             WidgetPromoBarState::initAllItems(::promotions(promotions), dishes(recommendations))) {
            if (page.promotion) {
                got << QStringLiteral("P");
                continue;
            }
            // The dishes keep their order across pages.
            for (const auto& r : page.recommendations)
                QCOMPARE(r.name, QStringLiteral("Блюдо %1").arg(seen++));
            got << QString::number(page.recommendations.size());
        }
        QCOMPARE(got.join(u' '), expected);
    }

    // Thousands are grouped, and a fraction keeps its digits: 1200.50 becomes "1_200.50". A weight
    // of 0 without a type gives no text at all, and a weight without a type ends without a
    // trailing blank.
    void sizeAndPrice_data() {
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("weightType");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QString>("priceText");
        QTest::newRow("quarter kilo") << "0.25"
                                      << "кг"
                                      << "350"
                                      << "0.25_кг"
                                      << "350";
        QTest::newRow("no weight, no type") << "0"
                                            << ""
                                            << "90"
                                            << ""
                                            << "90";
        QTest::newRow("weight without type") << "300"
                                             << ""
                                             << "1200.50"
                                             << "300"
                                             << "1_200.50";
        QTest::newRow("thousands") << "1500"
                                   << "г"
                                   << "12000"
                                   << "1_500_г"
                                   << "12_000";
    }
    void sizeAndPrice() {
        QFETCH(QString, weight);
        QFETCH(QString, weightType);
        QFETCH(QString, price);
        QFETCH(QString, sizeText);
        QFETCH(QString, priceText);
        Recommendation r;
        r.weight = Decimal::parse(weight);
        r.weightType = weightType;
        r.price = Decimal::parse(price);
        const auto data = WidgetPromoBarState::recommendationData(r);
        // The underscores of the table become U+00A0 here, so a plain blank in the result is a
        // mismatch.
        QCOMPARE(data.value("sizeText").toString(), sizeText.replace(u'_', QChar(0x00A0)));
        QCOMPARE(data.value("priceText").toString(), priceText.replace(u'_', QChar(0x00A0)));
    }

    // Both formats keep pixels exactly. A lossy one would mix the corner pixel with the white
    // around it and the comparison could not be exact.
    void cornerColour_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << QByteArray("PNG");
        QTest::newRow("bmp") << QByteArray("BMP");
    }
    void cornerColour() {
        QFETCH(QByteArray, format);
        const QByteArray bytes =
            picture(format.constData(), QColor(0x10, 0x20, 0x30), QColor(0xA0, 0xB0, 0xC0));
        // true asks for the left corner and false for the right. value_or turns a failed read into
        // an invalid colour, so it shows up as a mismatch.
        QCOMPARE(ServiceDishImages::extractColor(bytes, true).value_or(QColor()),
                 QColor(0x10, 0x20, 0x30));
        QCOMPARE(ServiceDishImages::extractColor(bytes, false).value_or(QColor()),
                 QColor(0xA0, 0xB0, 0xC0));
        // Bytes that are no picture, and no bytes at all, give an empty result and not a default
        // colour.
        QVERIFY(!ServiceDishImages::extractColor(QByteArray("not a picture"), true));
        QVERIFY(!ServiceDishImages::extractColor(QByteArray(), false));
    }

    // The card colour for each "background_dish" value.
    void cardColour_data() {
        // An absent, empty, "default" or unreadable value means no colour. Eight hex digits carry
        // the alpha in front, as in "#80FFEEDD".
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("expected");  // empty: none
        QTest::newRow("absent") << "{}"
                                << "";
        QTest::newRow("empty") << "{\"background_dish\": \"\"}"
                               << "";
        QTest::newRow("default") << "{\"background_dish\": \"default\"}"
                                 << "";
        QTest::newRow("colour text") << "{\"background_dish\": \"#FFEEDD\"}"
                                     << "#ffeedd";
        QTest::newRow("colour with alpha") << "{\"background_dish\": \"#80FFEEDD\"}"
                                           << "#80ffeedd";
        QTest::newRow("not a colour") << "{\"background_dish\": \"beige\"}"
                                      << "";
        // This value takes the colour from the picture itself, so with no picture at hand there is
        // none to give.
        QTest::newRow("corner, nothing fetched") << "{\"background_dish\": \"color_left\"}"
                                                 << "";
    }
    void cardColour() {
        QFETCH(QString, design);
        QFETCH(QString, expected);
        BrandingServices s;
        // The config has to be in place before getColor is called, since the answer depends on it.
        s.install(generalConfig(design).c_str());
        const auto color =
            sl<ServiceDishImages>()->getColor(QStringLiteral("http://127.0.0.1:1/a.png"));
        if (expected.isEmpty()) {
            QVERIFY(!color);
        } else {
            QVERIFY(color);
            // HexArgb prints "#" and eight digits. For a seven-character expectation the last 6
            // are compared, which leaves the alpha out; otherwise all 8 are.
            QCOMPARE(color->name(QColor::HexArgb).right(expected.size() == 7 ? 6 : 8),
                     expected.mid(1));
        }
    }

    // Row colours per preset and theme, with and without "background_dish".
    void rowRoles() {
        using S = WidgetRecommendationState;
        // Between this line and the next only the last flag changes, and it alone moves the basic
        // preset's price from "general" to "basic_3".
        QCOMPARE(S::rowRoles(Preset::basic, false, false).priceFallback, QStringLiteral("general"));
        QCOMPARE(S::rowRoles(Preset::basic, false, true).priceFallback, QStringLiteral("basic_3"));
        QCOMPARE(S::rowRoles(Preset::basic, false, true).currency, QStringLiteral("basic_3"));
        QVERIFY(!S::rowRoles(Preset::basic, false, true).priceFromConfig);
        QCOMPARE(S::rowRoles(Preset::classic, true, true).currency, QStringLiteral("dark_1"));
        // For modern without the last flag, the middle one decides between "basic_3" and
        // "secondary".
        QCOMPARE(S::rowRoles(Preset::modern, true, false).priceFallback, QStringLiteral("basic_3"));
        QCOMPARE(S::rowRoles(Preset::modern, false, false).priceFallback,
                 QStringLiteral("secondary"));
        QCOMPARE(S::rowRoles(Preset::modern, false, true).size, QStringLiteral("basic_2"));
        QCOMPARE(S::nameRole(Preset::modern, false), QStringLiteral("basic_1"));
        QCOMPARE(S::nameRole(Preset::classic, true), QStringLiteral("basic_2"));
    }

    void promotionStub() {
        // No address and an empty one are treated alike: both give the preset's own picture.
        QCOMPARE(WidgetPromoState::stubAsset(Preset::classic, std::nullopt),
                 QStringLiteral("assets/classic/image_promo.png"));
        QCOMPARE(WidgetPromoState::stubAsset(Preset::modern, QStringLiteral("")),
                 QStringLiteral("assets/modern/image_promo.png"));
        // An address ending in .svg is replaced by a bundled picture of the same file name; the
        // host and folders are dropped.
        QCOMPARE(WidgetPromoState::stubAsset(Preset::basic,
                                             QStringLiteral("https://cdn.example/x/banner.svg")),
                 QStringLiteral("assets/images/banner.svg"));
    }
};

QTEST_MAIN(TestPromoRules)
#include "test_promo_rules.moc"
