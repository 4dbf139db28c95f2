/*
 * Tests the small services the rest of the program leans on: stored preferences and their log
 * lines, boolean parsing, the progress overlay, configuration, comparison of models, exception
 * text and file transfer. Tests that need logging or timing create a TestServices first, then read
 * its log lines, write in its directory and move its scheduler by hand. Because the clock is
 * stepped in exact milliseconds, delays are checked on both sides of their limit without real
 * waiting. The file transfer test talks to an HTTP server started inside the test itself.
 */
#include <QHttpServer>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QtTest>

#include "app/libs/orvane_core/tools/tools.h"
#include "configs/config_product.h"
#include "support/libs/records/json_serializable_model.h"
#include "support/tools/tools_progress_indicator.h"
#include "support/tools/tools_storage.h"
#include "support/utils/extensions.h"
#include "test_support.h"

namespace {
// Counts overlay calls instead of drawing, so a test can tell one showOverlay for two requests
// from one call per request.
class RecordingHost : public ProgressOverlayHost {
public:
    // Ready from the start, so these tests take the path where an attached host can draw at once.
    bool isReady() const override { return true; }
    void showOverlay() override { ++shown; }
    void hideOverlay() override { ++hidden; }
    int shown = 0;
    int hidden = 0;
};
}  // namespace

// QtTest runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestSupportServices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storageReadsWritesAndLogs() {
        TestServices services;
        auto storage = sl<ToolsStorage>();
        // The task is checked with isReady rather than awaited: init has to finish before it
        // returns here, with no turn of the event loop.
        auto init = storage->init();
        QVERIFY(init.isReady());

        // getString turns a missing key into an empty string, while the log line still says
        // [null]. Callers that must tell absent from empty need getStringNullable.
        QCOMPARE(storage->getString(QStringLiteral("A.keyMissing")), QString());
        QVERIFY(services.logContains(QStringLiteral("ToolsStorage getString[A.keyMissing][null]")));
        QCOMPARE(storage->getBool(QStringLiteral("A.keyFlag")), false);

        // A Cyrillic value shows that text comes back unchanged from the store and is readable in
        // the log too.
        storage->putString(QStringLiteral("A.keyName"), QStringLiteral("Касса 1"));
        QCOMPARE(storage->getStringNullable(QStringLiteral("A.keyName")),
                 std::optional<QString>(QStringLiteral("Касса 1")));
        QVERIFY(services.logContains(QStringLiteral("ToolsStorage putString[A.keyName][Касса 1]")));

        // Booleans are kept as text. The log line expected below is a putString with the value
        // true, so putBool passes through putString and getBool has to parse what it finds.
        storage->putBool(QStringLiteral("A.keyFlag"), true);
        QCOMPARE(storage->getBool(QStringLiteral("A.keyFlag")), true);
        QVERIFY(services.logContains(QStringLiteral("ToolsStorage putString[A.keyFlag][true]")));

        storage->remove(QStringLiteral("A.keyName"));
        // After remove the key is absent again, not present with an empty value.
        QVERIFY(!storage->getStringNullable(QStringLiteral("A.keyName")));
        QVERIFY(services.logContains(QStringLiteral("ToolsStorage remove[A.keyName]")));
    }

    void credentialKeysNeverReachTheLog_data() {
        QTest::addColumn<QString>("key");
        // Rows come from credentialKeys() itself, so a key added to that list is covered without
        // touching this test.
        for (const auto& k : ToolsStorage::credentialKeys()) QTest::newRow(qPrintable(k)) << k;
    }
    void credentialKeysNeverReachTheLog() {
        QFETCH(QString, key);
        TestServices services;
        auto storage = sl<ToolsStorage>();
        storage->init();
        // The value varies with the key, and it is long and odd enough not to turn up in a log
        // line by chance.
        const QString secret = QStringLiteral("s3cr3t-value-%1").arg(qHash(key));
        storage->putString(key, secret);
        QCOMPARE(storage->getString(key), secret);
        // The scan runs after both the write and the read, so it covers the lines logged by
        // either.
        for (const auto& line : services.logLines())
            QVERIFY2(!line.contains(secret), qPrintable(line));
        QVERIFY(services.logContains(QStringLiteral("ToolsStorage putString[") + key + u']'));
        // An ordinary read logs the key followed by a value or [null]. Here the line must end
        // right after the key, and getString must be the last call that logged anything.
        QVERIFY(services.logLines().last().endsWith(QStringLiteral("getString[") + key + u']'));
    }

    void corruptPreferenceFileIsSetAsideAndStartGoesOn() {
        TestServices services;
        const QString path = services.dir() + QStringLiteral("/broken.ini");
        // One good entry stands before the broken section header. Its absence later on shows that
        // the whole file is given up, not salvaged line by line.
        const QByteArray broken("[General]\nA.key=old\n[unterminated section\n");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(broken);
        // Closing flushes the bytes to disk before the storage opens the same path.
        f.close();
        // Built directly instead of through sl, so that it opens this prepared file.
        ToolsStorage storage(nullptr, path);
        QVERIFY(storage.init().isReady());
        QVERIFY(storage.isOpen());
        QVERIFY(services.logContains(QStringLiteral("preference file [") + path +
                                     QStringLiteral("] could not be read")));
        QVERIFY(!storage.getStringNullable(QStringLiteral("A.key")));  // treated as absent
        storage.putString(QStringLiteral("A.key"), QStringLiteral("v"));
        QCOMPARE(storage.getString(QStringLiteral("A.key")), QStringLiteral("v"));
        // The unreadable file is kept aside, byte for byte.
        const QStringList aside =
            QDir(services.dir()).entryList({QStringLiteral("broken.ini.corrupt-*")});
        // The end of the name is not fixed, so the copy is found by pattern, and exactly one file
        // may match.
        QCOMPARE(aside.size(), 1);
        QFile kept(services.dir() + u'/' + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Compared after the putString above, so it also shows that new values are not written
        // into the kept copy.
        QCOMPARE(kept.readAll(), broken);
    }

    void asBoolTable_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected");  // -1 none, 0 false, 1 true
        QTest::newRow("none") << QVariant() << -1;
        QTest::newRow("bool true") << QVariant(true) << 1;
        QTest::newRow("bool false") << QVariant(false) << 0;
        // The words appear in upper, lower and mixed case, so matching must not depend on one
        // spelling.
        QTest::newRow("ON") << QVariant(QStringLiteral("ON")) << 1;
        QTest::newRow("yes") << QVariant(QStringLiteral("yes")) << 1;
        QTest::newRow("1 text") << QVariant(QStringLiteral("1")) << 1;
        QTest::newRow("Off") << QVariant(QStringLiteral("Off")) << 0;
        QTest::newRow("no") << QVariant(QStringLiteral("no")) << 0;
        // Text is not trimmed: blanks around an accepted word make it no boolean at all.
        QTest::newRow("blanks") << QVariant(QStringLiteral(" true ")) << -1;
        QTest::newRow("other text") << QVariant(QStringLiteral("maybe")) << -1;
        QTest::newRow("number 1") << QVariant(1) << 1;
        QTest::newRow("number 0.0") << QVariant(0.0) << 0;
        // Among numbers, being non-zero is not enough: 1 is true, 0.0 is false and 2 gives no
        // value.
        QTest::newRow("number 2") << QVariant(2) << -1;
    }
    void asBoolTable() {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        const auto r = asBool(value);
        // Folds the optional into one int, so that "not a boolean" (-1) stays distinct from false
        // (0).
        QCOMPARE(r ? int(*r) : -1, expected);
    }

    void progressTwoShowsOneHideKeepsOverlay() {
        TestServices services;
        ToolsProgressIndicator p(services.schedulerPtr());
        RecordingHost host;
        const QString a = p.show();
        p.setHost(&host);  // requests made before the shell existed show once it does
        QCOMPARE(host.shown, 1);
        const QString b = p.show();
        QCOMPARE(host.shown, 1);
        p.hide(a);
        // 100 ms is the full hide delay, as the end of this test shows, so the overlay is still up
        // because b is open and not because time is short.
        services.scheduler().advance(Millis(100));
        QVERIFY(p.isOverlayShown());
        p.hide(b);
        // 99 ms and then 1 ms pin the delay at exactly 100 ms after the last request was hidden.
        services.scheduler().advance(Millis(99));
        QVERIFY(p.isOverlayShown());  // the hide delay has not passed yet
        services.scheduler().advance(Millis(1));
        QVERIFY(!p.isOverlayShown());
        QCOMPARE(host.hidden, 1);
    }

    void progressBackAction() {
        TestServices services;
        ToolsProgressIndicator p(services.schedulerPtr());
        RecordingHost host;
        p.setHost(&host);
        int cancelled = 0;
        // The first argument says whether the request can be cancelled. The second request can be,
        // but the decision rests on the oldest one.
        p.show(false, [&] { ++cancelled; });
        p.show(true, [&] { ++cancelled; });
        QVERIFY(!p.onBackAction());  // oldest is not cancelable: nothing happens
        // Twice the hide delay, so a close that was merely postponed would show up in the checks
        // below.
        services.scheduler().advance(Millis(200));
        QCOMPARE(p.requests().size(), std::size_t(2));
        QCOMPARE(cancelled, 0);

        // A fresh indicator, since p still holds its two requests and its oldest would go on
        // blocking.
        ToolsProgressIndicator q(services.schedulerPtr());
        q.setHost(&host);
        int first = 0, second = 0;
        q.show(true, [&] { ++first; });
        q.show(true, [&] { ++second; });
        // False is returned here as well, although a cancel callback runs, so the result does not
        // tell whether anything was cancelled.
        QVERIFY(!q.onBackAction());
        // The callback has run before the clock moves; the request count is checked after the 100
        // ms delay.
        QCOMPARE(first, 1);
        services.scheduler().advance(Millis(100));
        QCOMPARE(q.requests().size(), std::size_t(1));  // only the oldest request closed
        QCOMPARE(second, 0);
        QVERIFY(q.isOverlayShown());
    }

    void configFileWithEnvironmentOverride() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gs.ini"));
        {
            // QSettings writes its file at the latest when destroyed, so the inner scope must end
            // before ConfigProduct reads the path.
            QSettings ini(path, QSettings::IniFormat);
            ini.setValue(QStringLiteral("backend/auth_base_url"),
                         QStringLiteral("http://127.0.0.1:1"));
            ini.setValue(QStringLiteral("backend/service_password"), QStringLiteral("from-file"));
        }
        qputenv("GS_BACKEND_SERVICE_PASSWORD", "from-env");
        const ConfigProduct config(path);
        // Unset before the first check, because a failing QCOMPARE returns at once and would leave
        // the variable set for later tests. It also means the override must have been read during
        // construction.
        qunsetenv("GS_BACKEND_SERVICE_PASSWORD");
        QCOMPARE(config.authBaseUrl(), QStringLiteral("http://127.0.0.1:1"));
        QCOMPARE(config.servicePassword(), QStringLiteral("from-env"));
        QCOMPARE(config.defaultSettingsPin(), QString());  // absent: empty, never a built-in value
        // The example file lists every key the program reads.
        QSettings example(qEnvironmentVariable("GS_SOURCE_DIR") +
                              QStringLiteral("/config/guest-screen.example.ini"),
                          QSettings::IniFormat);
        // GS_SOURCE_DIR has to name the source tree. If it is unset, the path starts at /config
        // and the lookup fails unless such a file happens to exist there.
        for (const auto& key : ConfigProduct::keys())
            QVERIFY2(example.contains(key), qPrintable(key));
    }

    void modelsCompareByJsonText() {
        struct Model : JsonSerializableModel {
            // ordered_json keeps insertion order, which is what lets the reordered model below
            // differ in its text.
            ordered_json body;
            explicit Model(ordered_json b) : body(std::move(b)) {}
            ordered_json toJson() const override { return body; }
            QString typeName() const override { return QStringLiteral("Model"); }
        };
        const Model a(ordered_json{{"a", 1}, {"b", "x"}});
        const Model same(ordered_json{{"a", 1}, {"b", "x"}});
        const Model reordered(ordered_json{{"b", "x"}, {"a", 1}});
        QVERIFY(a == same);
        QVERIFY(!(a == reordered));  // key order is part of the text
        QCOMPARE(a.toString(), QStringLiteral("Model: {\"a\":1,\"b\":\"x\"}"));
    }

    void builderExceptionText() {
        const AppBuilderException e(QStringLiteral("msg"), QStringLiteral("cause"));
        const QString bang = QString(62, u'!') + u'\n';
        QCOMPARE(e.toString(),
                 "[ORVANE SDK]\n" + bang + bang + "msg\nException:\ncause\n" + bang + bang);
        // Wrapping twice keeps the innermost cause.
        try {
            // The new message comes from this call, but the cause is taken from inside e: the
            // result holds "outer" and "cause", not the full bannered text of e.
            OrvaneTools::throwError(QStringLiteral("outer"), std::make_exception_ptr(e));
        } catch (const AppBuilderException& outer) {
            QCOMPARE(outer.message(), QStringLiteral("outer"));
            QCOMPARE(outer.exception, QStringLiteral("cause"));
        }
    }

    void loadAndSaveFile() {
        TestServices services;
        QHttpServer server;
        server.route(QStringLiteral("/short"), [] { return QStringLiteral("tiny"); });
        server.route(QStringLiteral("/long"), [] { return QString(150, u'z'); });
        server.route(QStringLiteral("/missing"), [] {
            return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
        });
        // With no port given the system picks a free one; listen returns 0 on failure, which the
        // next line catches.
        const quint16 port = server.listen(QHostAddress::LocalHost);
        QVERIFY(port);
        // The base ends in a slash because base and name are joined as they are, as the logged
        // address shows.
        const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
        QNetworkAccessManager nam;

        // Server and client share this thread, so awaitTask has to keep the event loop running or
        // the request would never be answered.
        QCOMPARE(awaitTask(OrvaneTools::loadFile(&nam, base, QStringLiteral("short"))),
                 QByteArray("tiny"));
        QVERIFY(services.logContains(QStringLiteral("loaded response[") + base +
                                     QStringLiteral("short] length 4")));
        awaitTask(OrvaneTools::loadFile(&nam, base, QStringLiteral("long")));
        // The body has 150 characters; the log line must show at least the first 100.
        QVERIFY(services.logContains(QStringLiteral("long]: ") + QString(100, u'z')));

        try {
            awaitTask(OrvaneTools::loadFile(&nam, base, QStringLiteral("missing")));
            QFAIL("a 404 must fail");
        } catch (const AppBuilderException& e) {
            QCOMPARE(e.message(),
                     "CAN NOT LOAD FILE WITH URL[" + base + "missing]. PLEASE CHECK URL GETTING");
            QVERIFY2(e.exception.startsWith(base + "missing - 404"), qPrintable(e.exception));
        }

        const QString path = services.dir() + QStringLiteral("/saved.bin");
        // Awaited before the file is reopened, so the bytes are complete when they are read back.
        awaitTask(OrvaneTools::saveFile(QByteArray("abc"), path));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("abc"));
        QVERIFY(services.logContains(QStringLiteral("saving file with path [") + path + u']'));
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSupportServices)
#include "test_support_services.moc"
