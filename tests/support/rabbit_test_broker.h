#pragma once

#include <amqp.h>
#include <amqp_tcp_socket.h>
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>

#include "app/services/amqp_client.h"

// The private test broker that the test run started (see tests/support/rabbit-node), as its
// environment describes it, and a plain blocking rabbitmq-c publisher for playing the POS side.
struct RabbitTestBroker {
    QString host = qEnvironmentVariable("GS_RABBIT_HOST", QStringLiteral("127.0.0.1"));
    int port = qEnvironmentVariableIntValue("GS_RABBIT_PORT");
    QString user = qEnvironmentVariable("GS_RABBIT_USER");
    QString password = qEnvironmentVariable("GS_RABBIT_PASSWORD");
    QString vhost = qEnvironmentVariable("GS_RABBIT_VHOST");
    QString script = qEnvironmentVariable("GS_RABBIT_NODE_SCRIPT");
    QString dir = qEnvironmentVariable("GS_RABBIT_DIR");
    // The node's TLS listener and the CAs the node script made: the one that signed the node's
    // certificate, and one that signed nothing of it.
    int tlsPort = qEnvironmentVariableIntValue("GS_RABBIT_TLS_PORT");
    QString caFile() const { return dir + QStringLiteral("/tls/ca.pem"); }
    QString otherCaFile() const { return dir + QStringLiteral("/tls/other-ca.pem"); }

    bool isConfigured() const { return port > 0 && !script.isEmpty(); }

    AmqpConnectionSettings settings(const QString& name = QStringLiteral("gs-test")) const {
        AmqpConnectionSettings s;
        s.host = host;
        s.port = port;
        s.virtualHost = vhost;
        s.user = user;
        s.password = password;
        s.connectionName = name;
        return s;
    }

    // Runs the node script (stop, start, ctl ...); returns its output.
    QString node(const QStringList& args, int timeoutMs = 150000) const {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QStringList all{args.first(), dir, QString::number(port)};
        all += args.mid(1);
        p.start(script, all);
        p.waitForFinished(timeoutMs);
        return QString::fromUtf8(p.readAll());
    }
};

class RabbitTestPublisher {
public:
    explicit RabbitTestPublisher(const RabbitTestBroker& b) {
        m_conn = amqp_new_connection();
        amqp_socket_t* socket = amqp_tcp_socket_new(m_conn);
        if (amqp_socket_open(socket, b.host.toStdString().c_str(), b.port) != AMQP_STATUS_OK) {
            amqp_destroy_connection(m_conn);
            throw std::runtime_error("publisher: cannot open socket");
        }
        const auto r =
            amqp_login(m_conn, b.vhost.toStdString().c_str(), 0, 131072, 0, AMQP_SASL_METHOD_PLAIN,
                       b.user.toStdString().c_str(), b.password.toStdString().c_str());
        if (r.reply_type != AMQP_RESPONSE_NORMAL) {
            amqp_destroy_connection(m_conn);
            throw std::runtime_error("publisher: login failed");
        }
        amqp_channel_open(m_conn, 1);
        if (amqp_get_rpc_reply(m_conn).reply_type != AMQP_RESPONSE_NORMAL) {
            amqp_destroy_connection(m_conn);
            throw std::runtime_error("publisher: channel failed");
        }
    }
    ~RabbitTestPublisher() {
        amqp_channel_close(m_conn, 1, AMQP_REPLY_SUCCESS);
        amqp_connection_close(m_conn, AMQP_REPLY_SUCCESS);
        amqp_destroy_connection(m_conn);
    }
    RabbitTestPublisher(const RabbitTestPublisher&) = delete;
    RabbitTestPublisher& operator=(const RabbitTestPublisher&) = delete;

    // Blocking publish; the broker drops it when no queue is bound, as it would for the POS.
    void publish(const QString& exchange, const QString& routingKey, const QByteArray& body) {
        const std::string e = exchange.toStdString(), k = routingKey.toStdString();
        amqp_bytes_t b{size_t(body.size()), const_cast<char*>(body.constData())};
        if (amqp_basic_publish(m_conn, 1, amqp_cstring_bytes(e.c_str()),
                               amqp_cstring_bytes(k.c_str()), 0, 0, nullptr, b) != AMQP_STATUS_OK) {
            throw std::runtime_error("publisher: publish failed");
        }
    }

    amqp_connection_state_t connection() const { return m_conn; }

private:
    amqp_connection_state_t m_conn = nullptr;
};
