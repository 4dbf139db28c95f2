/*
 * Serves generated pictures from a local HTTP server and checks how the idle carousel loads, turns
 * and colours itself, and how it drops pictures that fail. The server starts once in initTestCase,
 * while the run number grows before each test, so picture() can only give a usable address after
 * both. The window tests create the services, set the picture list and then open the window, which
 * makes the window go first on the way out. Turns are triggered through the services' scheduler,
 * but downloads and slides take real time and are awaited with the QTRY macros.
 */
#include <QBuffer>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

#include "app/services/base_cache_manager.h"
#include "app/services/service_app_context.h"
#include "app_window.h"
#include "branding_fixture.h"
#include "qml_test_support.h"
#include "support/errors/app_error.h"
#include "views/idle/widget_idle_state.h"

// Refers to the static QML plugin so that the linker keeps it and its types reach the engine.
Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
QByteArray png(QColor color) {
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG is lossless, so a decoded pixel equals the fill colour exactly;
    // downloadsGoThroughTheCache relies on that for its blue pixel.
    image.save(&buffer, "PNG");
    return bytes;
}

// The branding services plus the app context and a download cache in a folder of its own.
struct IdleServices : BrandingServices {
    IdleServices() { install("{}"); }
    // Replaces the whole context with a fresh one that carries just these addresses. Call it
    // before building a Screen, so that the first layout already has the pictures.
    void showPictures(const QStringList& addresses) {
        AppContext context;
        context.greetingPromoImages = addresses;
        sl<ServiceAppContext>()->setContext(context);
    }
    // Sorted so that a test can compare with a fixed list whatever order the downloads failed in:
    // "garbage.png" comes before "missing.png".
    QStringList failed() const {
        QStringList list = sl<ServiceAppContext>()->failedImageUrls.toList();
        list.sort();
        return list;
    }
};

// A window with the QML under test; goes before the services it reads.
struct Screen {
    AppWindow view;
    QQuickWindow* window = nullptr;
    // Kept for the test to check, because a QVERIFY in the constructor would leave only the
    // constructor and let the test run on.
    bool exposed = false;

    explicit Screen(const QByteArray& body) {
        exposed = view.show(body, 1024, 768, "white");
        window = view.window;
    }
    QQuickItem* named(const QString& name) const { return findNamed(window, name); }
};

// Depth-first walk over the visual children, `root` included; a null root gives an empty list.
// Pages repeat the same objectName, so one match is not enough.
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    if (!root) return found;
    if (root->objectName() == name) found << root;
    for (auto* child : root->childItems()) found << itemsNamed(child, name);
    return found;
}

// The picture of page `index` of the pager, once that page is built.
QQuickItem* pageImage(QQuickItem* pager, int index) {
    // Pages are matched by their own `index` property, since their order among the children need
    // not be the page order. The result is null when the page is not built and also when it holds
    // no image yet.
    for (auto* page : itemsNamed(pager, QStringLiteral("WidgetIdle_page"))) {
        if (page->property("index").toInt() != index) continue;
        const auto images = itemsNamed(page, QStringLiteral("WidgetIdle_image"));
        return images.isEmpty() ? nullptr : images.first();
    }
    return nullptr;
}

constexpr int imageReady = 1;  // Image.Ready
}  // namespace

class TestWidgetIdle : public QObject {
    Q_OBJECT
    QHttpServer m_server;
    // Zero until the server listens.
    quint16 m_port = 0;
    // Requests counted by "name?query", for example "red.png?run=4", so that the runs do not add
    // up in one entry.
    QHash<QString, int> m_hits;
    int m_run = 0;

    // A fresh address per test: the QML picture memory cache is shared by the process.
    QString picture(const char* name) const {
        return QStringLiteral("http://127.0.0.1:%1/images/%2?run=%3")
            .arg(m_port)
            .arg(QLatin1String(name))
            .arg(m_run);
    }

    // Looks the state up by type in the QObject tree, so it needs no objectName. The item keeps
    // ownership.
    static WidgetIdleState* stateOf(Screen& screen) {
        return screen.named(QStringLiteral("WidgetIdle"))->findChild<WidgetIdleState*>();
    }

    // Advances the 6-second rule and waits for the real 500 ms slide to land.
    static void turnOnce(IdleServices& s, WidgetIdleState* state, double expected) {
        // The scheduler's clock only starts the turn. The position then moves in real time, so the
        // expected page is polled for and not read at once.
        s.scheduler().advance(CarouselState::autoScrollPeriod);
        QTRY_COMPARE(state->carousel()->position(), expected);
    }

private Q_SLOTS:
    void initTestCase() {
        // The last entry is sent as a proper reply whose bytes are no picture, so its download
        // succeeds and the decoding fails. "missing.png" is left out on purpose and gets a 404.
        const QHash<QString, QByteArray> pictures{
            {QStringLiteral("red.png"), png(Qt::red)},
            {QStringLiteral("green.png"), png(Qt::green)},
            {QStringLiteral("blue.png"), png(Qt::blue)},
            {QStringLiteral("garbage.png"), QByteArray("this is not a picture")}};
        // The map is captured by value because the handler runs long after initTestCase has
        // returned.
        m_server.route("/images/<arg>", [this, pictures](const QString& name,
                                                         const QHttpServerRequest& request) {
            // Counted before the lookup, so requests for unknown names are included.
            m_hits[name + u'?' + request.url().query()] += 1;
            if (!pictures.contains(name))
                return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
            return QHttpServerResponse("image/png", pictures.value(name));
        });
        // Without a port argument the system picks a free one, so test programs running side by
        // side do not collide. Zero means that listening failed.
        m_port = m_server.listen(QHostAddress::LocalHost);
        QVERIFY(m_port != 0);
    }

    // Qt Test calls this before each test function and again before each data row, so the rows of
    // the preset test also get addresses of their own.
    void init() { ++m_run; }

    void threePicturesTurnEverySixSecondsAndWrap() {
        QmlWarnings warnings;
        IdleServices s;
        const QStringList pictures{picture("red.png"), picture("green.png"), picture("blue.png")};
        s.showPictures(pictures);
        Screen screen("GS.WidgetIdle { anchors.fill: parent }");
        QVERIFY(screen.exposed);
        auto* state = stateOf(screen);
        QVERIFY(state);
        auto* pager = screen.named(QStringLiteral("WidgetIdle_pager"));
        QVERIFY(pager);
        QTRY_VERIFY(pageImage(pager, 0));
        QTRY_COMPARE(pageImage(pager, 0)->property("status").toInt(), imageReady);
        QCOMPARE(pageImage(pager, 0)->property("source").toUrl(),
                 BaseCacheManager::imageSource(pictures[0]));
        // This is the size of the Image item and not of the painted picture: the item must fill
        // the window.
        QCOMPARE(pageImage(pager, 0)->size(), QSizeF(1024, 768));
        auto* indicator = screen.named(QStringLiteral("WidgetIdle_indicator"));
        QVERIFY(indicator->isVisible());
        QCOMPARE(indicator->property("count").toInt(), 3);
        // The bottom edge of the indicator lies 20 above the bottom of the window, at 748.
        QCOMPARE(indicator->y() + indicator->height(), 768.0 - 20);
        saveScreenshot(screen.window, QStringLiteral("idle_three_pictures"));

        // One millisecond short of the period nothing may move. The extra frame gives a slide that
        // started too early the chance to show; the next millisecond makes 6000 and starts the
        // turn.
        s.scheduler().advance(Millis(5999));
        QVERIFY(screen.view.nextFrame());
        QCOMPARE(state->carousel()->position(), 0.0);
        s.scheduler().advance(Millis(1));
        QTRY_COMPARE(state->carousel()->position(), 1.0);
        QCOMPARE(state->carousel()->currentIndex(), 1);
        QCOMPARE(indicator->property("current").toInt(), 1);
        // A new window size keeps the page, and the picture still covers it.
        screen.window->resize(1920, 1080);
        // The resize reaches the items through the event loop, hence the waiting.
        QTRY_COMPARE(pager->width(), 1920.0);
        QTRY_COMPARE(state->carousel()->position(), 1.0);
        QTRY_COMPARE(pageImage(pager, 1)->size(), QSizeF(1920, 1080));
        turnOnce(s, state, 2.0);
        turnOnce(s, state, 3.0);
        // Page 3 shows the first picture again.
        QTRY_VERIFY(pageImage(pager, 3));
        QCOMPARE(pageImage(pager, 3)->property("source").toUrl(),
                 BaseCacheManager::imageSource(pictures[0]));
        // Positions count on past the pictures while the index wraps: position 3 of three pictures
        // is index 0.
        QCOMPARE(state->carousel()->currentIndex(), 0);
        // Page 4 is the second picture, as page 1 is (4 - 3 = 1), so the jump in the next turn
        // swaps one page for another with the same picture.
        turnOnce(s, state, 4.0);
        // Past the count: jump back to page 1, then slide on to page 2.
        turnOnce(s, state, 2.0);
        QCOMPARE(state->carousel()->currentIndex(), 2);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void aBrokenPictureIsLoggedExcludedAndTheCarouselGoesOn() {
        QmlWarnings warnings;
        IdleServices s;
        const QString good = picture("green.png");
        const QString missing = picture("missing.png");
        const QString garbage = picture("garbage.png");
        s.showPictures({good, missing, garbage});
        Screen screen("GS.WidgetIdle { anchors.fill: parent }");
        QVERIFY(screen.exposed);
        auto* state = stateOf(screen);
        QVERIFY(state);
        // The two pictures fail in different ways, one at the download and one at the decoding,
        // and both must end in the same list. Only then is the picture list down to the good one.
        QTRY_COMPARE(s.failed(), (QStringList{garbage, missing}));
        QTRY_COMPARE(state->images(), QStringList{good});
        QVERIFY(s.logContains(QStringLiteral("Failed show ") + missing));
        QVERIFY(s.logContains(QStringLiteral("errorWidget ") + missing));
        QVERIFY(s.logContains(QStringLiteral("Not Found")));
        QVERIFY(s.logContains(QStringLiteral("Failed show ") + garbage));
        QVERIFY(s.logContains(QStringLiteral("does not decode")));
        auto* indicator = screen.named(QStringLiteral("WidgetIdle_indicator"));
        QVERIFY(!indicator->isVisible());  // one picture left

        // A single picture still turns: page 1 is built anew and shows picture 0 again.
        turnOnce(s, state, 1.0);
        auto* pager = screen.named(QStringLiteral("WidgetIdle_pager"));
        QTRY_COMPARE(pageImage(pager, 1)->property("status").toInt(), imageReady);
        QCOMPARE(pageImage(pager, 1)->property("source").toUrl(),
                 BaseCacheManager::imageSource(good));
        QCOMPARE(s.failed(), (QStringList{garbage, missing}));
        // Qt's own Image complaints name the broken addresses; nothing else may warn.
        for (const QString& w : warnings.take())
            QVERIFY2(w.contains(missing) || w.contains(garbage), qPrintable(w));
    }

    void allPicturesBrokenDrawNothing() {
        QmlWarnings warnings;
        IdleServices s;
        const QStringList broken{picture("missing.png"), picture("garbage.png")};
        s.showPictures(broken);
        Screen screen("GS.WidgetIdle { anchors.fill: parent }");
        QVERIFY(screen.exposed);
        auto* state = stateOf(screen);
        QTRY_COMPARE(state->count(), 0);
        QCOMPARE(s.failed().size(), 2);
        QVERIFY(!screen.named(QStringLiteral("HomeScreen_ScaffoldKey"))->isVisible());
        QCOMPARE(screen.named(QStringLiteral("WidgetIdle_pager"))->property("count").toInt(), 0);
        // Two full periods pass. Without pictures the position is NaN and must stay so; isnan is
        // used because NaN is not equal to itself.
        s.scheduler().advance(Millis(12000));
        QVERIFY(std::isnan(state->carousel()->position()));
        for (const QString& w : warnings.take())
            QVERIFY2(w.contains(broken[0]) || w.contains(broken[1]), qPrintable(w));
    }

    void precachedPictureShowsWithoutAnotherDownload() {
        QmlWarnings warnings;
        IdleServices s;
        const QString red = picture("red.png");
        // Must have the form the server's handler builds, or the count would read 0.
        const QString key = QStringLiteral("red.png?run=%1").arg(m_run);
        sl<BaseCacheManager>()->precacheImages({red});
        QTRY_VERIFY(sl<BaseCacheManager>()->isCached(red));
        // One request for the precache, and still one after the picture is on screen, shows that
        // the widget took it from the cache.
        QCOMPARE(m_hits.value(key), 1);
        s.showPictures({red});
        Screen screen("GS.WidgetIdle { anchors.fill: parent }");
        QVERIFY(screen.exposed);
        auto* pager = screen.named(QStringLiteral("WidgetIdle_pager"));
        QTRY_VERIFY(pageImage(pager, 0));
        QTRY_COMPARE(pageImage(pager, 0)->property("status").toInt(), imageReady);
        QCOMPARE(m_hits.value(key), 1);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void downloadsGoThroughTheCache() {
        IdleServices s;
        auto cache = sl<BaseCacheManager>();
        const QString blue = picture("blue.png");
        // The cache lookup alone yields an empty optional and does not download.
        QVERIFY(!cache->getFileFromCache(blue));
        const QByteArray bytes = awaitTask(cache->downloadFile(blue));
        QCOMPARE(QImage::fromData(bytes).pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(cache->getFileFromCache(blue), std::optional(bytes));
        // The second call gives the same bytes without a request, so the count below stays at 1.
        QCOMPARE(awaitTask(cache->downloadFile(blue)), bytes);
        QCOMPARE(m_hits.value(QStringLiteral("blue.png?run=%1").arg(m_run)), 1);
        try {
            // The task's error is rethrown here by awaitTask; reaching the next line means that no
            // error came.
            awaitTask(cache->downloadFile(picture("missing.png")));
            QFAIL("a missing picture downloaded");
        } catch (const AppError& e) {
            QVERIFY2(e.toString().contains(QStringLiteral("Not Found")), e.what());
        }
        // A file address must end in an AppError and not in the bytes of the local file.
        QVERIFY_THROWS_EXCEPTION(
            AppError, awaitTask(cache->downloadFile(QStringLiteral("file:///etc/hostname"))));
    }

    void scaffoldAndIndicatorFollowThePreset_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QColor>("scaffold");
        QTest::addColumn<QColor>("indicator");
        QTest::addColumn<QColor>("currentDot");
        // Basic and modern come in their light theme, classic in its dark one.
        QTest::newRow("basic") << "basic" << QColor(0xFE, 0xFE, 0xFE) << QColor(0x10, 0x10, 0x10)
                               << QColor(0xFE, 0xC0, 0x01);
        QTest::newRow("classic") << "classic" << QColor(0x08, 0x08, 0x08)
                                 << QColor(0x08, 0x08, 0x08) << QColor(0xD1, 0xB1, 0x55);
        QTest::newRow("modern") << "modern" << QColor(0xFF, 0x60, 0x60) << QColor(0, 0, 0)
                                << QColor(0xFF, 0xDC, 0x60);
    }
    void scaffoldAndIndicatorFollowThePreset() {
        QFETCH(QString, preset);
        QFETCH(QColor, scaffold);
        QFETCH(QColor, indicator);
        QFETCH(QColor, currentDot);
        QmlWarnings warnings;
        IdleServices s;
        // Set before the window exists, so the items are created with this preset in force.
        sl<ServiceOrvaneDesign>()->setDesignConfigType(preset);
        s.showPictures({picture("red.png"), picture("green.png"), picture("blue.png")});
        Screen screen("GS.WidgetIdle { anchors.fill: parent }");
        QVERIFY(screen.exposed);
        auto* pager = screen.named(QStringLiteral("WidgetIdle_pager"));
        QTRY_VERIFY(pageImage(pager, 0));
        QTRY_COMPARE(pageImage(pager, 0)->property("status").toInt(), imageReady);
        QCOMPARE(screen.named(QStringLiteral("HomeScreen_ScaffoldKey"))
                     ->property("color")
                     .value<QColor>(),
                 scaffold);
        auto* dots = screen.named(QStringLiteral("WidgetSliderIndicator_dots"));
        QVERIFY(dots && dots->isVisible());
        QCOMPARE(dots->property("color").value<QColor>(), indicator);
        const auto currentDots =
            itemsNamed(dots, QStringLiteral("WidgetSliderIndicator_currentDot"));
        // Three pictures, but exactly one dot is marked as current.
        QCOMPARE(currentDots.size(), 1);
        auto* current = currentDots.first();
        QCOMPARE(current->property("color").value<QColor>(), currentDot);
        saveScreenshot(screen.window, QStringLiteral("idle_") + preset);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }
};

QTEST_MAIN(TestWidgetIdle)
#include "test_widget_idle.moc"
