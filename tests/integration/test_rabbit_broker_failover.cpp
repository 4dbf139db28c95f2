#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "app/app.h"
#include "app/services/amqp_client_rabbitmq.h"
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

// A second broker node as the display sees it: 127.0.0.2 on the broker's port, relayed to the
// real node. Stopping it refuses new connections and drops the ones it carries.
class RelayNode : public QObject {
public:
    RelayNode(int port, QString target) : m_port(port), m_target(std::move(target)) {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* in = m_server.nextPendingConnection()) {
                auto* out = new QTcpSocket(in);
                connect(in, &QTcpSocket::readyRead, out, [in, out] { out->write(in->readAll()); });
                connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
                connect(out, &QTcpSocket::disconnected, in, &QTcpSocket::abort);
                connect(in, &QTcpSocket::disconnected, in, &QObject::deleteLater);
                m_carried << in;
                out->connectToHost(m_target, quint16(m_port));
            }
        });
    }
    bool start() {
        return m_server.listen(QHostAddress(QStringLiteral("127.0.0.2")), quint16(m_port));
    }
    void stop() {
        m_server.close();
        for (const auto& in : std::as_const(m_carried))
            if (in) in->abort();
    }
    int carried() const { return int(m_carried.size()); }

private:
    QTcpServer m_server;
    int m_port;
    QString m_target;
    QList<QPointer<QTcpSocket>> m_carried;
};
}  // namespace

// A broker cluster behind one name: the display goes node by node, and on to the next one when
// the node it is on stops.
class TestRabbitBrokerFailover : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nextNodeTakesOverWhenTheFirstStops() {
        RabbitTestBroker broker;
        if (!broker.isConfigured()) QSKIP("no test broker in the environment");
        RelayNode first(broker.port, broker.host);
        if (!first.start()) QSKIP("127.0.0.2 cannot be listened on here");

        BackendStub stub({{QStringLiteral("GS_STUB_RABBIT_HOST"), QStringLiteral("broker.test")},
                          {QStringLiteral("GS_STUB_RABBIT_PORT"), QString::number(broker.port)},
                          {QStringLiteral("GS_STUB_POS_RABBIT_HOST"), broker.host},
                          {QStringLiteral("GS_STUB_RABBIT_USER"), broker.user},
                          {QStringLiteral("GS_STUB_RABBIT_PASSWORD"), broker.password},
                          {QStringLiteral("GS_STUB_RABBIT_VHOST"), broker.vhost}});
        AppOverrides cluster;
        cluster.scheduler = std::make_shared<RealScheduler>();
        // The cluster's name stands for the relay first, then the node itself.
        cluster.amqpClient = [](const AmqpConnectionSettings& s) {
            AmqpConnectionSettings named = s;
            named.resolveHost = [](const QString&) {
                return QStringList{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.1")};
            };
            return std::make_shared<AmqpClientRabbitmq>(named);
        };
        TestServices services(TestConfig::forStub(stub), cluster);
        paired_display::bootAndPair(stub, posContext(QStringLiteral("from-subscribe")));
        awaitTask(sl<ServiceTerminals>()->sendConnect(false), nullptr, 30000);
        awaitTask(sl<ServiceTerminals>()->sendSubscribe());
        // On the first node.
        QCOMPARE(first.carried(), 1);
        QVERIFY(sl<ServiceRabbit>()->isConnected());

        QElapsedTimer sinceStop;
        first.stop();
        sinceStop.start();
        QTRY_VERIFY_WITH_TIMEOUT(!sl<ServiceRabbit>()->isConnected(), 5000);
        // The POS goes on changing the order; its changes reach the display through the second
        // node once the display is there.
        QElapsedTimer waited;
        waited.start();
        while (currentOrderId() != QStringLiteral("after-failover") && waited.elapsed() < 15000) {
            stub.post(QStringLiteral("/_stub/pos/publish"),
                      QJsonObject{{"context", posContext(QStringLiteral("after-failover"))}});
            QTest::qWait(100);
        }
        QCOMPARE(currentOrderId(), std::optional<QString>(QStringLiteral("after-failover")));
        qInfo("failover: the next context was applied %lld ms after the node stopped",
              sinceStop.elapsed());
        QCOMPARE(first.carried(), 1);
        QVERIFY(sl<ServiceRabbit>()->isConnected());
        QCOMPARE(sl<ServiceConnectionHealth>()->totalReconnects(), qint64(1));
        awaitTask(sl<ServiceRabbit>()->stopListen(), nullptr, 30000);
    }
};

QTEST_GUILESS_MAIN(TestRabbitBrokerFailover)
#include "test_rabbit_broker_failover.moc"
