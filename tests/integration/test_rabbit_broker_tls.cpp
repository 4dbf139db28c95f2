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
#include "support/tools/tools_storage.h"
#include "test_support.h"

namespace {
QJsonObject context(const QString& orderId) {
    return QJsonObject{{"terminalId", "pos-terminal-1"},
                       {"currentIikoScreen", "OrderScreen"},
                       {"orderOpened", true},
                       {"order", QJsonObject{{"id", orderId}, {"status", "New"}}}};
}

std::optional<QString> currentOrderId() {
    const auto ctx = sl<ServiceAppContext>()->context();
    if (!ctx || !ctx->order) return std::nullopt;
    return ctx->order->id;
}

// The display paired to the stand-in back end, which sends it to the node's TLS listener by
// name; the POS simulator publishes on the plain listener of the same node.
struct TlsLink {
    RabbitTestBroker broker;
    TestServices services;
    BackendStub stub{{{QStringLiteral("GS_STUB_RABBIT_HOST"), QStringLiteral("localhost")},
                      {QStringLiteral("GS_STUB_RABBIT_PORT"), QString::number(broker.tlsPort)},
                      {QStringLiteral("GS_STUB_POS_RABBIT_HOST"), broker.host},
                      {QStringLiteral("GS_STUB_POS_RABBIT_PORT"), QString::number(broker.port)},
                      {QStringLiteral("GS_STUB_RABBIT_USER"), broker.user},
                      {QStringLiteral("GS_STUB_RABBIT_PASSWORD"), broker.password},
                      {QStringLiteral("GS_STUB_RABBIT_VHOST"), broker.vhost}}};

    explicit TlsLink(const QString& caFile) {
        auto& r = ServiceRegistry::instance();
        // Real time: the broker's heartbeats and the topology wait run on the clock.
        r.registerSingleton<Scheduler>(std::make_shared<RealScheduler>());
        auto config = TestConfig::forStub(stub);
        config->values.insert(QStringLiteral("broker/tls"), QStringLiteral("true"));
        config->values.insert(QStringLiteral("broker/ca_file"), caFile);
        r.registerSingleton<Config>(config);
        awaitTask(setupDI());
        awaitTask(sl<ToolsStorage>()->init());
        sl<ServiceDevice>()->init();
        sl<ServicePayloads>()->init();
        sl<ServiceTerminals>()->init();
        const QJsonObject terminalInfo{
            {"terminal", QJsonObject{{"id", "pos-terminal-1"}, {"name", "Касса 1"}}},
            {"terminal_group", QJsonObject{{"id", "g"}, {"name", "Зал"}}},
            {"restaurant",
             QJsonObject{
                 {"name", "Демо"}, {"company_name", "Демо"}, {"address", "ул. Примерная, 1"}}}};
        const QJsonObject connection{{"terminal_id", "pos-terminal-1"},
                                     {"component_name", "iiko-plugin"}};
        stub.post(QStringLiteral("/_stub/payloads/PAIR42"),
                  QJsonObject{{"seconds_left", 600},
                              {"payload", QJsonObject{{"connection", connection},
                                                      {"terminal_info", terminalInfo}}}});
        stub.post(QStringLiteral("/_stub/context"), context(QStringLiteral("from-subscribe")));
        awaitTask(sl<ServiceAuth>()->getNewToken(false));
        sl<ServicePayloads>()->setData(
            awaitTask(sl<PayloadsRestClient>()->getPayload(QStringLiteral("PAIR42"))));
    }
};
}  // namespace

// The broker link over TLS against the test node's own CA, and refused under another CA.
class TestRabbitBrokerTls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        if (!RabbitTestBroker().isConfigured() || RabbitTestBroker().tlsPort <= 0)
            QSKIP("no test broker with TLS in the environment");
    }

    void pairsSubscribesAndFollowsThePosOverTls() {
        TlsLink link(RabbitTestBroker().caFile());
        awaitTask(sl<ServiceTerminals>()->sendConnect(false), nullptr, 30000);
        QVERIFY(sl<ServiceRabbit>()->isConnected());
        awaitTask(sl<ServiceTerminals>()->sendSubscribe());
        QCOMPARE(currentOrderId(), std::optional<QString>(QStringLiteral("from-subscribe")));

        QVERIFY(link.stub
                    .post(QStringLiteral("/_stub/pos/publish"),
                          QJsonObject{{"context", context(QStringLiteral("live-over-tls"))}})
                    .toObject()
                    .value("published")
                    .toBool());
        QTRY_COMPARE_WITH_TIMEOUT(currentOrderId(),
                                  std::optional<QString>(QStringLiteral("live-over-tls")), 15000);
        // The node saw a TLS client: its connection list says so.
        const QString connections = link.broker.node(
            {QStringLiteral("ctl"), QStringLiteral("list_connections"), QStringLiteral("name"),
             QStringLiteral("ssl"), QStringLiteral("port")});
        QVERIFY2(connections.contains(
                     QRegularExpression(QStringLiteral("true\\s+%1").arg(link.broker.tlsPort))),
                 qPrintable(connections));
        awaitTask(sl<ServiceRabbit>()->stopListen(), nullptr, 30000);
    }

    void certificateFromAnotherCaIsRefusedAndReported() {
        TlsLink link(RabbitTestBroker().otherCaFile());
        bool failed = false;
        try {
            awaitTask(sl<ServiceTerminals>()->sendConnect(false), nullptr, 60000);
        } catch (const std::exception&) {
            failed = true;
        }
        QVERIFY(failed);
        QVERIFY(!sl<ServiceRabbit>()->isConnected());
        auto health = sl<ServiceConnectionHealth>();
        QVERIFY(health->rabbitErrors() > 0);
        QVERIFY(!health->isRabbitConnectedNow());
        // Which check failed, in the health monitor's line and in its summary.
        // The node sends its CA along, which the display does not trust.
        QVERIFY(link.services.logLines().join(QChar(10)).contains(QRegularExpression(
            QStringLiteral("Мониторинг подключения: ошибка Rabbit \\[.*TLS: broker certificate "
                           "chain rejected \\[self-signed certificate in certificate chain\\]"))));
        health->logWindowSummary();
        QVERIFY(link.services.logLines().last().contains(QRegularExpression(
            QStringLiteral("rabbitПодключенСейчас\\[false\\].*rabbitОшибки\\[[1-9]"))));
    }
};

QTEST_GUILESS_MAIN(TestRabbitBrokerTls)
#include "test_rabbit_broker_tls.moc"
