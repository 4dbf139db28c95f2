// Pictures drawn by QML through the disk cache, against the stand-in back end over real HTTP.
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

#include "app/services/base_cache_manager.h"
#include "app_window.h"
#include "backend_stub.h"
#include "qml_test_support.h"
#include "support/errors/app_error.h"
#include "test_support.h"

// Pulls the statically linked QML module into the program; without a reference like this the
// linker may drop it and the import in QML would fail.
Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
// The numbers are those of Image.Ready and Image.Error in QML, whose status arrives here as a
// plain int.
constexpr int imageReady = 1;
constexpr int imageError = 3;

// A loopback port nobody listens on.
quint16 closedPort() {
    // Port 0, the default, lets the system pick a free port. Closing the server gives it up again,
    // so a connection to that number is refused at once instead of timing out.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// The order of the members matters: the services are configured from the running stub, the cache
// is looked up once the services exist, and the view comes after both. Destruction goes the other
// way, so the window is gone before the cache and the stub it loads from.
struct Pictures {
    BackendStub stub;
    TestServices services{TestConfig::forStub(stub)};
    std::shared_ptr<BaseCacheManager> cache = sl<BaseCacheManager>();
    AppWindow view;
    QQuickWindow* window = nullptr;

    // One Image per address, in a row, each 200 × 150.
    void show(const QStringList& addresses) {
        QByteArray body;
        for (int i = 0; i < addresses.size(); ++i) {
            // Picture i starts at x = i * 210, which leaves 10 px of black between neighbours 200
            // px wide. The address is filled in last, because a percent escape in it could be
            // taken for a place marker by a later arg().
            body += QStringLiteral(
                        "Image { objectName: \"picture%1\"; x: %2; width: 200; height: "
                        "150; fillMode: Image.PreserveAspectCrop; source: \"%3\" }\n")
                        .arg(i)
                        .arg(i * 210)
                        .arg(BaseCacheManager::imageSource(addresses[i]).toString())
                        .toUtf8();
        }
        // On failure this leaves show() with `window` still null, so the helpers below need a
        // show() that succeeded.
        QVERIFY(view.show(body, 1024, 200, "black"));
        window = view.window;
    }
    QQuickItem* picture(int i) const {
        return findNamed(window, QStringLiteral("picture%1").arg(i));
    }
    int status(int i) const { return picture(i)->property("status").toInt(); }
};
}  // namespace

class TestPicturePipeline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void picturesLoadThroughTheCacheAndTheirBytesAreThere() {
        // Built before the view so that warnings given while the QML loads are caught too.
        QmlWarnings warnings;
        Pictures p;
        const QString green = p.stub.baseUrl() + QStringLiteral("/images/promo-1.svg");
        const QString orange = p.stub.baseUrl() + QStringLiteral("/images/promo-2.svg");
        p.show({green, orange});
        QTRY_COMPARE(p.status(0), imageReady);
        QTRY_COMPARE(p.status(1), imageReady);
        // What the guest sees: the pictures' own colours.
        const QImage shot = p.window->grabWindow();
        // (5, 5) lies in the first picture; x = 215 is 5 px into the second, which starts at 210.
        QCOMPARE(shot.pixelColor(5, 5), QColor(0x8F, 0xC0, 0x56));
        QCOMPARE(shot.pixelColor(215, 5), QColor(0xE6, 0x7E, 0x22));
        saveScreenshot(p.window, QStringLiteral("pictures_through_the_cache"));
        // A view-model reads the very bytes the picture was drawn from, without the network.
        const auto bytes = p.cache->getFileFromCache(green);
        QVERIFY(bytes && bytes->startsWith("<svg"));
        QVERIFY(p.cache->isCached(orange));
        // Counts the requests for this one path; each comparison adds 0 or 1.
        int fetched = 0;
        for (const auto& r : p.stub.requests())
            fetched += r.toObject().value("path").toString() == u"/images/promo-1.svg";
        QCOMPARE(fetched, 1);
        // Asking again for a picture already on disk returns the same bytes, and the recount below
        // must still give 1, so no second request went out.
        QCOMPARE(awaitTask(p.cache->downloadFile(green)), *bytes);
        fetched = 0;
        for (const auto& r : p.stub.requests())
            fetched += r.toObject().value("path").toString() == u"/images/promo-1.svg";
        QCOMPARE(fetched, 1);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    // A row gives either a path on the stub with a fault to script, or a whole address that does
    // not involve the stub.
    void brokenMissingUnreachableAndLocalPicturesFail_data() {
        QTest::addColumn<QString>("path");   // on the stub; empty: the address itself
        QTest::addColumn<QString>("fault");  // scripted on the stub for that path
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("reason");
        QTest::newRow("does not decode") << "/images/broken.png"
                                         << "malformed"
                                         << ""
                                         << "does not decode";
        QTest::newRow("not found") << "/images/gone.png"
                                   << "status"
                                   << ""
                                   << "Not Found";
        QTest::newRow("unreachable")
            << ""
            << "" << QStringLiteral("http://127.0.0.1:%1/images/promo-1.svg").arg(closedPort())
            << "refused";
        QTest::newRow("local file") << ""
                                    << ""
                                    << "file:///etc/hostname"
                                    << "only http and https addresses are loaded";
    }
    void brokenMissingUnreachableAndLocalPicturesFail() {
        QFETCH(QString, path);
        QFETCH(QString, fault);
        QFETCH(QString, address);
        QFETCH(QString, reason);
        QmlWarnings warnings;
        Pictures p;
        // The stub's base address exists only once it runs, so the full address is put together
        // here and not in the data rows.
        if (!path.isEmpty()) address = p.stub.baseUrl() + path;
        // Scripted before the picture is shown, as the request goes out as soon as the Image has
        // its source. The 404 is what the "not found" row expects to read as "Not Found".
        if (!fault.isEmpty()) p.stub.fault(path, fault, 404);
        p.show({address});
        QTRY_COMPARE_WITH_TIMEOUT(p.status(0), imageError, 15000);
        // The Image tells only that it failed; the cache keeps the reason under the original
        // address, not under the source made from it.
        const QString why = p.cache->failureReason(address);
        QVERIFY2(why.contains(reason, Qt::CaseInsensitive), qPrintable(why));
        // Qt names the broken picture; nothing else may warn.
        for (const QString& w : warnings.take())
            QVERIFY2(w.contains(address) || w.contains(reason, Qt::CaseInsensitive), qPrintable(w));
    }

    // However many addresses fail, the error table keeps only the newest.
    void downloadErrorsAreBounded() {
        TestServices s;
        // A cache of its own, so its error table starts empty and holds only the failures made
        // below.
        BaseCacheManager cache(s.dir() + QStringLiteral("/images"));
        const quint16 port = closedPort();
        // Twenty more than fit: the addresses 0 to 19 are pushed out, and number count - 1 is the
        // newest.
        const int count = int(BaseCacheManager::maxRememberedErrors) + 20;
        for (int i = 0; i < count; ++i) {
            const QString address = QStringLiteral("http://127.0.0.1:%1/%2.png").arg(port).arg(i);
            // Each download is awaited before the next one starts, so the failures are recorded in
            // the order of i and it is known which one is the oldest.
            QVERIFY_THROWS_EXCEPTION(AppError, awaitTask(cache.downloadFile(address)));
        }
        QCOMPARE(cache.rememberedErrors(), BaseCacheManager::maxRememberedErrors);
        const QString newest =
            QStringLiteral("http://127.0.0.1:%1/%2.png").arg(port).arg(count - 1);
        QVERIFY(
            cache.failureReason(newest).contains(QStringLiteral("refused"), Qt::CaseInsensitive));
        const QString oldest = QStringLiteral("http://127.0.0.1:%1/0.png").arg(port);
        // The entry for 0.png was dropped, so its "refused" is gone and only the general answer is
        // left.
        QCOMPARE(cache.failureReason(oldest), QStringLiteral("the picture was not downloaded"));
    }
};

QTEST_MAIN(TestPicturePipeline)
#include "test_picture_pipeline.moc"
