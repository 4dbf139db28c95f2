/*
 * Checks how command-line arguments become the start payload: they are joined, parsed as a JSON
 * object and, if they fit, kept in App::startPayloadData and written to storage. Each test starts
 * with new services, and most call App::applyStartPayload and then compare the static, the stored
 * string and the log. A payload stored earlier has to survive missing or bad arguments.
 */
#include <QtTest>

#include "app/app.h"
#include "app/services/service_payloads.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"

namespace {
// The adjacent literals form one string. Its only blanks are in "Till 1" and "Street 1", so
// splitting at blanks gives three arguments.
const char* kPayload =
    "{\"connection\":{\"terminal_id\":\"pos-1\",\"component_name\":\"plugin\"},\"terminal_info\":{"
    "\"terminal\":{\"id\":\"t\",\"name\":\"Till "
    "1\"},\"terminal_group\":{\"id\":\"g\",\"name\":\"Hall\"},"
    "\"restaurant\":{\"name\":\"R\",\"company_name\":\"C\",\"address\":\"Street 1\"}}}";
}  // namespace

class TestStartPayload : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row. The wait is needed because the tests read and write
    // storage synchronously straight afterwards.
    void init() {
        m_services = std::make_unique<TestServices>();
        ServiceRegistry::instance().registerLazySingleton<ServicePayloads>(
            [] { return std::make_shared<ServicePayloads>(); });
        QCoro::waitFor(sl<ToolsStorage>()->init());
        // Being static, it outlives the services and would carry one test's payload into the next.
        App::startPayloadData.reset();
    }
    // Without this, init would build the new services while the old ones still exist, as the
    // assignment destroys the old object last.
    void cleanup() { m_services.reset(); }

    void noArgumentsKeepsStoredPayload() {
        sl<ToolsStorage>()->putString(ServicePayloads::keyPayload,
                                      QStringLiteral("{\"earlier\":1}"));
        App::applyStartPayload({});
        QVERIFY(m_services->logContains(
            QStringLiteral("[App.tryParsePayloadData] tryParsePayloadData in args []")));
        QVERIFY(m_services->logContains(
            QStringLiteral("[App.tryParsePayloadData] Args is empty skip")));
        QVERIFY(!App::startPayloadData);
        QCOMPARE(sl<ToolsStorage>()->getString(ServicePayloads::keyPayload),
                 QStringLiteral("{\"earlier\":1}"));
    }

    void splitObjectIsJoinedAndStoredWithOneSecondLeft() {
        sl<ToolsStorage>()->putString(ServicePayloads::keyPayload,
                                      QStringLiteral("{\"earlier\":1}"));
        // The shell split the object at its blanks ("Till 1", "Street 1").
        const QStringList args = QString::fromUtf8(kPayload).split(u' ');
        // Makes sure that joining is really put to the test.
        QVERIFY(args.size() > 1);
        App::applyStartPayload(args);
        QVERIFY(App::startPayloadData);
        QCOMPARE(App::startPayloadData->terminalInfo.terminal.name, QStringLiteral("Till 1"));
        QVERIFY(m_services->logContains(QStringLiteral("step1 json {\"connection\"")));
        QVERIFY(m_services->logContains(QStringLiteral("step2 payload {\"connection\"")));

        // Storage holds a wrapper around the payload, with the seconds left beside it.
        const auto stored = RootPayload::fromJson(ordered_json::parse(
            sl<ToolsStorage>()->getString(ServicePayloads::keyPayload).toStdString()));
        QCOMPARE(stored.secondsLeft, 1);
        QVERIFY(stored.payload == *App::startPayloadData);
        QCOMPARE(sl<ServicePayloads>()->payload()->secondsLeft, 1);
    }

    void badArgumentsAreLoggedAndIgnored_data() {
        QTest::addColumn<QStringList>("args");
        // Joined, this is valid JSON, as is the number below, but neither is an object.
        QTest::newRow("array") << QStringList{"[1,", "2]"};
        QTest::newRow("number") << QStringList{"42"};
        QTest::newRow("malformed") << QStringList{"{\"connection\":"};
        QTest::newRow("object of another shape") << QStringList{"{\"a\":1}"};
        QTest::newRow("plain flag") << QStringList{"--fullscreen"};
    }
    void badArgumentsAreLoggedAndIgnored() {
        QFETCH(QStringList, args);
        sl<ToolsStorage>()->putString(ServicePayloads::keyPayload,
                                      QStringLiteral("{\"earlier\":1}"));
        App::applyStartPayload(args);
        QVERIFY(!App::startPayloadData);
        QVERIFY(m_services->logContains(
            QStringLiteral("[App.tryParsePayloadData] Error parse args  ERROR: ")));
        // The failure has to come before the payload step is logged.
        QVERIFY(!m_services->logContains(QStringLiteral("step2 payload")));
        QCOMPARE(sl<ToolsStorage>()->getString(ServicePayloads::keyPayload),
                 QStringLiteral("{\"earlier\":1}"));
    }

    void clearRemovesTheStoredPayload() {
        App::applyStartPayload({QString::fromUtf8(kPayload)});
        // Proves there is something to remove, so the checks after clear mean something.
        QVERIFY(sl<ToolsStorage>()->getStringNullable(ServicePayloads::keyPayload));
        sl<ServicePayloads>()->clear();
        QVERIFY(!sl<ServicePayloads>()->payload());
        QVERIFY(!sl<ToolsStorage>()->getStringNullable(ServicePayloads::keyPayload));
        QVERIFY(m_services->logContains(QStringLiteral("[ServicePayloads.setData] Вызван null")));
    }

private:
    std::unique_ptr<TestServices> m_services;
};

QTEST_GUILESS_MAIN(TestStartPayload)
#include "test_start_payload.moc"
