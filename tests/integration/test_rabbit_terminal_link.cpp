/*
 * Runs the display's services against a backend stub and a live message broker, then checks the
 * state they end up in. The stub is given the broker's connection settings, and it also plays the
 * POS, publishing messages when the test asks for them. The single test keeps a fixed order:
 * storage and service init, token, payload for the pairing code, connect, subscribe, then one live
 * message after another. The services are reached through sl<>(). Messages arrive asynchronously,
 * so the test polls for the expected order id or PIN before it relies on their effect.
 */
#include <QtTest>

#include "app/api/payloads_rest_client.h"
#include "app/app.h"
#include "app/models/app_context.h"
#include "app/services/service_app_context.h"
#include "app/services/service_auth.h"
#include "app/services/service_connection_health.h"
#include "app/services/service_device.h"
#include "app/services/service_payloads.h"
#include "app/services/service_rabbit.h"
#include "app/services/service_terminals.h"
#include "backend_stub.h"
#include "rabbit_test_broker.h"
#include "support/tools/tools_event_bus.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"

namespace {
// Only the order id and the screen vary. The terminal id equals the one in the pairing payload
// below, and the order id is the marker by which the test tells one message from the next.
QJsonObject context(const QString& orderId, const QString& screen) {
    return QJsonObject{{"terminalId", "pos-terminal-1"},
                       {"currentIikoScreen", screen},
                       {"orderOpened", true},
                       {"order", QJsonObject{{"id", orderId}, {"status", "New"}}}};
}

// A missing context and a context without an order both give nullopt, so a polling comparison
// simply fails to match until the expected order is there, with no null access in between.
std::optional<QString> currentOrderId() {
    const auto ctx = sl<ServiceAppContext>()->context();
    if (!ctx || !ctx->order) return std::nullopt;
    return ctx->order->id;
}
}  // namespace

// The whole link as the display runs it: pairing code, login, connect, subscribe, then live
// messages from the POS simulator through a real broker.
class TestRabbitTerminalLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pairedDisplayFollowsThePos() {
        RabbitTestBroker broker;
        // QSKIP leaves the test function here, before the stub is started with settings that would
        // be empty or useless.
        if (!broker.isConfigured()) QSKIP("no test broker in the environment");
        BackendStub stub({{QStringLiteral("GS_STUB_RABBIT_HOST"), broker.host},
                          {QStringLiteral("GS_STUB_RABBIT_PORT"), QString::number(broker.port)},
                          {QStringLiteral("GS_STUB_RABBIT_USER"), broker.user},
                          {QStringLiteral("GS_STUB_RABBIT_PASSWORD"), broker.password},
                          {QStringLiteral("GS_STUB_RABBIT_VHOST"), broker.vhost}});
        // Real time: the broker's own heartbeats and the topology wait run on the clock.
        AppOverrides realTime;
        realTime.scheduler = std::make_shared<RealScheduler>();
        TestServices services(TestConfig::forStub(stub), realTime);
        // Storage is loaded before the services start, because ServiceTerminals and
        // ServicePayloads restore their saved state from it in init().
        awaitTask(sl<ToolsStorage>()->init());
        sl<ServiceDevice>()->init();
        sl<ServicePayloads>()->init();
        sl<ServiceTerminals>()->init();

        // Files the pairing payload under the code PAIR42. The getPayload call further down asks
        // for the same code, so the two must stay equal.
        stub.post(
            QStringLiteral("/_stub/payloads/PAIR42"),
            QJsonObject{
                {"seconds_left", 600},
                {"payload",
                 QJsonObject{
                     {"connection", QJsonObject{{"terminal_id", "pos-terminal-1"},
                                                {"component_name", "iiko-plugin"}}},
                     {"terminal_info",
                      QJsonObject{
                          {"terminal", QJsonObject{{"id", "pos-terminal-1"}, {"name", "Касса 1"}}},
                          {"terminal_group", QJsonObject{{"id", "g"}, {"name", "Зал"}}},
                          {"restaurant", QJsonObject{{"name", "Демо"},
                                                     {"company_name", "Демо"},
                                                     {"address", "ул. Примерная, 1"}}}}}}}});
        // Must be in place before the subscribe, whose answer carries this context to the display.
        stub.post(QStringLiteral("/_stub/context"),
                  context(QStringLiteral("from-subscribe"), QStringLiteral("OrderScreen")));

        awaitTask(sl<ServiceAuth>()->getNewToken(false));
        // The payload has to be set before connecting and subscribing: without pairing data a
        // subscribe is skipped and no context would arrive.
        sl<ServicePayloads>()->setData(
            awaitTask(sl<PayloadsRestClient>()->getPayload(QStringLiteral("PAIR42"))));
        // Connecting also starts the broker listener from the settings in the answer, which is why
        // the connection can be checked as soon as the task ends.
        awaitTask(sl<ServiceTerminals>()->sendConnect(false), nullptr, 30000);
        QVERIFY(sl<ServiceRabbit>()->isConnected());
        awaitTask(sl<ServiceTerminals>()->sendSubscribe());
        QCOMPARE(currentOrderId(), std::optional<QString>(QStringLiteral("from-subscribe")));

        // Counting starts after the subscribe, so the "from-subscribe" context is not part of the
        // total compared at the end.
        int changes = 0;
        auto subscription = sl<ToolsEventBus>()->subscribe<EventAppContextChanged>(
            [&](const EventAppContextChanged&) { ++changes; });

        // A change at the POS reaches the display through the broker.
        QCOMPARE(stub.post(QStringLiteral("/_stub/pos/publish"),
                           QJsonObject{{"context", context(QStringLiteral("live-1"),
                                                           QStringLiteral("OrderPayScreen"))}})
                     .toObject()
                     .value("published")
                     .toBool(),
                 true);
        // The publish call returns once the stub has sent the message; its way through the broker
        // and the listener takes more turns of the event loop, hence the polling.
        QTRY_COMPARE_WITH_TIMEOUT(currentOrderId(),
                                  std::optional<QString>(QStringLiteral("live-1")), 15000);
        QVERIFY(sl<ServiceAppContext>()->context()->isPaymentScreen());

        // A broken body is dropped; the next message still arrives. So is one nested 100 000
        // deep, refused before anything copies, masks or logs its tree.
        stub.post(QStringLiteral("/_stub/pos/raw"), QJsonObject{{"method", 42}});
        {
            // Publishes straight to the broker instead of through the stub, under the routing name
            // this display listens on. The brackets are balanced, so nesting depth is what is
            // wrong with the body.
            RabbitTestPublisher deep(broker);
            const QString routing = sl<ServiceRabbit>()->routingName();
            deep.publish(routing, routing, QByteArray(100000, '[') + QByteArray(100000, ']'));
        }
        stub.post(QStringLiteral("/_stub/pos/publish"),
                  QJsonObject{{"context",
                               context(QStringLiteral("live-2"), QStringLiteral("OrderScreen"))}});
        // Arrival of "live-2" shows that the listener outlived both bad bodies.
        QTRY_COMPARE_WITH_TIMEOUT(currentOrderId(),
                                  std::optional<QString>(QStringLiteral("live-2")), 15000);
        // One error for the body whose method is a number and one for the deep nesting. A good
        // message counted as an error, or a bad one counted twice, would break the exact match.
        QCOMPARE(sl<ServiceConnectionHealth>()->rabbitDecodeErrors(), qint64(2));

        // The till's local time with its offset, with and without fractional seconds.
        for (const QString& form : {QStringLiteral("seconds"), QStringLiteral("milliseconds")}) {
            // Gives "live-seconds" and "live-milliseconds". Distinct ids matter: with a repeated
            // id the wait would succeed on the previous message.
            const QString order = QStringLiteral("live-") + form;
            stub.post(QStringLiteral("/_stub/pos/publish"),
                      QJsonObject{{"context", context(order, QStringLiteral("OrderScreen"))},
                                  {"created_at_form", form}});
            QTRY_COMPARE_WITH_TIMEOUT(currentOrderId(), std::optional<QString>(order), 15000);
        }
        const QString log = services.logLines().join(QChar(10));
        // The offset must follow the digits and colons directly, so a time with a fraction cannot
        // satisfy this pattern; the next one demands a dot and exactly three digits. Together they
        // prove both forms were really sent.
        QVERIFY(log.contains(
            QRegularExpression(QStringLiteral(R"(created_at":"[-0-9]+T[0-9:]+\+03:00")"))));
        QVERIFY(log.contains(QRegularExpression(
            QStringLiteral(R"(created_at":"[-0-9]+T[0-9:]+\.[0-9]{3}\+03:00")"))));

        // A message for another display is ignored.
        stub.post(QStringLiteral("/_stub/pos/publish"),
                  QJsonObject{{"context",
                               context(QStringLiteral("foreign"), QStringLiteral("OrderScreen"))},
                              {"terminal_id", "somebody-else"}});
        // Settings pushed by the POS change the PIN in memory.
        stub.post(QStringLiteral("/_stub/pos/config"),
                  QJsonObject{{"data", QJsonObject{{"settings_pin", "9876"},
                                                   {"session_timeout_minutes", 30}}}});
        // Also serves as a barrier: the settings were published after the foreign message, so once
        // the new PIN shows, the order id can be checked for being unchanged.
        QTRY_COMPARE_WITH_TIMEOUT(sl<ServiceTerminals>()->getSettingsPin(), QStringLiteral("9876"),
                                  15000);
        QCOMPARE(currentOrderId(), std::optional<QString>(QStringLiteral("live-milliseconds")));
        // The four are live-1, live-2, live-seconds and live-milliseconds. The two broken bodies,
        // the foreign message and the settings push must not raise the event.
        QCOMPARE(changes, 4);
        // The PIN pushed by the POS is nowhere in the log, the broker messages included.
        QVERIFY(services.logContains(QStringLiteral("\"settings_pin\":\"***\"")));
        for (const auto& line : services.logLines())
            QVERIFY2(!lineShowsNumber(line, QStringLiteral("9876")), qPrintable(line));
        // The handler holds a reference to the local counter, so it is detached before the
        // function's locals go away.
        subscription->unsubscribe();

        // Waits for the listener to stop while the services and the event loop it needs still
        // exist.
        awaitTask(sl<ServiceRabbit>()->stopListen(), nullptr, 30000);
    }
};

QTEST_GUILESS_MAIN(TestRabbitTerminalLink)
#include "test_rabbit_terminal_link.moc"
