// The technician's switches and the layout overlay's link rules, without a screen.
#include <QtTest>

#include "app/libs/orvane_core/services/service_orvane_debug.h"
#include "support/libs/figma/tools_figma.h"
#include "support/libs/rest/compact_log_interceptor.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"

namespace {
// Drives the debug service and checks what it leaves in storage, in the log interceptor's static
// fields and in the logger, then checks the figma link parser by itself. Each test of the service
// builds its own Services, which waits for storage to initialise before it registers the service
// that tests fetch through sl. The interceptor's fields are static and outlive a fixture, so the
// destructor resets them; otherwise one table row's delay would still be set when the next row
// starts. The link tests need no fixture.
struct Services : TestServices {
    Services() {
        awaitTask(sl<ToolsStorage>()->init());
        ServiceRegistry::instance().registerLazySingleton<ServiceOrvaneDebug>(
            [] { return std::make_shared<ServiceOrvaneDebug>(); });
    }
    ~Services() {
        CompactLogInterceptor::slowRequestsUrl.clear();
        CompactLogInterceptor::slowRequestsMs = 0;
    }
};
}  // namespace

class TestServiceOrvaneDebug : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void debugIsOffUntilStartUpClearsTheFlag() {
        Services s;
        auto debug = sl<ServiceOrvaneDebug>();
        debug->setDebugEnabled(true);
        // The setter has stored true, yet the getter still answers false: the forced-off state
        // outranks the stored flag until it is cleared.
        QVERIFY(sl<ToolsStorage>()->getBool(ServiceOrvaneDebug::keyDebugEnabled));
        QVERIFY(!debug->isDebugEnabled());
        debug->clearDebugForcedOff();
        QVERIFY(debug->isDebugEnabled());
        debug->setDebugEnabled(false);
        QVERIFY(!debug->isDebugEnabled());
    }

    void slowRequestSetting_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("ms");
        QTest::addColumn<QString>("expectedUrl");
        QTest::addColumn<int>("expectedMs");
        QTest::newRow("on") << true << "terminals" << "3000" << "terminals" << 3000;
        QTest::newRow("switch off") << false << "terminals" << "3000" << "" << 0;
        // Address and delay take effect only as a pair: with no fragment, even the valid 3000 ends
        // as 0.
        QTest::newRow("no fragment") << true << "" << "3000" << "" << 0;
        QTest::newRow("zero") << true << "terminals" << "0" << "" << 0;
        QTest::newRow("negative") << true << "terminals" << "-5" << "" << 0;
        // A fraction is refused outright, not cut down to 1.
        QTest::newRow("fraction") << true << "terminals" << "1.5" << "" << 0;
        QTest::newRow("text") << true << "terminals" << "fast" << "" << 0;
        QTest::newRow("empty") << true << "terminals" << "" << "" << 0;
    }
    void slowRequestSetting() {
        QFETCH(bool, on);
        QFETCH(QString, url);
        QFETCH(QString, ms);
        QFETCH(QString, expectedUrl);
        QFETCH(int, expectedMs);
        Services s;
        auto debug = sl<ServiceOrvaneDebug>();
        debug->setSlowRequestsUrl(url);
        debug->setSlowRequestsMs(ms);
        // The switch comes last, so the values compared below are the outcome of all three
        // settings together.
        debug->setSlowRequests(on);
        QCOMPARE(CompactLogInterceptor::slowRequestsUrl, expectedUrl);
        QCOMPARE(CompactLogInterceptor::slowRequestsMs, expectedMs);
        // Storage keeps the text as typed even when it is unusable: in the "text" row it still
        // holds "fast" while the interceptor's delay is 0.
        QCOMPARE(sl<ToolsStorage>()->getString(ServiceOrvaneDebug::keySlowRequestsMs), ms);
        QCOMPARE(debug->getSlowRequestsUrl(), url);
        QCOMPARE(debug->isSlowRequests(), on);
    }

    // After a restart the stored switch alone slows nothing until a value is set again.
    void storedValuesDoNotSlowAfterARestart() {
        Services s;
        auto storage = sl<ToolsStorage>();
        // Writing straight to storage before the service is first fetched bypasses its setters,
        // which is the state a restart leaves behind.
        storage->putBool(ServiceOrvaneDebug::keySlowRequests, true);
        storage->putString(ServiceOrvaneDebug::keySlowRequestsUrl, QStringLiteral("payload"));
        storage->putString(ServiceOrvaneDebug::keySlowRequestsMs, QStringLiteral("100"));
        auto debug = sl<ServiceOrvaneDebug>();
        QVERIFY(debug->isSlowRequests());
        QCOMPARE(CompactLogInterceptor::slowRequestsMs, 0);
        // Setting the delay alone also brings in the stored address: "payload" reaches the
        // interceptor together with 200, which replaces the stored 100.
        debug->setSlowRequestsMs(QStringLiteral("200"));
        QCOMPARE(CompactLogInterceptor::slowRequestsUrl, QStringLiteral("payload"));
        QCOMPARE(CompactLogInterceptor::slowRequestsMs, 200);
    }

    // Switching twice replays the cache twice: the file logger comes and goes with the switch.
    void logFileSwitchRebuildsTheLogger() {
        Services s;
        auto debug = sl<ServiceOrvaneDebug>();
        QVERIFY(!debug->isSavedLogsInFile());
        // Logged ahead of the switch, so the rebuilt logger can show this line only by replaying
        // it.
        logI(QStringLiteral("before the switch"));
        debug->switchSavedLogsInFile();
        // Fake time moves on ten seconds, so work the switch has scheduled can run without a real
        // wait.
        s.scheduler().advance(Millis(10000));
        QVERIFY(debug->isSavedLogsInFile());
        QVERIFY(isFileLoggingRegistered());
        // Exactly one copy is expected: 0 would mean the replay was lost, 2 that it was added to
        // the earlier output.
        QCOMPARE(s.logLines().filter(QStringLiteral("before the switch")).size(), 1);
        debug->switchSavedLogsInFile();
        s.scheduler().advance(Millis(10000));
        QVERIFY(!debug->isSavedLogsInFile());
        QVERIFY(!isFileLoggingRegistered());
        QCOMPARE(s.logLines().filter(QStringLiteral("before the switch")).size(), 1);
        // The log file would outlive the fixture, so it is deleted once file logging is off again.
        QFile::remove(LimitedFileOutput::defaultDirectory() + QStringLiteral("/app_logs.txt"));
    }

    void figmaLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("fileKey");  // empty: not extracted
        QTest::addColumn<QString>("nodeId");
        // The key is the path segment after "file", and the dash in the node id stays as it is.
        QTest::newRow("file link") << "https://www.figma.com/file/AbC123/Guest?node-id=1-2"
                                   << "AbC123"
                                   << "1-2";
        // "design" works like "file"; %3A is decoded, giving 10:20, and the parameter after & is
        // left out.
        QTest::newRow("design link, encoded colon")
            << "https://www.figma.com/design/Key9/Name?node-id=10%3A20&t=x"
            << "Key9"
            << "10:20";
        // A key without a node id gives no result at all, not half a pair.
        QTest::newRow("no node id") << "https://www.figma.com/file/AbC123/Guest"
                                    << ""
                                    << "";
        QTest::newRow("one segment") << "https://www.figma.com/AbC123?node-id=1-2"
                                     << ""
                                     << "";
        QTest::newRow("not an address") << "figma file AbC123"
                                        << ""
                                        << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void figmaLinks() {
        QFETCH(QString, link);
        QFETCH(QString, fileKey);
        QFETCH(QString, nodeId);
        const auto parsed = ToolsFigma::extractFileKeyAndNodeId(link);
        // An empty expected key stands for "no result", so a row cannot expect a pair whose key is
        // empty.
        QCOMPARE(parsed.has_value(), !fileKey.isEmpty());
        if (parsed) {
            QCOMPARE(parsed->first, fileKey);
            QCOMPARE(parsed->second, nodeId);
        }
    }
};

// The guiless main creates a QCoreApplication, so the tests run on a machine without a display.
QTEST_GUILESS_MAIN(TestServiceOrvaneDebug)
#include "test_service_orvane_debug.moc"
