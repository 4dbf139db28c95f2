#include <QtTest>

#include "app/services/service_connection_health.h"
#include "app/services/service_rabbit.h"
#include "app/services/service_terminals.h"
#include "backend_stub.h"
#include "paired_display.h"
#include "rabbit_test_broker.h"
#include "test_support.h"

namespace {
using paired_display::currentOrderId;
using paired_display::posContext;

// The display paired to the stand-in back end, which sends it to the node's TLS listener by
// name; the POS simulator publishes on the plain listener of the same node.
struct TlsLink {
    RabbitTestBroker broker;
    BackendStub stub;
    TestServices services;

    static QHash<QString, QString> stubEnv(const RabbitTestBroker& b, const QString& host) {
        return {{QStringLiteral("GS_STUB_RABBIT_HOST"), host},
                {QStringLiteral("GS_STUB_RABBIT_PORT"), QString::number(b.tlsPort)},
                {QStringLiteral("GS_STUB_POS_RABBIT_HOST"), b.host},
                {QStringLiteral("GS_STUB_POS_RABBIT_PORT"), QString::number(b.port)},
                {QStringLiteral("GS_STUB_RABBIT_USER"), b.user},
                {QStringLiteral("GS_STUB_RABBIT_PASSWORD"), b.password},
                {QStringLiteral("GS_STUB_RABBIT_VHOST"), b.vhost}};
    }

    static std::shared_ptr<Config> tlsConfig(BackendStub& stub, const QString& caFile) {
        auto config = TestConfig::forStub(stub);
        config->values.insert(QStringLiteral("broker/tls"), QStringLiteral("true"));
        config->values.insert(QStringLiteral("broker/ca_file"), caFile);
        return config;
    }
    // Real time: the broker's heartbeats and the topology wait run on the clock.
    static AppOverrides realTime() {
        AppOverrides overrides;
        overrides.scheduler = std::make_shared<RealScheduler>();
        return overrides;
    }

    TlsLink(const QString& caFile, const QString& host)
        : stub(stubEnv(broker, host)), services(tlsConfig(stub, caFile), realTime()) {
        paired_display::bootAndPair(stub, posContext(QStringLiteral("from-subscribe")));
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
        TlsLink link(RabbitTestBroker().caFile(), QStringLiteral("localhost"));
        awaitTask(sl<ServiceTerminals>()->sendConnect(false), nullptr, 30000);
        QVERIFY(sl<ServiceRabbit>()->isConnected());
        awaitTask(sl<ServiceTerminals>()->sendSubscribe());
        QCOMPARE(currentOrderId(), std::optional<QString>(QStringLiteral("from-subscribe")));

        QVERIFY(link.stub
                    .post(QStringLiteral("/_stub/pos/publish"),
                          QJsonObject{{"context", posContext(QStringLiteral("live-over-tls"))}})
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

    // Each check that can fail, named in the health monitor's line and counted in its summary.
    void brokerThatFailsACheckIsRefusedAndReported_data() {
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("failure");
        const RabbitTestBroker b;
        // The node sends its CA along, which such a display does not trust.
        const QString untrusted = QStringLiteral(
            "TLS: broker certificate chain rejected [self-signed certificate in certificate "
            "chain]");
        QTest::newRow("certificate from another CA")
            << b.otherCaFile() << QStringLiteral("localhost") << untrusted;
        QTest::newRow("test CA not in the system store")
            << QString() << QStringLiteral("localhost") << untrusted;
        QTest::newRow("certificate for another name")
            << b.caFile() << QStringLiteral("127.0.0.1")
            << QStringLiteral("TLS: broker certificate does not name host [127.0.0.1]");
    }
    void brokerThatFailsACheckIsRefusedAndReported() {
        QFETCH(QString, caFile);
        QFETCH(QString, host);
        QFETCH(QString, failure);
        TlsLink link(caFile, host);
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
        QVERIFY2(link.services.logLines().join(QChar(10)).contains(QRegularExpression(
                     QStringLiteral("Мониторинг подключения: ошибка Rabbit \\[.*") +
                     QRegularExpression::escape(failure))),
                 qPrintable(failure));
        health->logWindowSummary();
        QVERIFY(link.services.logLines().last().contains(QRegularExpression(
            QStringLiteral("rabbitПодключенСейчас\\[false\\].*rabbitОшибки\\[[1-9]"))));
    }
};

QTEST_GUILESS_MAIN(TestRabbitBrokerTls)
#include "test_rabbit_broker_tls.moc"
