/*
 * Drives a pair of recommendation cards in a shown window and compares the colours, texts and font
 * sizes read back from their QML items. A test first puts the branding services in place and then
 * builds the cards, so the design is there when the QML is created and the cards are destroyed
 * before the services. Data reaches a card through a property of the window, in the map form the
 * promo bar state produces. Pictures come from a stub server shared by the tests. Results that
 * depend on loading are awaited with QTRY macros, while a plain QCOMPARE demands the value at
 * once.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

#include "app/libs/orvane_core/models/orvane_events.h"
#include "app/services/base_cache_manager.h"
#include "app/services/service_app_context.h"
#include "app/services/service_dish_images.h"
#include "app_window.h"
#include "backend_stub.h"
#include "branding_fixture.h"
#include "qml_test_support.h"
#include "views/design.h"
#include "views/promo/widget_promo_bar_state.h"

// With a statically linked QML module nothing else refers to the plugin class, so the linker could
// drop it and the import in the test's QML would fail.
Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
// Branding services whose general configuration is built from a piece of JSON, so a test states
// only the keys it cares about; "{}" sets none.
struct DishServices : BrandingServices {
    explicit DishServices(const QString& design) { install(generalConfig(design).c_str()); }
    // A new branding package, announced the way the application announces it.
    void design(const QString& json) {
        // Install before posting: whoever rereads the design on the event has to find the new
        // package already in place.
        install(generalConfig(json).c_str());
        sl<ToolsEventBus>()->post(EventDesignUpdate{});
    }
};

// The cards are driven by writing to the window properties "first" and "second". Both start as
// empty maps, and a card that is never given data stays that way for the test.
struct Cards {
    AppWindow view;
    QQuickWindow* window = nullptr;
    // Kept for the test to check, because a QVERIFY in the constructor would return from the
    // constructor alone and let the test run on.
    bool exposed = false;

    // Two cards side by side; each shows `recommendation` of its own.
    Cards() {
        // Both cards join one size group, which namesShareOneSize relies on. They fit without
        // overlap: the first spans x 10 to 186, the second 200 to 376 in a window 400 wide.
        exposed = view.show(
            "  property var first: ({})\n  property var second: ({})\n"
            "  GS.NameSizeGroup { id: group }\n"
            "  GS.WidgetRecommendation { objectName: \"first\"; x: 10; y: 10; width: 176; "
            "height: 225; recommendation: first; sizeGroup: group }\n"
            "  GS.WidgetRecommendation { objectName: \"second\"; x: 200; y: 10; width: 176; "
            "height: 225; recommendation: second; sizeGroup: group }",
            400, 260);
        window = view.window;
    }
    QQuickItem* card(const char* name) const {
        return findNamed(window, QString::fromLatin1(name));
    }
    // The name must be one of the two object names above, since the found item is used without a
    // null check.
    QColor color(const char* name) const { return card(name)->property("color").value<QColor>(); }
    // Searches below one card only, because both cards contain parts with the same object names.
    QQuickItem* part(const char* cardName, const char* partName) const {
        return findNamed(card(cardName), QString::fromLatin1(partName));
    }
};

QVariantMap data(const QString& name, const QString& imageUrl, const char* price,
                 const char* weight, const QString& weightType) {
    // Goes through the promo bar's own conversion, so the map has the keys and formats the widget
    // gets from there. Price and weight are given as decimal text, such as "0.25".
    Recommendation r;
    r.name = name;
    r.imageUrl = imageUrl;
    r.price = Decimal::parse(price);
    r.weight = Decimal::parse(weight);
    r.weightType = weightType;
    return WidgetPromoBarState::recommendationData(r);
}

// Expected texts need this exact character; an ordinary space looks the same in a failure message
// but compares unequal.
const QString nbsp(QChar(0x00A0));
}  // namespace

// Tests share only the stub; services, window and collected warnings are local to each test, so a
// design set by one is not carried in a local of the next.
class TestWidgetRecommendation : public QObject {
    Q_OBJECT
    std::unique_ptr<BackendStub> m_stub;

private Q_SLOTS:
    void initTestCase() { m_stub = std::make_unique<BackendStub>(); }
    // The dot resets the pointer and destroys the stub; the arrow form used in the first test
    // calls the stub's own reset and keeps it alive.
    void cleanupTestCase() { m_stub.reset(); }

    // "color_right": plain_1 until the picture is fetched, then its bottom-right pixel; a
    // second card with the same address has it at once; "color_left" empties the cache.
    void cornerColourFromTheDishPicture() {
        QmlWarnings warnings;
        DishServices s(QStringLiteral("{\"background_dish\": \"color_right\"}"));
        m_stub->reset();
        // The file name spells the expected corner colours: 11AA22 for the left pixel, 3344CC for
        // the right one. The checks below use the same values.
        const QString address = m_stub->baseUrl() + QStringLiteral("/dishes/11AA22-3344CC.png");
        Cards cards;
        QVERIFY(cards.exposed);
        const QColor plain = Design::instance()->roleColor(QStringLiteral("plain_1"));
        QCOMPARE(cards.color("first"), plain);

        cards.window->setProperty(
            "first", data(QStringLiteral("Чизкейк"), address, "290", "120", QStringLiteral("г")));
        QTRY_COMPARE(cards.color("first"), QColor(0x33, 0x44, 0xCC));
        // In the status enum of a Qt Quick Image, 1 is Ready, so the picture is really decoded and
        // not just asked for.
        QTRY_COMPARE(cards.part("first", "WidgetRecommendation_image")->property("status").toInt(),
                     1);
        // The picture came with the "Accept" header for raster types.
        const QJsonArray requests = m_stub->get(QStringLiteral("/_stub/requests")).toArray();
        // One request serves both the corner colour and the shown picture. Reading the request
        // list does not add itself to it.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].toObject().value("path").toString(),
                 QStringLiteral("/dishes/11AA22-3344CC.png"));
        QCOMPARE(requests[0].toObject().value("headers").toObject().value("accept").toString(),
                 QStringLiteral("image/png,image/bmp,image/jpg,image/tiff,image/gif,image/jpeg,"
                                "image/webp"));
        QVERIFY(s.logContains(QStringLiteral("Конец загрузки изображения.")));

        // The same address on another card: the colour is there before any fetch.
        cards.window->setProperty(
            "second", data(QStringLiteral("Чизкейк"), address, "290", "120", QStringLiteral("г")));
        // Must stay a plain compare: the event loop has not run since the property was set, so
        // only a stored colour can pass. A waiting check would also accept a second fetch.
        QCOMPARE(cards.color("second"), QColor(0x33, 0x44, 0xCC));
        saveScreenshot(cards.window, QStringLiteral("recommendation_color_right"));

        // Another corner: the stored colours go; the next fetch takes the left pixel.
        QCOMPARE(sl<ServiceDishImages>()->cachedColors(), 1);
        // The cache held one entry for two cards because they share an address. The two checks
        // after this call do not wait, so the entry has to be gone by the time it returns.
        s.design(QStringLiteral("{\"background_dish\": \"color_left\"}"));
        QVERIFY(!sl<ServiceDishImages>()->getColor(address));
        QCOMPARE(sl<ServiceDishImages>()->cachedColors(), 0);
        QTRY_COMPARE(cards.color("first"), plain);
        // The test fetches the picture itself. That stores the left colour, and both cards then
        // take it although their recommendations are not set again.
        auto bytes = awaitTask(sl<ServiceDishImages>()->getImageFile(address));
        QVERIFY(!bytes.isEmpty());
        // An empty result becomes an invalid QColor, which fails the comparison instead of reading
        // an empty optional.
        QCOMPARE(sl<ServiceDishImages>()->getColor(address).value_or(QColor()),
                 QColor(0x11, 0xAA, 0x22));
        QTRY_COMPARE(cards.color("first"), QColor(0x11, 0xAA, 0x22));
        QTRY_COMPARE(cards.color("second"), QColor(0x11, 0xAA, 0x22));
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    // A colour text paints every card; prices take the colours for a set "background_dish".
    void fixedColourAndTheRow() {
        QmlWarnings warnings;
        DishServices s(QStringLiteral("{\"background_dish\": \"#FFEEDD\"}"));
        Cards cards;
        QVERIFY(cards.exposed);
        cards.window->setProperty("first", data(QStringLiteral("Суп дня 350 ₽"), QString(),
                                                "1200", "0.25", QStringLiteral("кг")));
        cards.window->setProperty("second",
                                  data(QStringLiteral("Морс"), QString(), "90", "0", QString()));
        // No picture is involved, so the fixed colour is expected without waiting.
        QCOMPARE(cards.color("first"), QColor(0xFF, 0xEE, 0xDD));
        QCOMPARE(cards.color("second"), QColor(0xFF, 0xEE, 0xDD));
        auto text = [&](const char* card, const char* part) {
            return cards.part(card, part)->property("text").toString();
        };
        QCOMPARE(text("first", "WidgetRecommendation_size"), QStringLiteral("0.25") + nbsp + "кг");
        // Thousands are grouped with a non-breaking space: 1200 reads as "1 200".
        QCOMPARE(text("first", "WidgetRecommendation_priceNumber"),
                 QStringLiteral("1") + nbsp + "200");
        // The sign is an item of its own and carries the leading space, so number and sign
        // together read as "1 200 ₽" and may still differ in colour.
        QCOMPARE(text("first", "WidgetRecommendation_currency"), nbsp + QStringLiteral("₽"));
        // No price breaks away from its sign inside the name either.
        QCOMPARE(text("first", "WidgetRecommendation_name"),
                 (QStringLiteral("СУП ДНЯ 350") + nbsp + QStringLiteral("₽")));
        // The second card has weight 0 and no unit, so the size is hidden rather than shown as
        // "0".
        QVERIFY(!cards.part("second", "WidgetRecommendation_size")->isVisible());
        // No picture: the placeholder at once, and nothing was fetched.
        QVERIFY(cards.part("first", "WidgetRecommendation_placeholder")->isVisible());
        // basic with "background_dish" set: the price in basic_3, the sign in basic_3.
        const QColor basic3 = Design::instance()->roleColor(QStringLiteral("basic_3"));
        auto color = [&](const char* part) {
            return cards.part("first", part)->property("color").value<QColor>();
        };
        QCOMPARE(color("WidgetRecommendation_priceNumber"), basic3);
        QCOMPARE(color("WidgetRecommendation_currency"), basic3);
        QCOMPARE(color("WidgetRecommendation_size"),
                 Design::instance()->roleColor(QStringLiteral("dark_1")));
        QCOMPARE(color("WidgetRecommendation_name"), basic3);
        saveScreenshot(cards.window, QStringLiteral("recommendation_fixed_colour"));
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    // Without "background_dish" every card is plain_1 and the price follows the preset.
    void defaultColoursPerPreset_data() {
        // The last three columns hold role names, not colours. They are resolved in the test after
        // preset and theme are set, because the palette decides what a role looks like.
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("size");
        QTest::newRow("basic") << "basic"
                               << "light"
                               << "basic_3"
                               << "general"
                               << "dark_1";
        QTest::newRow("classic") << "classic"
                                 << "dark"
                                 << "basic_2"
                                 << "general"
                                 << "dark_1";
        // This preset has a row per theme because the expected roles for name and price differ
        // between dark and light.
        QTest::newRow("modern dark") << "modern"
                                     << "dark"
                                     << "basic_3"
                                     << "basic_3"
                                     << "basic_2";
        QTest::newRow("modern light") << "modern"
                                      << "light"
                                      << "basic_1"
                                      << "secondary"
                                      << "basic_2";
    }
    void defaultColoursPerPreset() {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(QString, name);
        QFETCH(QString, price);
        QFETCH(QString, size);
        QmlWarnings warnings;
        DishServices s(QStringLiteral("{}"));
        // Preset and theme are chosen before the cards exist and before any role is resolved, so
        // the cards and the expected values use the same palette.
        sl<ServiceOrvaneDesign>()->setDesignConfigType(preset);
        sl<ServiceOrvaneDesign>()->setDesignConfigColor(theme);
        Cards cards;
        QVERIFY(cards.exposed);
        cards.window->setProperty(
            "first", data(QStringLiteral("Паста"), QString(), "450", "300", QStringLiteral("г")));
        auto* design = Design::instance();
        QCOMPARE(cards.color("first"), design->roleColor(QStringLiteral("plain_1")));
        auto color = [&](const char* part) {
            return cards.part("first", part)->property("color").value<QColor>();
        };
        // The table's roles where they read on the card, else the nearest readable role.
        const QColor card = design->roleColor(QStringLiteral("plain_1"));
        // Expected colours pass through the readability rule too, so a role that would not read on
        // plain_1 is replaced on this side as well. The background used here is the one the card
        // was just checked to have.
        const auto onCard = [&](const QString& role) {
            return design->readableOn(design->roleColor(role), card);
        };
        QCOMPARE(color("WidgetRecommendation_name"), onCard(name));
        QCOMPARE(color("WidgetRecommendation_priceNumber"), onCard(price));
        QCOMPARE(color("WidgetRecommendation_size"), onCard(size));
        QCOMPARE(cards.card("first")->property("radius").toDouble(), 15.0);
        // Preset and theme go into the name, for example recommendation_modern_dark, so the rows
        // do not overwrite each other's picture.
        saveScreenshot(cards.window, QStringLiteral("recommendation_%1_%2").arg(preset, theme));
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    // The names of one carousel end at the smallest size any of them needs, at most two lines.
    void namesShareOneSize() {
        QmlWarnings warnings;
        DishServices s(QStringLiteral("{}"));
        Cards cards;
        QVERIFY(cards.exposed);
        cards.window->setProperty("first",
                                  data(QStringLiteral("Суп"), QString(), "90", "0", QString()));
        // pixelSize gives -1 for a font sized in points, so these checks also require the name to
        // be sized in pixels.
        auto size = [&](const char* card) {
            return cards.part(card, "WidgetRecommendation_name")
                ->property("font")
                .value<QFont>()
                .pixelSize();
        };
        QCOMPARE(size("first"), 12);  // 12 × 176 / 176
        cards.window->setProperty(
            "second", data(QStringLiteral("Очень длинное название блюда дня с трюфельным маслом, "
                                          "пармезаном и рукколой"),
                           QString(), "990", "0", QString()));
        // Wait for the shrink first: before it both names may still be at 12, and the equality
        // below would pass without proving anything. With the next check this leaves 10 or 11.
        QTRY_VERIFY(size("second") < 12);
        QVERIFY(size("second") >= 10);
        QCOMPARE(size("first"), size("second"));
        auto* name = cards.part("second", "WidgetRecommendation_name");
        QVERIFY(name->property("lineCount").toInt() <= 2);
        saveScreenshot(cards.window, QStringLiteral("recommendation_shared_name_size"));
        // The long name goes: the short one is back at its own size.
        cards.window->setProperty("second",
                                  data(QStringLiteral("Чай"), QString(), "90", "0", QString()));
        // Only the second card's data changed, yet the first must grow back, so the group has to
        // work out its size anew and not merely keep the smallest seen.
        QTRY_COMPARE(size("first"), 12);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    // A picture that is not there: logged, the placeholder, no colour.
    void aMissingPictureShowsThePlaceholder() {
        QmlWarnings warnings;
        DishServices s(QStringLiteral("{\"background_dish\": \"color_right\"}"));
        const QString address = m_stub->baseUrl() + QStringLiteral("/dishes/missing.png");
        Cards cards;
        QVERIFY(cards.exposed);
        cards.window->setProperty(
            "first", data(QStringLiteral("Паста"), address, "450", "300", QStringLiteral("г")));
        QTRY_VERIFY(cards.part("first", "WidgetRecommendation_placeholder")->isVisible());
        QVERIFY(s.logContains(QStringLiteral("Ошибка при загрузке изображения: ") + address));
        QCOMPARE(cards.color("first"), Design::instance()->roleColor(QStringLiteral("plain_1")));
        // A failed load must leave the list of running ones too, not only a successful one.
        QCOMPARE(sl<ServiceDishImages>()->inFlight(), 0);
        // Warnings are allowed here as long as they mention the missing file; any other one fails
        // the test and is printed as the message.
        for (const QString& w : warnings.take()) QVERIFY2(w.contains(u"missing"), qPrintable(w));
    }
};

// Creates the application object that windows and the event loop need. The moc include follows
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestWidgetRecommendation)
#include "test_widget_recommendation.moc"
