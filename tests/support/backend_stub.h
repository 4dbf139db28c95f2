/*
 * Gives tests a live HTTP backend, and settings that point the program at it. The constructor
 * blocks until the child has printed its port, so a finished BackendStub can be queried at once.
 * Its control methods then become JSON requests that hold the caller in a local event loop until
 * the answer is in. TestConfig copies the address and the credentials out of a running stub, so
 * the stub is built first and has to outlive the code that uses the configuration. Requests,
 * tokens and log entries are not kept on this side; they are read from the child when asked for.
 */
#pragma once

// Starts tools/backend-stub as a child process on a free loopback port and talks to its
// control endpoints. The accepted credentials are made up per run and handed over through
// the environment, so no password sits in the code or on a command line.

#include <QEventLoop>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <stdexcept>

#include "configs/config.h"

// Owns the child process: construction starts it and destruction ends it. A Qt application object
// must exist, because the requests run an event loop.
class BackendStub {
public:
    // `extraEnv` overrides the defaults, e.g. to point connect answers at a real broker.
    explicit BackendStub(const QHash<QString, QString>& extraEnv = {}) {
        // TestConfig reads these same fields later, so the child and the program under test agree
        // on the credentials.
        clientId = QStringLiteral("guest-screen-test");
        username = QStringLiteral("guest-screen-app");
        password = makePassword();
        ingestKey = QStringLiteral("0123456789abcdef0123456789abcdef");
        lokiUser = QStringLiteral("gs-log-pushr");
        lokiPassword = makePassword();
        // The child gets the parent's variables too; with the GS_STUB entries alone it would lose
        // such things as PATH.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GS_STUB_CLIENT_ID"), clientId);
        env.insert(QStringLiteral("GS_STUB_USERNAME"), username);
        env.insert(QStringLiteral("GS_STUB_PASSWORD"), password);
        env.insert(QStringLiteral("GS_STUB_INGEST_KEY"), ingestKey);
        env.insert(QStringLiteral("GS_STUB_LOKI_USER"), lokiUser);
        env.insert(QStringLiteral("GS_STUB_LOKI_PASSWORD"), lokiPassword);
        env.insert(QStringLiteral("GS_STUB_RABBIT_USER"), QStringLiteral("display"));
        // This password is not kept in a field, so a test that has to know it passes its own
        // through `extraEnv`.
        env.insert(QStringLiteral("GS_STUB_RABBIT_PASSWORD"), makePassword());
        env.insert(QStringLiteral("GS_STUB_SETTINGS_PIN"), QStringLiteral("4321"));
        // Comes last because insert() replaces an earlier value: an extra GS_STUB_SETTINGS_PIN
        // wins over 4321. The public fields do not follow such an override.
        for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
            env.insert(it.key(), it.value());
        m_process.setProcessEnvironment(env);
        // Only the error channel is forwarded; standard output stays readable here for the port.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(GS_BACKEND_STUB),
                        {QStringLiteral("--port"), QStringLiteral("0")});
        // When the constructor throws, ~BackendStub does not run; the destructor of the QProcess
        // member ends the child instead.
        if (!m_process.waitForStarted(10000))
            throw std::runtime_error("backend-stub did not start");
        QByteArray out;
        while (!out.contains('\n') && m_process.waitForReadyRead(10000))
            out += m_process.readAllStandardOutput();
        const auto m = QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)"))
                           .match(QString::fromLatin1(out));
        if (!m.hasMatch()) throw std::runtime_error("backend-stub did not print its port");
        port = m.captured(1).toInt();
    }

    ~BackendStub() {
        // kill() does not wait, so the next line gives the process up to 5 s to be gone before
        // m_process is destroyed.
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
    QString dsn(const QString& project = QStringLiteral("42")) const {
        return QStringLiteral("http://%1@127.0.0.1:%2/%3").arg(ingestKey).arg(port).arg(project);
    }

    QJsonValue get(const QString& path) { return call("GET", path, {}); }
    QJsonValue post(const QString& path, const QJsonObject& body = {}) {
        return call("POST", path, body);
    }
    void reset() { post(QStringLiteral("/_stub/reset")); }
    void fault(const QString& pathContains, const QString& kind, int status = 500, int delayMs = 0,
               int times = -1, const QString& body = {}) {
        post(QStringLiteral("/_stub/faults"), QJsonObject{{"path_contains", pathContains},
                                                          {"kind", kind},
                                                          {"status", status},
                                                          {"delay_ms", delayMs},
                                                          {"times", times},
                                                          {"body", body}});
    }
    // A request that got no usable answer reads as 0 here, and as an empty list in the methods
    // below, because call() then returns an empty object.
    int logins() { return get(QStringLiteral("/_stub/stats")).toObject().value("logins").toInt(); }
    QJsonArray requests() { return get(QStringLiteral("/_stub/requests")).toArray(); }
    QJsonArray envelopes() { return get(QStringLiteral("/_stub/ingest")).toArray(); }
    QStringList issuedTokens() {
        QStringList out;
        for (const auto& v : get(QStringLiteral("/_stub/issued")).toArray()) out << v.toString();
        return out;
    }

    // The log server: what arrived, and a switch that takes it down.
    QJsonObject loki() { return get(QStringLiteral("/_stub/loki")).toObject(); }
    void lokiDown(const QString& mode = QStringLiteral("status"), int status = 500) {
        post(QStringLiteral("/_stub/loki/down"), QJsonObject{{"mode", mode}, {"status", status}});
    }
    void lokiUp() { post(QStringLiteral("/_stub/loki/up")); }

    QString clientId, username, password, ingestKey, lokiUser, lokiPassword;
    int port = 0;

private:
    static QString makePassword() {
        // 18 characters mixing letters, digits and punctuation, like the real account's.
        static const QString alphabet =
            QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789!#%+&=?@");
        QString out;
        auto* rng = QRandomGenerator::global();
        for (int i = 0; i < 16; ++i) out += alphabet.at(rng->bounded(alphabet.size()));
        // The fixed tail brings the length to 18 and makes sure that two characters which form
        // encoding must escape are present, whatever the random part holds.
        return out + QStringLiteral("+&");
    }

    // Blocks in a nested event loop, so the test's own timers and slots may run in the meantime.
    // The HTTP status is not looked at: the body is parsed either way, and a body that is empty or
    // not JSON comes back as an empty object.
    QJsonValue call(const QByteArray& method, const QString& path, const QJsonObject& body) {
        QNetworkRequest req(QUrl(baseUrl() + path));
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // With no body given, an empty JSON object is sent, for GET as well.
        QNetworkReply* reply = m_nam.sendCustomRequest(req, method, QJsonDocument(body).toJson());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The loop is the timer's context object, so a shot still pending when the loop goes out
        // of scope is dropped.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray data = reply->readAll();
        reply->deleteLater();
        const QJsonDocument doc = QJsonDocument::fromJson(data);
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }

    QProcess m_process;
    QNetworkAccessManager m_nam;
};

// Deployment settings for a test, pointed at the stub.
class TestConfig : public Config {
public:
    // Looked up on each call, so a change to `values` counts from the next read. A key that is not
    // there yields a null string.
    QString value(const QString& key) const override { return values.value(key); }
    QHash<QString, QString> values;

    static std::shared_ptr<TestConfig> forStub(const BackendStub& stub) {
        auto c = std::make_shared<TestConfig>();
        // One stub plays the three services, hence the same address three times. The values are
        // copies; later changes to the stub's fields do not reach them.
        c->values = {{QStringLiteral("backend/auth_base_url"), stub.baseUrl()},
                     {QStringLiteral("backend/terminals_base_url"), stub.baseUrl()},
                     {QStringLiteral("backend/payloads_base_url"), stub.baseUrl()},
                     {QStringLiteral("backend/client_id"), stub.clientId},
                     {QStringLiteral("backend/service_username"), stub.username},
                     {QStringLiteral("backend/service_password"), stub.password},
                     {QStringLiteral("error_reporting/dsn"), stub.dsn()}};
        return c;
    }
    // The same, with the stub's log server as the place the log is shipped to.
    static std::shared_ptr<TestConfig> forStubWithLogServer(const BackendStub& stub) {
        auto c = forStub(stub);
        // Under forStub() alone these three keys stay unset.
        c->values.insert(QStringLiteral("log_server/base_url"), stub.baseUrl());
        c->values.insert(QStringLiteral("log_server/username"), stub.lokiUser);
        c->values.insert(QStringLiteral("log_server/password"), stub.lokiPassword);
        return c;
    }
};
