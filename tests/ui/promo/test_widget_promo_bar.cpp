/*
 * Tests the promotion bar: how a promotion's name is fitted and marked, how recommendations and
 * promotions are split into pages that turn by themselves, and how labels and failed pictures are
 * handled. A test sets up PromoServices, picks a preset, puts an order into the app context and
 * only then opens a Screen with a snippet of QML. Pictures come from a small HTTP server inside
 * the test process, so loading them is asynchronous and their effects are awaited with the QTRY
 * macros. Page turns are driven by advancing the services' scheduler instead of waiting for real
 * seconds.
 */
#include <QBuffer>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>
#include <cmath>

#include "app/services/base_cache_manager.h"
#include "app/services/service_app_context.h"
#include "app/services/service_dish_images.h"
#include "app_window.h"
#include "branding_fixture.h"
#include "qml_test_support.h"
#include "views/design.h"
#include "views/promo/widget_promo_bar_state.h"
#include "views/promo/widget_promo_name.h"
#include "views/scale.h"

Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
// Makes a one-colour picture in memory. QBuffer writes straight into `bytes`, so the array is
// complete as soon as save() returns.
QByteArray png(QColor color, QSize size = {344, 344}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The services a bar needs, plus shortcuts for filling them. The design text is part of the
// general config installed by the constructor, so it is fixed from then on, while show() and
// preset() can be called at any later point.
struct PromoServices : BrandingServices {
    explicit PromoServices(const QString& design = QStringLiteral("{}")) {
        install(generalConfig(design).c_str());
    }
    // Replaces the whole context with a new one, but the order id stays the same. A second call
    // therefore looks like a change within one order, which the rebuild test relies on.
    void show(const QList<Promotion>& promotions, const QList<Recommendation>& recommendations) {
        AppContext context;
        Order order;
        order.id = QStringLiteral("order-1");
        order.loyalty.promotions = promotions;
        order.loyalty.recommendations = recommendations;
        context.order = order;
        sl<ServiceAppContext>()->setContext(context);
    }
    // Sets the design type and its colour theme together. The tests call it before they create the
    // Screen, so the QML is built with the preset already in place.
    void preset(const char* preset, const char* theme) {
        sl<ServiceOrvaneDesign>()->setDesignConfigType(QString::fromLatin1(preset));
        sl<ServiceOrvaneDesign>()->setDesignConfigColor(QString::fromLatin1(theme));
    }
};

// A window with the given QML body. The result of show() is kept in `exposed` because a failed
// QVERIFY inside the constructor would only leave the constructor; the test has to verify it
// before it looks for items.
struct Screen {
    AppWindow view;
    QQuickWindow* window = nullptr;
    bool exposed = false;

    Screen(const QByteArray& body, QSize size = {420, 600}) {
        exposed = view.show(body, size.width(), size.height());
        // Read after show(), and borrowed: the pointer is of use only while `view` lives.
        window = view.window;
    }
    QQuickItem* named(const QString& name) const { return findNamed(window, name); }
};

// Collects the visible items with a name, parents before children and siblings in childItems()
// order, so results can be matched to tags by index. isVisible() also takes hidden ancestors into
// account, so items in a hidden branch are left out. A null root gives an empty list.
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    if (!root) return found;
    if (root->objectName() == name && root->isVisible()) found << root;
    // The search goes on below a match too, so nested items of the same name are found as well.
    for (auto* child : root->childItems()) found << itemsNamed(child, name);
    return found;
}

// Repeats a six-character piece and cuts the result to the exact length. 90 characters are 15
// whole words; 500 need 84 repeats, 504 characters, of which the last four are cut.
QString longName(int chars) {
    QString name;
    const QString word = QStringLiteral("Пицца ");
    while (name.size() < chars) name += word;
    return name.left(chars);
}

// Price and weight are fixed, so the dishes of a test differ only in name and, if given, picture.
Recommendation dish(const QString& name, const QString& imageUrl = {}) {
    Recommendation r;
    r.name = name;
    r.imageUrl = imageUrl;
    r.price = Decimal(350);
    r.weight = Decimal::parse("0.25");
    r.weightType = QStringLiteral("кг");
    return r;
}

Promotion promotion(const QString& name, const QString& imageUrl, QStringList tags = {}) {
    Promotion p;
    p.name = name;
    p.imageUrl = imageUrl;
    p.tags = std::move(tags);
    return p;
}
}  // namespace

class TestWidgetPromoBar : public QObject {
    Q_OBJECT
    QHttpServer m_server;
    // Stays 0 until initTestCase() has started the server, so picture() gives usable URLs only
    // after that.
    quint16 m_port = 0;
    // Number of the current run, raised by init() before each test function and each data row.
    int m_run = 0;

    // The run number in the query makes the URL new for every run, so a picture cached or marked
    // as failed earlier does not affect a later test. The server picks the picture by path alone:
    // red.png?run=1 and red.png?run=2 return the same bytes.
    QString picture(const char* name) const {
        return QStringLiteral("http://127.0.0.1:%1/images/%2?run=%3")
            .arg(m_port)
            .arg(QLatin1String(name))
            .arg(m_run);
    }

private Q_SLOTS:
    void initTestCase() {
        const QHash<QString, QByteArray> pictures{{QStringLiteral("red.png"), png(Qt::red)},
                                                  {QStringLiteral("blue.png"), png(Qt::blue)}};
        // The table is captured by value because the handler is called long after this function
        // has returned.
        m_server.route("/images/<arg>", [pictures](const QString& name) {
            // An unknown name gets a 404 answer; "missing.png" uses this to provoke a failed
            // picture.
            if (!pictures.contains(name))
                return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
            return QHttpServerResponse("image/png", pictures.value(name));
        });
        // With no port given the system picks a free one, so parallel runs do not collide. A
        // result of 0 means that listening failed, and a failure in initTestCase() keeps the tests
        // from running at all.
        m_port = m_server.listen(QHostAddress::LocalHost);
        QVERIFY(m_port != 0);
    }
    // Qt Test calls this before every data row, not only once per test function.
    void init() { ++m_run; }

    // The name is laid out at the largest whole size that fits, never spilling out of its box.
    void fittedNameStaysInsideItsBox_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<bool>("shrinks");
        const QList<QPair<const char*, const char*>> designs{
            {"basic", "light"}, {"classic", "dark"}, {"modern", "dark"}, {"modern", "light"}};
        // Four designs with six names each give 24 rows. The part of the tag after the comma is
        // used again for the screenshot's name.
        for (const auto& [preset, theme] : designs) {
            const QString tag =
                QStringLiteral("%1 %2").arg(QLatin1String(preset), QLatin1String(theme));
            QTest::addRow("%s, short", qPrintable(tag))
                << preset << theme << QStringLiteral("Кофе") << QSizeF(300, 200) << false;
            QTest::addRow("%s, marked", qPrintable(tag))
                << preset << theme << QStringLiteral("Скидка @GENERAL@20%@GENERAL@ на пиццу")
                << QSizeF(400, 300) << false;
            QTest::addRow("%s, long", qPrintable(tag))
                << preset << theme << longName(90) << QSizeF(300, 160) << true;
            QTest::addRow("%s, 500 characters", qPrintable(tag))
                << preset << theme << longName(500) << QSizeF(300, 160) << true;
            // Sixty letters without a space: there is no word boundary to wrap at, so the width
            // alone forces a smaller size.
            QTest::addRow("%s, one long word", qPrintable(tag))
                << preset << theme << QString(60, u'Ж') << QSizeF(200, 100) << true;
            // The doubled backslash is C++ escaping: the name holds a backslash and the letter n
            // as two characters, next to the "/n" spelling.
            QTest::addRow("%s, lines and code", qPrintable(tag))
                << preset << theme
                << QStringLiteral("!code!SALE!code! Скидка\\nвторая/nтретья\\nчетвёртая")
                << QSizeF(300, 100) << true;
        }
    }
    void fittedNameStaysInsideItsBox() {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(QString, name);
        QFETCH(QSizeF, box);
        QFETCH(bool, shrinks);
        QmlWarnings warnings;
        PromoServices s;
        s.preset(qPrintable(preset), qPrintable(theme));
        // The line limit is passed to the item and checked again below: two lines in modern, three
        // in the other presets.
        const int maxLines = preset == u"modern" ? 2 : 3;
        // The name lands inside a QML string literal, so its backslashes are doubled; otherwise
        // QML would turn backslash and n into a line break before the item sees them. It is also
        // filled in last, so nothing in it can be taken for a later placeholder.
        Screen screen(QStringLiteral("GS.WidgetPromoName { objectName: \"name\"; x: 10; y: 10; "
                                     "width: %1; height: %2; maxLines: %3; name: \"%4\" }")
                          .arg(box.width())
                          .arg(box.height())
                          .arg(maxLines)
                          .arg(QString(name).replace(u'\\', QStringLiteral("\\\\")))
                          .toUtf8());
        QVERIFY(screen.exposed);
        auto* view = qobject_cast<WidgetPromoName*>(screen.named(QStringLiteral("name")));
        QVERIFY(view);
        const double base = view->baseFontSize();
        QVERIFY(base > 0);
        // The 0.01 allows for rounding in the floating-point layout sizes.
        QVERIFY2(view->contentWidth() <= box.width() + 0.01,
                 qPrintable(QString::number(view->contentWidth())));
        QVERIFY2(view->contentHeight() <= box.height() + 0.01,
                 qPrintable(QString::number(view->contentHeight())));
        QVERIFY(view->lineCount() >= 1);
        QVERIFY(view->lineCount() <= maxLines);
        // Shrinking stops at half the base size, rounded down: a base of 45 would go no lower than
        // 22. A name that does not fit even there keeps that size, which is why the fitsAt() check
        // below accepts it.
        QVERIFY(view->fontSize() >= std::floor(base / 2));
        QVERIFY(view->fontSize() <= base);
        if (shrinks)
            QVERIFY2(view->fontSize() < base, qPrintable(QString::number(view->fontSize())));
        else
            QCOMPARE(view->fontSize(), base);
        // The size is the largest whole one that fits: one more does not.
        QVERIFY(view->fitsAt(view->fontSize()) || view->fontSize() == std::floor(base / 2));
        // At a size of 22 this asks about 23. It is asked only for shrunk names: one that stays at
        // the base size might well fit at a larger size too.
        if (shrinks) QVERIFY(!view->fitsAt(std::floor(view->fontSize()) + 1));
        // Takes the tag after its comma, so "modern dark, 500 characters" is saved under
        // promo_name_modern_dark_500_characters.
        saveScreenshot(screen.window, QStringLiteral("promo_name_%1_%2_%3")
                                          .arg(preset, theme,
                                               QString::fromLatin1(QTest::currentDataTag())
                                                   .section(u',', 1)
                                                   .trimmed()
                                                   .replace(u' ', u'_')));
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    // The marker of a coloured word sits behind it, 6 wider on each side, in the role's colour.
    void markerBehindTheMarkedWord_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("role");  // empty: no marker in that preset
        QTest::newRow("basic general") << "basic"
                                       << "@GENERAL@"
                                       << "general";
        QTest::newRow("basic green") << "basic"
                                     << "@GREEN@"
                                     << "green";
        QTest::newRow("classic hint") << "classic"
                                      << "@HINT@"
                                      << "hint";
        // A preset can map a role to a transparent colour; then the list of markers has to be
        // empty rather than hold an invisible one.
        QTest::newRow("classic green is transparent") << "classic"
                                                      << "@GREEN@"
                                                      << "";
        QTest::newRow("modern tertiary") << "modern"
                                         << "@TERTIARY@"
                                         << "tertiary";
        QTest::newRow("modern superdark is transparent") << "modern"
                                                         << "@SUPERDARK@"
                                                         << "";
    }
    void markerBehindTheMarkedWord() {
        QFETCH(QString, preset);
        QFETCH(QString, tag);
        QFETCH(QString, role);
        QmlWarnings warnings;
        PromoServices s;
        s.preset(qPrintable(preset), "light");
        // %1 occurs twice, and the one arg() call puts the tag on both sides of the word. The
        // position 20, 20 is used again below to find the marker in the window.
        Screen screen(QStringLiteral("GS.WidgetPromoName { objectName: \"name\"; x: 20; y: 20; "
                                     "width: 360; height: 300; maxLines: 3; name: \"Скидка "
                                     "%1двадцать%1 процентов\" }")
                          .arg(tag)
                          .toUtf8());
        QVERIFY(screen.exposed);
        auto* view = qobject_cast<WidgetPromoName*>(screen.named(QStringLiteral("name")));
        QVERIFY(view);
        // The early return skips the check at the end, so the warnings are verified here as well.
        if (role.isEmpty()) {
            QVERIFY(view->markers().isEmpty());
            GS_VERIFY_NO_QML_WARNINGS(warnings);
            return;
        }
        QCOMPARE(view->markers().size(), 1);
        const auto marker = view->markers().first();
        const QColor expected = Design::instance()->roleColor(role);
        QCOMPARE(marker.color, expected);
        // The 6 on each side already make 12, so only a wider marker has a word between its ends.
        QVERIFY(marker.rect.width() > 12);
        // Just inside the marker's end, beside the word itself, the marker's colour is drawn.
        // (A marker may reach out of the name's box; that part is not looked at.)
        const QImage image = screen.window->grabWindow();
        // Two pixels in from the end is still within the 6 of padding, clear of the letters. With
        // a marker from -6 to 180 the left end lies outside the item, so the right end is probed
        // at 178.
        const double probeX =
            marker.rect.left() >= 0 ? marker.rect.left() + 2 : marker.rect.right() - 2;
        QVERIFY(probeX >= 0 && probeX < view->width());
        // Marker rectangles are in the item's coordinates; adding the item's position gives window
        // coordinates, taken halfway down the marker.
        const QPointF probe =
            QPointF(20, 20) + QPointF(probeX, marker.rect.top() + marker.rect.height() / 2);
        const QColor drawn = image.pixelColor(probe.toPoint());
        // A difference of 2 per channel is tolerated, since a colour may be rounded on its way
        // through rendering.
        QVERIFY2(std::abs(drawn.red() - expected.red()) <= 2 &&
                     std::abs(drawn.green() - expected.green()) <= 2 &&
                     std::abs(drawn.blue() - expected.blue()) <= 2,
                 qPrintable(drawn.name() + u' ' + expected.name()));
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    // Five recommendations and two promotions: 4 + 1 recommendations, then the promotions,
    // from page 10 × 4, turning every 6 seconds and keeping the page over a rebuild.
    void pagesTurnAndSurviveARebuild() {
        QmlWarnings warnings;
        PromoServices s;
        QList<Recommendation> dishes;
        for (int i = 0; i < 5; ++i) dishes << dish(QStringLiteral("Блюдо %1").arg(i + 1));
        s.show({promotion(QStringLiteral("Первая"), picture("red.png"), {QStringLiteral("хит")}),
                promotion(QStringLiteral("Вторая"), picture("blue.png"))},
               dishes);
        Screen screen("GS.WidgetPromoBar { anchors.fill: parent }");
        QVERIFY(screen.exposed);
        auto* bar = screen.named(QStringLiteral("WidgetPromoBar"));
        auto* state = bar->findChild<WidgetPromoBarState*>();
        QVERIFY(state);
        // Five dishes at four to a page make two pages, and each promotion takes a page of its
        // own: 2 + 2 = 4.
        QCOMPARE(state->count(), 4);
        const auto pages = state->pages();
        QCOMPARE(pages[0].toMap().value("recommendations").toList().size(), 4);
        QCOMPARE(pages[1].toMap().value("recommendations").toList().size(), 1);
        QCOMPARE(pages[2].toMap().value("promotion").toMap().value("name").toString(),
                 QStringLiteral("Первая"));
        QCOMPARE(pages[3].toMap().value("kind").toString(), QStringLiteral("promotion"));
        QVERIFY(!state->singlePromotion());

        auto* indicator = screen.named(QStringLiteral("WidgetPromoBar_indicator"));
        QVERIFY(indicator->isVisible());
        // The current page's dot has a different object name, so both names are counted: three
        // plain dots and one current.
        QCOMPARE(
            itemsNamed(indicator, QStringLiteral("WidgetSliderIndicator_dot")).size() +
                itemsNamed(indicator, QStringLiteral("WidgetSliderIndicator_currentDot")).size(),
            4);
        // The pager starts at ten times the page count, which leaves room to swipe back. The index
        // is the position modulo the count: 40 % 4 = 0.
        QTRY_COMPARE(state->carousel()->position(), 40.0);
        QCOMPARE(state->carousel()->currentIndex(), 0);
        // A page of four dish cards, two rows.
        QTRY_COMPARE(itemsNamed(bar, QStringLiteral("WidgetRecommendation")).size() >= 4, true);

        // Past the count the first tick jumps back to the same page among the first ones and
        // slides on from there.
        s.scheduler().advance(CarouselState::autoScrollPeriod);
        // From 40 the carousel goes to 0, the same page, and slides to 1. Advancing the scheduler
        // fires the tick at once; a real six-second period would outlast the five seconds
        // QTRY_COMPARE waits by default.
        QTRY_COMPARE(state->carousel()->position(), 1.0);
        QCOMPARE(indicator->property("current").toInt(), 1);
        s.scheduler().advance(CarouselState::autoScrollPeriod);
        QTRY_COMPARE(state->carousel()->position(), 2.0);
        // The first promotion's card: its name, its label, its picture.
        QTRY_VERIFY(!itemsNamed(bar, QStringLiteral("WidgetPromo_image")).isEmpty());
        saveScreenshot(screen.window, QStringLiteral("promo_bar_promotion_basic_light"));

        // A new context with one promotion fewer: the same pager stays on its page.
        s.show({promotion(QStringLiteral("Первая"), picture("red.png"))}, dishes);
        // Two dish pages and one promotion are left. Page 2 still exists and still holds the first
        // promotion, so the position must not move. These checks do not wait: the state has to be
        // up to date when show() returns.
        QCOMPARE(state->count(), 3);
        // Tells that the order has exactly one promotion, not that the bar has one page: the count
        // here is 3.
        QVERIFY(state->singlePromotion());
        QCOMPARE(state->carousel()->position(), 2.0);
        QCOMPARE(state->carousel()->currentIndex(), 2);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    // One promotion alone: one page, no swiping, no indicator; the timer keeps it.
    void onePromotionAlone() {
        QmlWarnings warnings;
        PromoServices s;
        s.show({promotion(QStringLiteral("Одна"), picture("red.png"))}, {});
        Screen screen("GS.WidgetPromoBar { anchors.fill: parent }");
        QVERIFY(screen.exposed);
        auto* state =
            screen.named(QStringLiteral("WidgetPromoBar"))->findChild<WidgetPromoBarState*>();
        QCOMPARE(state->count(), 1);
        auto* pager = screen.named(QStringLiteral("WidgetPromoBar_pager"));
        QCOMPARE(pager->property("interactive").toBool(), false);
        QCOMPARE(pager->property("count").toInt(), 1);
        QVERIFY(!screen.named(QStringLiteral("WidgetPromoBar_indicator"))->isVisible());
        // Two periods pass and a frame is drawn before the index is read, so a turn started by the
        // timer would have had its chance to show.
        s.scheduler().advance(CarouselState::autoScrollPeriod * 2);
        QVERIFY(screen.view.nextFrame());
        QCOMPARE(state->carousel()->currentIndex(), 0);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    // A promotion picture that fails is logged, remembered and announced; the bar drops it
    // and, with nothing left, draws nothing.
    void aFailedPromotionPictureLeavesTheBar() {
        QmlWarnings warnings;
        PromoServices s;
        const QString missing = picture("missing.png");
        s.show({promotion(QStringLiteral("Пропавшая"), missing)}, {});
        Screen screen("GS.WidgetPromoBar { anchors.fill: parent }");
        QVERIFY(screen.exposed);
        auto* bar = screen.named(QStringLiteral("WidgetPromoBar"));
        auto* state = bar->findChild<WidgetPromoBarState*>();
        // The bar drops the page only after the server's 404 has come back, so this one is
        // awaited. What follows is read at once and must have happened by then.
        QTRY_COMPARE(state->count(), 0);
        QCOMPARE(sl<ServiceAppContext>()->failedImageUrls.toList(), QStringList{missing});
        QVERIFY(s.logContains(QStringLiteral("Failed show ") + missing));
        QVERIFY(s.logContains(QStringLiteral("errorWidget ") + missing));
        QVERIFY(!bar->isVisible());
        // A warning about the missing picture is allowed here but not required; one that does not
        // name its URL fails the test. That is why the usual check for no warnings is not used.
        for (const QString& w : warnings.take()) QVERIFY2(w.contains(missing), qPrintable(w));
    }

    // Labels: one chip per tag, the first in `general`, the others in `basic_3` (basic and
    // classic); in classic the text takes "banner_label_text_color" when the design sets it.
    void tagLabels_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("firstText");
        QTest::addColumn<QString>("otherText");
        QTest::newRow("basic") << "basic"
                               << "{}"
                               << "basic_1"
                               << "basic_1";
        QTest::newRow("classic") << "classic"
                                 << "{}"
                                 << "basic_2"
                                 << "basic_2";
        // The colour is given as a value instead of a role name; the test tells the two apart by
        // the leading '#'.
        QTest::newRow("classic, label colour set") << "classic"
                                                   << "{\"banner_label_text_color\": \"#123456\"}"
                                                   << "#123456"
                                                   << "#123456";
        QTest::newRow("modern") << "modern"
                                << "{}"
                                << "general"
                                << "secondary";
    }
    void tagLabels() {
        QFETCH(QString, preset);
        QFETCH(QString, design);
        QFETCH(QString, firstText);
        QFETCH(QString, otherText);
        QmlWarnings warnings;
        // The design text can only be given here, while the services are installed; the preset is
        // chosen afterwards.
        PromoServices s(design);
        s.preset(qPrintable(preset), "light");
        s.show({promotion(QStringLiteral("Акция"), picture("red.png"),
                          {QStringLiteral("новинка"), QStringLiteral("хит")})},
               {});
        Screen screen("GS.WidgetPromoBar { anchors.fill: parent }");
        QVERIFY(screen.exposed);
        auto* bar = screen.named(QStringLiteral("WidgetPromoBar"));
        QTRY_COMPARE(itemsNamed(bar, QStringLiteral("WidgetPromo_label")).size(), 2);
        // Fetched again because QTRY_COMPARE only evaluates its expression and keeps no list. The
        // order matches the tags, so index 0 is the first one.
        const auto labels = itemsNamed(bar, QStringLiteral("WidgetPromo_label"));
        auto color = [](const QString& role) {
            return role.startsWith(u'#') ? QColor(role) : Design::instance()->roleColor(role);
        };
        const bool modern = preset == u"modern";
        const QColor firstBg = Design::instance()->roleColor(QStringLiteral("general"));
        const QColor otherBg = Design::instance()->roleColor(modern ? QStringLiteral("secondary")
                                                                    : QStringLiteral("basic_3"));
        // Modern labels are told apart by their border, the others by their fill. `border` is a
        // grouped property, so its colour is read through the object it returns.
        if (modern) {
            auto border = [](QQuickItem* item) {
                return item->property("border")
                    .value<QObject*>()
                    ->property("color")
                    .value<QColor>();
            };
            QCOMPARE(border(labels[0]), firstBg);
            QCOMPARE(border(labels[1]), otherBg);
            QCOMPARE(labels[0]->height(), Scale::instance()->h(30));
        } else {
            QCOMPARE(labels[0]->property("color").value<QColor>(), firstBg);
            QCOMPARE(labels[1]->property("color").value<QColor>(), otherBg);
            QCOMPARE(labels[0]->height(), Scale::instance()->h(20));
        }
        const auto texts = itemsNamed(bar, QStringLiteral("WidgetPromo_labelText"));
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts[0]->property("color").value<QColor>(), color(firstText));
        QCOMPARE(texts[1]->property("color").value<QColor>(), color(otherText));
        // Modern shows the tag in capitals, the other presets as it was written.
        QCOMPARE(texts[1]->property("text").toString(),
                 modern ? QStringLiteral("ХИТ") : QStringLiteral("хит"));
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    // For people: the bar with a promotion and with recommendations in every preset and theme.
    void screenshotsInEveryPresetAndTheme_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        for (const char* preset : {"basic", "classic", "modern"})
            for (const char* theme : {"light", "dark"})
                QTest::addRow("%s %s", preset, theme) << preset << theme;
    }
    void screenshotsInEveryPresetAndTheme() {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QmlWarnings warnings;
        PromoServices s;
        s.preset(qPrintable(preset), qPrintable(theme));
        QList<Recommendation> dishes;
        // Three dishes fit on one page, so with the two promotions the bar has three pages: the
        // dishes, a promotion with a picture and one without.
        for (int i = 0; i < 3; ++i)
            dishes << dish(QStringLiteral("Чизкейк Нью-Йорк %1").arg(i + 1));
        s.show({promotion(QStringLiteral("!code!KOFE!code! Второй @GENERAL@кофе@GENERAL@ за "
                                         "полцены"),
                          picture("blue.png"), {QStringLiteral("кофе"), QStringLiteral("утро")}),
                promotion(QStringLiteral("Скидка 10%"), QString())},
               dishes);
        Screen screen("GS.WidgetPromoBar { anchors.fill: parent }");
        QVERIFY(screen.exposed);
        auto* state =
            screen.named(QStringLiteral("WidgetPromoBar"))->findChild<WidgetPromoBarState*>();
        QCOMPARE(state->count(), 3);
        // Draws a frame first, so the shot shows the finished page of dishes.
        QVERIFY(screen.view.nextFrame());
        saveScreenshot(screen.window,
                       QStringLiteral("promo_bar_recommendations_%1_%2").arg(preset, theme));
        s.scheduler().advance(CarouselState::autoScrollPeriod);
        QTRY_COMPARE(state->carousel()->currentIndex(), 1);
        // The index can change while the page is still sliding; the position reaches 1.0 only when
        // it has settled, and the shot is taken after that.
        QTRY_COMPARE(state->carousel()->position(), 1.0);
        QTRY_VERIFY(!itemsNamed(screen.window->contentItem(), QStringLiteral("WidgetPromo_image"))
                         .isEmpty());
        saveScreenshot(screen.window,
                       QStringLiteral("promo_bar_promotion_%1_%2").arg(preset, theme));
        s.scheduler().advance(CarouselState::autoScrollPeriod);
        QTRY_COMPARE(state->carousel()->position(), 2.0);
        // The second promotion has an empty picture URL, so its card shows the stub in place of an
        // image.
        QTRY_VERIFY(!itemsNamed(screen.window->contentItem(), QStringLiteral("WidgetPromo_stub"))
                         .isEmpty());
        saveScreenshot(screen.window, QStringLiteral("promo_bar_stub_%1_%2").arg(preset, theme));
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }
};

// As this class too is defined in a .cpp file, its moc output has to follow it in the include
// below.
QTEST_MAIN(TestWidgetPromoBar)
#include "test_widget_promo_bar.moc"
