// The branding tools' file helpers: a full disk is a failure, and the download log counts
// characters, not bytes.
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QNetworkAccessManager>
#include <QtTest>

#include "app/libs/orvane_core/tools/tools.h"
#include "test_support.h"

// Both tests run the real helpers, one against the file system and one against a local HTTP
// server. Each uses a data table whose rows sit on either side of a limit.
class TestOrvaneTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty path stands for a file in the test's own temporary folder, which does not exist yet
    // when the rows are built.
    void saveFileReportsWhatWasWritten_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain file") << QString() << 70000 << true;
        // /dev/full accepts the open and fails every write with "No space left on device".
        QTest::newRow("disk full, small") << QStringLiteral("/dev/full") << 10 << false;
        // With buffered writing, ten bytes may fail only when the buffer is flushed, while 70000
        // overflow it and fail during the write. Both have to be reported.
        QTest::newRow("disk full, large") << QStringLiteral("/dev/full") << 70000 << false;
    }
    void saveFileReportsWhatWasWritten() {
        QFETCH(QString, path);
        QFETCH(int, size);
        QFETCH(bool, ok);
        // Where the device is missing, just the failing rows are skipped and the plain file is
        // still tested.
        if (!QFile::exists(QStringLiteral("/dev/full")) && !ok) QSKIP("no /dev/full here");
        TestServices services;
        QTemporaryDir dir;
        if (path.isEmpty()) path = dir.filePath(QStringLiteral("font.ttf"));
        const QByteArray bytes(size, 'f');
        // Records whether the error was thrown, so a save that wrongly succeeds on the full device
        // fails the comparison after the catch.
        bool failed = false;
        try {
            QCOMPARE(awaitTask(OrvaneTools::saveFile(bytes, path)), path);
        } catch (const AppError& e) {
            failed = true;
            // The error text has to name the file, or the log would not tell which save failed.
            QVERIFY2(e.toString().contains(path), qPrintable(e.toString()));
        }
        QCOMPARE(failed, !ok);
        if (ok) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), bytes);
        }
    }

    // The limit of 100 counts characters, while the logged length counts bytes: 60 Cyrillic
    // letters stay under it and are logged as length 120. The 150 letters exceed it and are cut to
    // 100.
    void loadFileLogsFirstHundredCharacters_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("logged");
        const QString sixty(60, QChar(0x0416));  // 60 letters, 120 bytes: a short text
        const QString hundredFifty(150, QChar(0x0416));
        QTest::newRow("short Cyrillic text") << sixty << QStringLiteral("] length 120");
        QTest::newRow("long Cyrillic text")
            << hundredFifty << QStringLiteral("]: ") + QString(100, QChar(0x0416));
        QTest::newRow("short Latin text") << QStringLiteral("abc") << QStringLiteral("] length 3");
    }
    void loadFileLogsFirstHundredCharacters() {
        QFETCH(QString, body);
        QFETCH(QString, logged);
        TestServices services;
        QHttpServer server;
        server.route("/file.txt", [body] {
            return QHttpServerResponse("text/plain; charset=utf-8", body.toUtf8());
        });
        // With no port given the system picks a free one, so parallel runs do not collide. Zero
        // means that listening failed.
        const quint16 port = server.listen(QHostAddress::LocalHost);
        QVERIFY(port != 0);
        QNetworkAccessManager nam;
        const QByteArray got = awaitTask(OrvaneTools::loadFile(
            &nam, QStringLiteral("http://127.0.0.1:%1/").arg(port), QStringLiteral("file.txt")));
        QCOMPARE(got, body.toUtf8());
        const QStringList lines = services.logLines().filter(QStringLiteral("loaded response["));
        QCOMPARE(lines.size(), 1);
        // The expected ending starts with the closing bracket, so a text cut at 99 or 101
        // characters would not match.
        QVERIFY2(lines.first().endsWith(logged), qPrintable(lines.first()));
    }
};

QTEST_GUILESS_MAIN(TestOrvaneTools)
#include "test_orvane_tools.moc"
