/*
 * Checks the path of a log line: from the calling function's label, through the masks for
 * credentials and guest data and the length cut, to the in-memory cache, the log file and any
 * extra outputs. Some tests feed a printer or an output directly with made records; others log
 * through TestServices and read back the cached lines. Qt's own messages enter through an
 * installed handler and are handed on to the handler that was there before. Logger registration,
 * hidden texts and the Qt handler are shared by the whole process, so tests that change them put
 * them back.
 */
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "support/libs/logger/logger.h"
#include "support/libs/rest/credential_mask.h"
#include "support/libs/rest/guest_data_mask.h"
#include "test_support.h"

namespace {
struct ServiceRabbit {
    static void onConnected() { logI(QStringLiteral("connected")); }
};

// Fills the formatted lines by hand, so an output under test gets exactly this text with no time
// or label, and byte counts can be worked out.
LogRecord record(const QString& line) {
    return LogRecord{LogLevel::info, line, std::nullopt, {line}};
}

// What Qt's own console handler is handed for a warning, with the routing installed in front
// of it (a stand-in for that handler, which must still see every message).
QStringList qtConsoleFor(const QString& message) {
    // Static because a lambda that captures cannot become a plain handler pointer; clearing it
    // keeps messages of an earlier row out.
    static QStringList console;
    console.clear();
    const QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { console << m; });
    // Must come after the collecting handler is installed: the routing passes messages on to the
    // handler it finds in place, and in the other order the collector would replace the routing.
    installQtMessageRouting();
    qWarning("%s", qPrintable(message));
    // Takes the routing out as well, since the handler restored is the one from before both
    // installs.
    qInstallMessageHandler(before);
    return console;
}

// Joins whole milliseconds and extra microseconds: a time ending in 089 ms with micro 42 prints as
// .089042.
std::chrono::system_clock::time_point at(qint64 msSinceEpoch, int micro) {
    return std::chrono::system_clock::time_point(
        std::chrono::microseconds(msSinceEpoch * 1000 + micro));
}
}  // namespace

class TestLogging : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void printerLine_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("micro");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("info plain") << int(LogLevel::info) << QString() << 0 << "[I] hello";
        QTest::newRow("error attached")
            << int(LogLevel::error) << "boom" << 0 << "[E] hello  ERROR: boom";
        QTest::newRow("fatal, micros")
            << int(LogLevel::fatal) << QString() << 42 << "[FATAL] hello";
        QTest::newRow("trace") << int(LogLevel::trace) << QString() << 0 << "[T] hello";
        QTest::newRow("warning") << int(LogLevel::warning) << QString() << 0 << "[W] hello";
        QTest::newRow("debug") << int(LogLevel::debug) << QString() << 0 << "[D] hello";
    }
    void printerLine() {
        QFETCH(int, level);
        QFETCH(QString, error);
        QFETCH(int, micro);
        QFETCH(QString, suffix);
        // Built in local time, as the printer writes it, so the expected text does not depend on
        // the machine's time zone.
        const qint64 ms = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)).toMSecsSinceEpoch();
        SupportPrinter printer([&] { return at(ms, micro); });
        LogRecord r{LogLevel(level),
                    QStringLiteral("hello"),
                    error.isEmpty() ? std::nullopt : std::optional<QString>(error),
                    {}};
        const QStringList lines = printer.log(r);
        QCOMPARE(lines.size(), 1);
        // Microseconds are printed only when they are not zero: three digits after the point, or
        // six.
        const QString time = micro ? QStringLiteral("2026-03-04 05:06:07.089042")
                                   : QStringLiteral("2026-03-04 05:06:07.089");
        QCOMPARE(lines.first(), time + u' ' + suffix);
    }

    void callerPrefix() {
        TestServices services;
        ServiceRabbit::onConnected();
        QVERIFY(services.logLines().last().endsWith(
            QStringLiteral("[I] [ServiceRabbit.onConnected] connected")));
        // The return type, even with nested templates, and the argument list must both go; only
        // the Class::method part is kept.
        QCOMPARE(
            callerFromSignature(
                "QCoro::Task<std::optional<int> > ServiceTerminals::sendSubscribe(const QString&)"),
            QStringLiteral("ServiceTerminals.sendSubscribe"));
        QCOMPARE(callerFromSignature("ServiceRabbit::startListen()::<lambda()>"),
                 QStringLiteral("ServiceRabbit.startListen"));
    }

    void hiddenTexts() {
        LoggerTools::hideLogsWithThisText() = {QStringLiteral("Secret")};
        // The match ignores case: SECRET is caught by Secret. The whole message is replaced, and
        // the key is shown as it was configured.
        QCOMPARE(LoggerTools::modifyLogMessage(QStringLiteral("a SECRET here")),
                 QStringLiteral("HIDED BY LoggerTools.collapseLogsWithThisText key[Secret]"));
        QCOMPARE(LoggerTools::modifyLogMessage(QStringLiteral("plain")), QStringLiteral("plain"));
        LoggerTools::hideLogsWithThisText().clear();
    }

    void cacheTrimsToNewest900() {
        LimitedConsoleOutput cache;
        for (int i = 1; i <= 1000; ++i) cache.output(record(QString::number(i)));
        // A thousand records still fit; trimming starts only with the next one and then goes down
        // to 900, so 1001 records leave 102 to 1001.
        QCOMPARE(cache.getCash().size(), std::size_t(1000));
        cache.output(record(QStringLiteral("1001")));
        const auto kept = cache.getCash();
        QCOMPARE(kept.size(), std::size_t(900));
        QCOMPARE(kept.front().message, QStringLiteral("102"));
        QCOMPARE(kept.back().message, QStringLiteral("1001"));
    }

    // The file is appended to and, once it would pass its size, moved aside whole; a long
    // line is cut. The owner alone may read it.
    void fileRotatesBySizeAndCutsLongLines() {
        QTemporaryDir dir;
        const QString current = dir.filePath(LimitedFileOutput::fileName);
        const QString previous = dir.filePath(LimitedFileOutput::previousFileName);
        {
            // Lines of 99 characters and a line feed: ten fill 1000 bytes exactly.
            LimitedFileOutput out(1000, 5000, dir.path());
            for (int i = 0; i < 10; ++i) out.output(record(QString::number(i).repeated(99)));
            out.flush();
            QCOMPARE(QFileInfo(current).size(), 1000);
            QVERIFY(!QFile::exists(previous));
            // Four characters and a line feed would make 1005 bytes, over the limit, so the full
            // file is moved aside before this line is written.
            out.output(record(QStringLiteral("next")));
            out.flush();
            QCOMPARE(FileSource(previous).readLines().size(), 10);
            QCOMPARE(FileSource(previous).readLines().first(), QString(99, u'0'));
            QCOMPARE(FileSource(current).readLines(), QStringList{QStringLiteral("next")});
            // A line longer than the file may be stands alone in a file, cut.
            out.output(record(QString(6000, u'x')));
            out.flush();
            // Only one previous file is kept: the ten lines moved aside earlier are replaced by
            // the file that held "next".
            QCOMPARE(FileSource(previous).readLines(), QStringList{QStringLiteral("next")});
            QCOMPARE(FileSource(current).readLines(), QStringList{QString(5000, u'x')});
        }
        // A new output appends to the file that is there.
        {
            // The block above has destroyed its output first. The default size is used because the
            // 5001 bytes already there exceed 1000 and would be moved aside.
            LimitedFileOutput again(LimitedFileOutput::defaultMaxBytes, 5000, dir.path());
            again.output(record(QStringLiteral("after a restart")));
            again.flush();
        }
        QCOMPARE(FileSource(current).readLines(),
                 (QStringList{QString(5000, u'x'), QStringLiteral("after a restart")}));
        constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                QFileDevice::ReadOther | QFileDevice::WriteOther;
        for (const QString& path : {current, previous}) {
            QVERIFY(QFile::permissions(path).testFlags(QFileDevice::ReadOwner |
                                                       QFileDevice::WriteOwner));
            QVERIFY(!(QFile::permissions(path) & others));
        }
    }

    // However fast lines come, the queue stays bounded: the rest is dropped and counted, and
    // the file says how many went.
    void fullQueueDropsAndCounts() {
        QTemporaryDir dir;
        // Only the current file is read below, so the limit is large: lines moved to the previous
        // file would be missing from the sum.
        LimitedFileOutput out(64 * 1024 * 1024, 5000, dir.path());
        const int lines = LimitedFileOutput::maxQueuedLines * 20;
        for (int i = 0; i < lines; ++i) out.output(record(QString(200, u'z')));
        out.flush();
        const qint64 dropped = out.droppedLines();
        const QStringList written =
            FileSource(dir.filePath(LimitedFileOutput::fileName)).readLines();
        const QStringList notes = written.filter(QStringLiteral("Пропущено строк лога"));
        // Notes about dropped lines are in the file too, so they are taken out before counting:
        // lines written plus lines dropped must give the lines sent.
        QCOMPARE(written.size() - notes.size() + dropped, qint64(lines));
        // How many lines are dropped depends on how fast the writer keeps up, so none at all is
        // also a valid outcome.
        if (dropped > 0) QVERIFY(!notes.isEmpty());
    }

    void readLinesSplitsAnyTerminator() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("app_logs.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Holds all three terminators; the final line feed adds no empty line. The bytes ff and fe
        // are not valid UTF-8, and the space after them ends the hex escape, which would otherwise
        // take in the d.
        f.write("a\r\nb\rc\n\xff\xfe d\n");
        f.close();
        const QStringList lines = FileSource(path).readLines();
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.mid(0, 3), (QStringList{"a", "b", "c"}));
        QVERIFY(lines[3].contains(QChar::ReplacementCharacter));
    }

    void cacheKeepsLongRecordWhole() {
        TestServices services;
        logI(QString(6000, u'y'));
        // The 5000-character cut belongs to the file output; the cache keeps the whole line, with
        // time and label on top of the 6000.
        QVERIFY(services.logLines().last().size() > 6000);
    }

    // A line may quote outside data of any size or depth: it is masked first (whatever the
    // depth, no stack is spent on it), then cut at 16 KB with a marker.
    void outsideDataIsMaskedThenCut_data() {
        QTest::addColumn<QString>("message");
        const QString filler(100000, u'y');
        QTest::newRow("long JSON") << QStringLiteral(R"(Received {"password":"hunter2","x":")") +
                                          filler + QStringLiteral(R"("})");
        QTest::newRow("100000 deep JSON") << QStringLiteral("Received ") + QString(100000, u'[') +
                                                 QStringLiteral(R"({"password":"hunter2"})") +
                                                 QString(100000, u']');
        QTest::newRow("secret past the cut")
            << QStringLiteral("Received ") + filler + QStringLiteral(R"( {"password":"hunter2"})");
    }
    void outsideDataIsMaskedThenCut() {
        QFETCH(QString, message);
        TestServices services;
        logI(message);
        const QString line = services.logLines().last();
        // 16 * 1024 is 16384; the extra 200 leave room for the marker that is added after the cut.
        QVERIFY2(line.size() <= 16 * 1024 + 200, qPrintable(QString::number(line.size())));
        QVERIFY(line.contains(QStringLiteral("… [обрезано, всего символов ")));
        QVERIFY(!line.contains(QStringLiteral("hunter2")));
        QVERIFY(line.contains(QStringLiteral("Received ")));
    }

    // Only the head of a long line is masked; what is kept must be exactly what masking the
    // whole line and cutting it keeps, whatever sits at the head's cut.
    void longLineKeepsWhatTheWholeLineMaskedKeeps_data() {
        QTest::addColumn<QString>("message");
        const auto filler = [](qsizetype n) { return QString(n, u'y'); };
        const QString pair = QStringLiteral(", \"phoneNumber\": \"+7 912 345-67-89\", ");
        // The opening text is 15 characters, so filler(at - 15) ends just before position at. For
        // 16364 the phone pair runs from 16365 to 16401, across 16384.
        for (const qsizetype at : {qsizetype(16 * 1024 - 20), qsizetype(18 * 1024 - 20)}) {
            QTest::addRow("guest phone across the cut at %lld", qlonglong(at))
                << QStringLiteral("Received {\"x\":\"") + filler(at - 15) + QStringLiteral("\"") +
                       pair + QStringLiteral("\"z\":\"") + filler(40000) + QStringLiteral("\"}");
        }
        // The password starts before the cut and ends 30000 characters later, so its closing quote
        // is not in the head and the mask must work without it.
        QTest::newRow("secret running past the head")
            << QStringLiteral("Received {\"x\":\"") + filler(15000) +
                   QStringLiteral("\",\"password\":\"") + QString(30000, u'p') +
                   QStringLiteral("\",\"phoneNumber\":\"+79123456789\"}");
        QString many = QStringLiteral("Received {");
        // Forty secrets of 900 characters make 36000; once masked they shrink, so a head of fixed
        // raw length may yield less than a line should keep.
        for (int i = 0; i < 40; ++i)
            many += QStringLiteral("\"password\":\"") + QString(900, u'p') + QStringLiteral("\",");
        QTest::newRow("masks shrinking the head")
            << many + QStringLiteral("\"phoneNumber\":\"+79123456789\",\"z\":\"") + filler(30000) +
                   QStringLiteral("\"}");
    }
    void longLineKeepsWhatTheWholeLineMaskedKeeps() {
        QFETCH(QString, message);
        TestServices services;
        logI(message);
        const QString line = services.logLines().last();
        const QString whole = GuestDataMask::maskText(CredentialMask::maskText(message));
        // The line starts with its time and caller, which the cut counts too.
        QVERIFY(line.contains(whole.left(16 * 1024 - 200)));
        // The marker depends on the masked length, not the raw one: a message of over 45000
        // characters that masks down to under 16384 must carry none.
        QCOMPARE(line.contains(QStringLiteral("… [обрезано, всего символов ")),
                 whole.size() > 16 * 1024);
        QVERIFY(!line.contains(QStringLiteral("345-67-89")));
        QVERIFY(!line.contains(QStringLiteral("ppppp")));
    }

    // A received body is logged from its masked tree, written only as far as a line keeps:
    // the same text as the whole masked tree, up to where it is cut.
    void maskedJsonTextIsTheMaskedTreeUpToItsLimit() {
        // Secrets appear under a nested key, inside a string that is itself JSON and, in the loop,
        // as plain numbers.
        ordered_json body = {{"method", "create_task"},
                             {"data",
                              {{"settings_pin", "4321"},
                               {"inner", "{\"password\":\"hunter2\",\"n\":\"Блюдо\"}"},
                               {"lines", ordered_json::array()}}}};
        for (int i = 0; i < 400; ++i)
            body["data"]["lines"].push_back({{"name", "Блюдо " + std::to_string(i)},
                                             {"access_token", i},
                                             {"price", 150.5},
                                             {"none", nullptr}});
        const QString whole = jsonText(CredentialMask::maskJson(body));
        QVERIFY(!whole.contains(QStringLiteral("hunter2")) && !whole.contains(u"4321"));
        QCOMPARE(CredentialMask::maskedJsonText(body, whole.size() + 1), whole);
        for (const qsizetype limit :
             {qsizetype(0), qsizetype(1), qsizetype(100), qsizetype(5000)}) {
            const QString cut = CredentialMask::maskedJsonText(body, limit);
            // The text may run past the limit, by less than 200, so only its first limit
            // characters are compared with the full one.
            QVERIFY2(cut.size() >= limit, qPrintable(QString::number(limit)));
            QVERIFY2(cut.size() < limit + 200, qPrintable(QString::number(cut.size())));
            QCOMPARE(cut.left(limit), whole.left(limit));
        }
    }

    void switchingFileOutputReplaysCache() {
        TestServices services;
        logI(QStringLiteral("first"));
        for (bool on : {true, false, true, false}) {
            auto t = updateLogger(on);
            // The switch waits on the scheduler's fake clock, so time has to be moved on before
            // the task can be ready.
            services.scheduler().advance(Millis(100000));
            QVERIFY(t.isReady());
            QCOMPARE(isFileLoggingRegistered(), on);
        }
        // Four switches: the original line now carries four more times and labels.
        const QStringList lines = services.logLines();
        QCOMPARE(lines.size(), 1);
        // One label from the first logging and one from each of four replays make 5; the line
        // count stays 1, as replays do not add copies.
        QCOMPARE(lines.first().count(QStringLiteral("[I]")), 5);
        QVERIFY(lines.first().endsWith(QStringLiteral("first")));

        auto noop = updateLogger(false);  // already off: nothing replayed
        QVERIFY(noop.isReady());
        QCOMPARE(services.logLines().size(), 1);
    }

    // The outputs added at start (console echo, log shipping) stay through every switch.
    void extraOutputsSurviveSwitches() {
        struct Collecting : LogOutput {
            QStringList messages;
            void output(const LogRecord& r) override { messages << r.message; }
        };
        TestServices services;
        auto extra = std::make_shared<Collecting>();
        registerLogger(false, {extra});
        for (bool on : {true, false, true}) {
            auto t = updateLogger(on);
            services.scheduler().advance(Millis(100000));
            QVERIFY(t.isReady());
            logI(QStringLiteral("file output %1").arg(on));
        }
        QVERIFY(extra->messages.last().endsWith(QStringLiteral("file output 1")));
        // Each message once as logged (replays start with their old time instead).
        QCOMPARE(extra->messages.filter(QRegularExpression(QStringLiteral("^\\[.*\\] file output")))
                     .size(),
                 3);
        // The file sits in the documents folder, where a technician looks for it.
        QCOMPARE(ServiceRegistry::instance().get<LimitedFileOutput>()->fileSource()->path(),
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                     QStringLiteral("/app_logs.txt"));
        // Registers again without the collector, so it gets nothing from later tests.
        registerLogger(false);
    }

    void qtMessagesReachThePipeline_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain warning")
            << QStringLiteral("something odd") << QStringLiteral("[W] [Qt] something odd");
        // Sent as a warning like the row above, yet logged as an error: a script location with an
        // error type in the text raises the level.
        QTest::newRow("qml error")
            << QStringLiteral(
                   "qrc:/qt/qml/GuestScreen/Main.qml:12:5: TypeError: Cannot read property 'x' of "
                   "null")
            << QStringLiteral("[E] [Qt] qrc:/qt/qml/GuestScreen/Main.qml:12:5");
        QTest::newRow("script error in a js file")
            << QStringLiteral("file:///opt/gs/rules.js:3: ReferenceError: y is not defined")
            << QStringLiteral("[E] [Qt] file:///opt/gs/rules.js:3");
    }

    void qtMessagesReachThePipeline() {
        QFETCH(QString, message);
        QFETCH(QString, logged);
        TestServices services;
        const QStringList console = qtConsoleFor(message);
        QVERIFY2(services.logContains(logged), qPrintable(services.logLines().join(u'\n')));
        // Qt's handler gets the message as it was, with no level or [Qt] label added.
        QCOMPARE(console, QStringList{message});
    }

    // Qt's own lines handed back to Qt pass the same mask as every logged line.
    void qtLinesHandedBackAreMasked() {
        TestServices services;
        const QStringList console = qtConsoleFor(
            QStringLiteral(R"(reply {"phoneNumber":"+79123456789","password":"hunter2-secret"})"));
        QCOMPARE(console.size(), 1);
        QVERIFY2(!console.first().contains(QStringLiteral("3456789")), qPrintable(console.first()));
        QVERIFY(!console.first().contains(QStringLiteral("hunter2-secret")));
        QVERIFY(console.first().contains(QStringLiteral("***6789")));
        const QString logged = services.logLines().join(u'\n');
        // The logged line is checked apart from the console, because the two are separate outputs
        // of one message.
        QVERIFY(!logged.contains(QStringLiteral("3456789")));
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "test_logging.moc"
