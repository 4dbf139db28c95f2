// The log viewer's rules without drawing: reading lines into entries, request lines, the
// chips and the search, the order of the list and reading the log file back.
#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "test_support.h"
#include "views/debug/log_view_item.h"
#include "views/debug/screen_logs_model.h"

namespace {
// Takes the positions the filter returned and keeps their order, so a comparison checks sequence
// as well as content.
QStringList displayTexts(const std::vector<LogViewItem>& items, const std::vector<int>& shown) {
    QStringList out;
    for (int i : shown) out << items[size_t(i)].displayText;
    return out;
}

// Uses the raw text, which still starts with the time stamp; that is why callers compare with
// contains or endsWith and not for equality.
QStringList shownTexts(const ScreenLogsModel& model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row), ScreenLogsModel::RawTextRole).toString();
    return out;
}

// The file is closed when f goes out of scope, so the bytes are on disk before a test reads them.
// A failed open is recorded as a failure but returns from this helper only.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The stamp, the level and their spaces take 28 characters, so mid(28) in the tests gives the text
// from "Request" on. Changing this prefix means changing that number too.
const QString kRequest = QStringLiteral(
    "2026-12-16 10:46:13.123 [I] Request => [GET http://127.0.0.1:8080/api/v1/payload/77] "
    "headers[{Accept: application/json, Authorization: ***}] data[null]");
}  // namespace

// Goes from the parts to the whole: single lines, then the filter, the list order and the file
// reader, each called directly. The last three tests run the model, which combines them and
// finishes its work later, so they wait for busy to clear.
class TestLogView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Lines with a stamp take their level from the label. Lines without one have no date and fall
    // back on length and on the character at position 28, where the message of a normal line would
    // begin.
    void lineBecomesEntry_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QColor>("color");
        const QColor red(0xF4, 0x43, 0x36), yellow(0xFF, 0xEB, 0x3B), white(Qt::white);
        // Six decimals make the prefix 31 characters long, not 28, yet the message must still
        // start at "boom". The date column keeps hours, minutes and seconds only.
        QTest::newRow("error, six decimals")
            << "2026-12-16 10:46:13.123456 [E] boom  ERROR: cause"
            << "text" << "10:46:13" << "boom  ERROR: cause" << "E" << red;
        QTest::newRow("warning, three decimals")
            << "2026-12-16 08:01:02.500 [W] careful" << "text" << "08:01:02" << "careful" << "W"
            << yellow;
        QTest::newRow("info") << "2026-12-16 23:59:59.001 [I] fine"
                              << "text" << "23:59:59" << "fine" << "I" << white;
        // A one-letter label is removed from the shown text, but this longer one stays in it. The
        // level is its first letter, F, with the same red as E.
        QTest::newRow("fatal label") << "2026-12-16 23:59:59.001 [FATAL] down"
                                     << "text" << "23:59:59" << "[FATAL] down" << "F" << red;
        QTest::newRow("short line without date: red")
            << "continued here" << "text" << "" << "continued here" << "E" << red;
        // Counting from 0, the colon is at 27 and W at 28, so an ordinary letter in the text
        // decides level and colour.
        QTest::newRow("long line without date: letter at 28")
            << "continuation of a long line:W here" << "text" << ""
            << "continuation of a long line:W here" << "W" << yellow;
        // The comma is at 27 and a space at 28. The space becomes the level as it stands, and a
        // level that is neither an error nor a warning is white.
        QTest::newRow("long line without date: blank at 28")
            << "no date on this line at all, well then" << "text" << ""
            << "no date on this line at all, well then" << " " << white;
        // With 28 characters the last position is 27, so there is nothing to read at 28 and the
        // line falls under the short-line rule. One character more would change the outcome.
        QTest::newRow("exactly 28 characters: red")
            << "abcdefghijklmnopqrstuvwxyz01" << "text" << "" << "abcdefghijklmnopqrstuvwxyz01"
            << "E" << red;
        QTest::newRow("request line") << kRequest << "request" << "10:46:13"
                                      << kRequest.mid(28) << "I" << white;
        // The address and headers alone do not make a request: the word data is absent here, while
        // each line these tests accept as a request holds it.
        QTest::newRow("request without data is text")
            << "2026-12-16 10:46:13.123 [I] Request => [GET http://h/x] headers[{}]"
            << "text" << "10:46:13" << "Request => [GET http://h/x] headers[{}]" << "I" << white;
    }
    // The raw line must come through unchanged whatever was cut for display.
    void lineBecomesEntry() {
        QFETCH(QString, line);
        const LogViewItem item = LogViewItem::fromLine(line, false);
        QFETCH(QString, kind);
        QCOMPARE(item.isRequest() ? QStringLiteral("request") : QStringLiteral("text"), kind);
        QTEST(item.dateText, "date");
        QTEST(item.displayText, "display");
        QTEST(QString(item.logLevel), "level");
        QTEST(item.color, "color");
        QCOMPARE(item.rawText, line);
    }

    // The columns hold what is read from between the brackets. A dash in code stands for no code
    // at all, as opposed to one that is present but empty.
    void requestLineReads_data() {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("code");  // "-" for none
        QTest::addColumn<QString>("headers");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("hasError");
        QTest::addColumn<bool>("parseError");
        QTest::newRow("outgoing") << kRequest.mid(28) << "=> GET http://127.0.0.1:8080/api/v1/payload/77"
                                  << "-" << "{Accept: application/json, Authorization: ***}"
                                  << "null" << false << false;
        // Stopping at the first closing bracket would cut the body to {"l": [1, [2 and make it
        // unreadable as JSON.
        QTest::newRow("answer, nested brackets kept to the last one")
            << "Request <= [GET http://h/x] code[200] headers[{a: b}] data[{\"l\": [1, [2]]}]"
            << "<= GET http://h/x" << "200" << "{a: b}" << "{\"l\": [1, [2]]}" << false << false;
        // This form names the address twice and puts the headers before the code. The result has
        // the address once, with its arrow, and takes the code from the code brackets.
        QTest::newRow("failure line rebuilt")
            << "Request <= [POST http://h/y] ERROR 503 headers[{c: d}] [POST http://h/y] "
               "code[503] data[{\"error\": \"busy\"}]"
            << "<= POST http://h/y" << "503" << "{c: d}" << "{\"error\": \"busy\"}" << true << false;
        // A 404 counts as an error without the word ERROR in the line, so the number alone is
        // enough.
        QTest::newRow("client error code") << "Request <= [GET http://h/z] code[404] data[]"
                                           << "<= GET http://h/z" << "404" << "" << "" << true
                                           << false;
        // The code is kept as text, so abc is still shown. It cannot be judged as a number and
        // therefore does not count as an error.
        QTest::newRow("code that is not a number")
            << "Request <= [GET http://h/z] code[abc] data[x]"
            << "<= GET http://h/z" << "abc" << "" << "x" << false << false;
        // The line still counts as a request even though nothing in it can be read. The failure is
        // reported through parseError, and url, data and code stay at their empty defaults.
        QTest::newRow("no brackets at all: logged, defaults kept")
            << "Request => no address, data" << "" << "-" << "" << "" << false << true;
    }
    // The stamp is added here so that the rows hold only the message part and still pass through
    // the same reader as a full line.
    void requestLineReads() {
        QFETCH(QString, display);
        const LogViewItem item =
            LogViewItem::fromLine(QStringLiteral("2026-12-16 10:46:13.123 [I] ") + display, false);
        QVERIFY(item.isRequest());
        QTEST(item.url, "url");
        QFETCH(QString, code);
        QCOMPARE(item.code.value_or(QStringLiteral("-")), code);
        // Headers that are absent and headers that are empty compare equal here, unlike the code
        // above.
        QTEST(item.headers.value_or(QString()), "headers");
        QTEST(item.data, "data");
        QTEST(item.hasError(), "hasError");
        QTEST(!item.parseError.isEmpty(), "parseError");
    }

    // Headers are logged as a map with bare keys and values, which is not JSON, yet they must open
    // as an object in the data view. The payload has two items, Headers before Body.
    void mapHeadersOpenAsObject() {
        const LogViewItem item = LogViewItem::fromLine(kRequest, false);
        const DebugPayload p = item.requestPayload();
        QCOMPARE(p.getItems().size(), size_t(2));
        QCOMPARE(p.getItems()[0].name, QStringLiteral("Headers"));
        // Two keys: an object of two values, the secret one masked.
        QCOMPARE(p.getItems()[0].values.size(), size_t(2));
        QCOMPARE(p.getItems()[0].values[0]->name, QStringLiteral("Accept"));
        QCOMPARE(p.getItems()[0].values[1]->value, QStringLiteral("***"));
        QCOMPARE(p.getItems()[1].name, QStringLiteral("Body"));
        QCOMPARE(p.getItems()[1].values[0]->value, QStringLiteral("null"));
        // In the map form every entry needs a key and a value. The lone c makes the reader refuse
        // the whole text, not just that entry, and empty text is refused as well.
        QVERIFY(!LogViewItem::readJson(QStringLiteral("{a: b, c}")));
        QVERIFY(!LogViewItem::readJson(QString()));
    }

    // A chip matches when its name occurs anywhere in the line, in any letter case: "request"
    // finds both the logged request and the line typed by hand. The expected lists keep the input
    // order.
    void chipsAndSearchChooseEntries_data() {
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("disabled");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{"Request => [GET http://h/a] data[]", "ToolsStorage set key[a]",
                              "Rabbit connected", "request by hand"};
        QTest::newRow("nothing chosen: all") << QStringList() << QStringList() << "" << all;
        QTest::newRow("request enabled")
            << QStringList{"request"} << QStringList() << ""
            << QStringList{all[0], all[3]};
        QTest::newRow("two enabled: either")
            << QStringList{"request", "toolsstorage"} << QStringList() << ""
            << QStringList{all[0], all[1], all[3]};
        // Every text contains the empty string, so an empty name matches each line: enabled it
        // keeps all of them, disabled it removes all of them.
        QTest::newRow("empty name enabled keeps everything")
            << QStringList{""} << QStringList() << "" << all;
        QTest::newRow("empty name disabled hides everything")
            << QStringList() << QStringList{""} << "" << QStringList();
        QTest::newRow("disabled hides its lines")
            << QStringList() << QStringList{"toolsstorage"} << ""
            << QStringList{all[0], all[2], all[3]};
        QTest::newRow("search narrows, any case") << QStringList() << QStringList() << "get"
                                                  << QStringList{all[0]};
        // Enabled chips are alternatives to one another, but the search is an extra condition. The
        // chip leaves the first and last lines, and "hand" leaves just the last.
        QTest::newRow("enabled and search")
            << QStringList{"request"} << QStringList() << "hand" << QStringList{all[3]};
    }
    // The filter returns positions into items, not copies, so items must stay unchanged until
    // those positions have been used.
    void chipsAndSearchChooseEntries() {
        std::vector<LogViewItem> items;
        for (const char* text : {"Request => [GET http://h/a] data[]", "ToolsStorage set key[a]",
                                    "Rabbit connected", "request by hand"})
            items.push_back(LogViewItem::fromLine(
                QStringLiteral("2026-12-16 10:00:00.000 [I] ") + text, false));
        LogViewFilter filter;
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, disabled);
        filter.enabled = enabled;
        filter.disabled = disabled;
        QFETCH(QString, search);
        filter.search = search;
        QTEST(displayTexts(items, filter.apply(items)), "shown");
    }

    // Both inputs arrive oldest first and are reversed separately, with the current session ahead
    // of the file's lines. The closing count of 5 includes the old-session title: 2 new, 1 title,
    // 2 old. Neither title is flagged as old.
    void listIsNewestFirstWithTitles() {
        LogFileTail file;
        file.lines = QStringList{"2026-12-15 09:00:00.000 [I] old one",
                                 "2026-12-15 09:00:01.000 [E] old two"};
        const auto items = ScreenLogsModel::buildItems(
            {"2026-12-16 10:00:00.000 [I] new one", "2026-12-16 10:00:01.000 [W] new two"}, file,
            1000);
        QStringList texts;
        QList<bool> old;
        for (const auto& i : items) {
            texts << i.displayText;
            old << i.isOldSession;
        }
        QCOMPARE(texts, (QStringList{"new two", "new one",
                                     "Old session logs\nLines count[2]\nMax Cash Size[500]",
                                     "old two", "old one",
                                     "Logs End\nLines count[5]\nMax Cash Size[1000]"}));
        QCOMPARE(old, (QList<bool>{false, false, false, true, true, false}));
        QCOMPARE(items[2].kind, LogViewItem::Kind::title);
        QCOMPARE(items[2].color, QColor(0xF4, 0x43, 0x36));
        // No file lines: no old-session title.
        const auto only = ScreenLogsModel::buildItems({"x"}, LogFileTail{}, 1000);
        QCOMPARE(only.size(), size_t(2));
        QCOMPARE(only[1].displayText, QStringLiteral("Logs End\nLines count[1]\nMax Cash Size[1000]"));
    }

    // Each row pairs a byte limit with a line limit. Either one can shorten the result, and
    // truncated must report it in both cases.
    void fileReadsWithBounds_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("truncated");
        // Windows, old Mac and Unix line ends each close one line. The final break adds no empty
        // line after d.
        QTest::newRow("mixed line ends") << QByteArray("a\r\nb\rc\nd\n") << qint64(1000) << 100
                                         << QStringList{"a", "b", "c", "d"} << false;
        // Each bad byte becomes one replacement character. The lone D0 starts a two-byte letter
        // that never comes, and it must not swallow the line break after it. The valid Cyrillic
        // line is untouched.
        QTest::newRow("malformed UTF-8 replaced")
            << QByteArray("ok\n\xFF\xFE broken \xD0\n\xD0\x9F\xD1\x80\xD0\xB8\n") << qint64(1000)
            << 100 << QStringList{"ok", QStringLiteral("\uFFFD\uFFFD broken \uFFFD"), "При"}
            << false;
        // The last 13 bytes are exactly "second" and "third" with their breaks. The first line of
        // a shortened window is still dropped, even though it happens to be complete here, which
        // leaves "third".
        QTest::newRow("bytes cut: the partial first line is dropped")
            << QByteArray("first line here\nsecond\nthird\n") << qint64(13) << 100
            << QStringList{"third"} << true;
        // The file fits the byte limit, so it is the line limit alone that sets truncated. The
        // last line counts although no break follows it.
        QTest::newRow("lines cut: newest kept") << QByteArray("1\n2\n3\n4\n5") << qint64(1000) << 2
                                                << QStringList{"4", "5"} << true;
        QTest::newRow("empty file") << QByteArray() << qint64(1000) << 100 << QStringList() << false;
        // The final 1024 bytes contain no line break, so all of them belong to one partial line
        // and are dropped. Truncated is then the only sign that the file was not empty.
        QTest::newRow("one huge line beyond the byte cap")
            << QByteArray(64 * 1024, 'x') << qint64(1024) << 100 << QStringList() << true;
    }
    // Cut or malformed content is not an error: error must be empty for every row.
    void fileReadsWithBounds() {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/app_logs.txt");
        QFETCH(QByteArray, bytes);
        writeBytes(path, bytes);
        QFETCH(qint64, maxBytes);
        QFETCH(int, maxLines);
        const LogFileTail tail = readLogFileTail(path, maxBytes, maxLines);
        QTEST(tail.lines, "lines");
        QTEST(tail.truncated, "truncated");
        QVERIFY(tail.error.isEmpty());
    }

    // A file that does not exist yet gives an empty result without an error, so a first start
    // shows no warning.
    void unreadableFileSaysWhy() {
        QTemporaryDir dir;
        QVERIFY(readLogFileTail(dir.path() + QStringLiteral("/missing.txt"), 100, 10).error.isEmpty());
        // A folder where the file should be cannot be read as one.
        const LogFileTail tail = readLogFileTail(dir.path(), 100, 10);
        QVERIFY(tail.lines.isEmpty());
        QVERIFY(!tail.error.isEmpty());
    }

    // Follows one log through the model: old lines from the file, new lines from the cache, then
    // chips, search and opening an entry. Each step builds on the state the previous one left.
    void modelLoadsCacheAndFileThenFilters() {
        TestServices services;
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/app_logs.txt");
        // Written before the file output is created on this folder, so these lines play the part
        // of an earlier session. The line of two bad bytes must still count as an entry.
        writeBytes(path, QByteArray("2026-12-15 09:00:00.000 [I] Request <= [GET http://h/o] "
                                    "code[500] data[x]\n\xFF\xFF\n"));
        // The order matters: first the output for this folder, then the logger again, then the log
        // calls. The counts below expect both new lines in this file as well as in the cache.
        ServiceRegistry::instance().registerSingleton<LimitedFileOutput>(
            std::make_shared<LimitedFileOutput>(LimitedFileOutput::defaultMaxBytes, 5000,
                                                dir.path()));
        reregisterLogger(true);
        logI(QStringLiteral("ToolsStorage set key[a]"));
        // As the compact log interceptor writes it: tagged, without the caller.
        sl<Logger>()->info(QStringLiteral("Request"),
                           QStringLiteral("=> [GET http://h/n] headers[{}] data[null]"));

        ScreenLogsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.load();
        // Waiting for loaded alone is not enough, since the model may still be filtering; the
        // counts are stable once busy is false too.
        QTRY_VERIFY(model.loaded() && !model.busy());
        // Cache: two lines; file: the two old lines and the two just written; two titles.
        QCOMPARE(model.totalCount(), 2 + 1 + 4 + 1);
        // "Request" is on at start: only lines that hold it.
        QCOMPARE(model.rowCount(), 3);
        // The three rows are the new request from the cache, its copy from the file and the old
        // answer, newest first. That is why row 0 is the request and row 2 the answer.
        QVERIFY(shownTexts(model).at(0).contains(QStringLiteral("GET http://h/n")));
        QCOMPARE(model.data(model.index(2), ScreenLogsModel::BodyColorRole).value<QColor>(),
                 QColor(0xF4, 0x43, 0x36));  // a 500 answer
        // A request that has no answer code yet is blue.
        QCOMPARE(model.data(model.index(0), ScreenLogsModel::BodyColorRole).value<QColor>(),
                 QColor(0x21, 0x96, 0xF3));
        QCOMPARE(model.chips().at(0).toMap().value("state").toString(), QStringLiteral("enabled"));

        // Tapping a chip that is on switches it off. With no condition left every entry shows,
        // both titles included.
        model.tapFilter(QStringLiteral("Request"));
        QTRY_VERIFY(!model.busy());
        QCOMPARE(model.rowCount(), model.totalCount());

        // The long press must not switch the chip on: only ToolsStorage lines would then pass,
        // none of them holds GET, and the count would be 0. Both changes are made back to back,
        // and one wait covers them.
        model.longPressFilter(QStringLiteral("ToolsStorage"));
        model.setSearchText(QStringLiteral("GET"));
        QTRY_VERIFY(!model.busy());
        QCOMPARE(model.rowCount(), 3);  // the two requests and the file's copy of the new one
        const QString html = model.data(model.index(0), ScreenLogsModel::BodyHtmlRole).toString();
        QVERIFY2(html.contains(QStringLiteral("background-color:#f44336;font-weight:bold\">GET<")),
                 qPrintable(html));
        // Opened: the data view's payload is there, closed it is not built.
        QVERIFY(!model.data(model.index(0), ScreenLogsModel::RequestPayloadRole).isValid());
        // Opening changes neither the filter nor the order, so the same index still points at the
        // request.
        model.toggleExpanded(0);
        const auto ref =
            model.data(model.index(0), ScreenLogsModel::RequestPayloadRole).value<DebugPayloadRef>();
        QVERIFY(ref.payload);
        QCOMPARE(ref.payload->getItems().size(), size_t(2));  // Headers, Body
    }

    void thousandCachedLinesStayOrdered() {
        TestServices services;
        for (int i = 0; i < 1000; ++i) logI(QStringLiteral("line %1").arg(i));
        ScreenLogsModel model;
        model.load();
        QTRY_VERIFY(model.loaded() && !model.busy());
        // The Request chip is on from the start and none of these lines holds that word, so
        // without this tap the list would be empty.
        model.tapFilter(QStringLiteral("Request"));
        model.setSearchText(QStringLiteral("line 99"));
        QTRY_VERIFY(!model.busy());
        QStringList shown = shownTexts(model);
        QCOMPARE(shown.size(), 11);  // 999, 990..998, 99: newest first
        QVERIFY(shown.first().endsWith(QStringLiteral("line 999")));
        QVERIFY(shown.last().endsWith(QStringLiteral("line 99")));
    }

    // Saving covers all entries, whatever the chips hide: the Request chip is still on, and the
    // only logged line does not match it.
    void saveWritesEveryLine() {
        TestServices services;
        logI(QStringLiteral("to be saved"));
        ScreenLogsModel model;
        model.load();
        QTRY_VERIFY(model.loaded() && !model.busy());
        // The spy exists before save is called, so the signal is caught however soon it comes.
        QSignalSpy saved(&model, &ScreenLogsModel::savedPathChanged);
        model.save();
        QTRY_COMPARE(saved.count(), 1);
        QFile f(model.savedPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        QVERIFY(QFileInfo(model.savedPath()).fileName().startsWith(QStringLiteral("logs-")));
        QVERIFY(lines.at(0).endsWith(QStringLiteral("to be saved")));
        // Splitting text that ends in a break yields one empty piece at the end, which is the
        // extra 1.
        QCOMPARE(lines.size(), model.totalCount() + 1);  // every entry, each with its break
        // The model chose the path, not a temporary folder of this test, so the file has to be
        // deleted by hand.
        f.remove();
    }
};

// Provides main and the event loop that the waiting checks above need for the model's delayed
// results.
QTEST_MAIN(TestLogView)
#include "test_log_view.moc"
