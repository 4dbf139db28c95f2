// Log shipping as wired at start-up, against the stand-in back end's log server over real HTTP
// on 127.0.0.1; time runs on the fake clock.
#include <QRegularExpression>
#include <QtTest>

#include "app/app.h"
#include "app/models/app_context.h"
#include "app/services/service_app_context.h"
#include "app/services/service_connection_health.h"
#include "app/services/service_log_sender.h"
#include "app/services/service_payloads.h"
#include "app/services/service_rabbit.h"
#include "app/services/service_terminals.h"
#include "backend_stub.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"

namespace {
// The limit is real time, as QElapsedTimer knows nothing of the fake clock. Each turn runs what is
// due on the scheduler and then up to 5 ms of Qt events, because the HTTP traffic needs a live
// event loop while timers need the fake clock.
bool waitUntil(FakeScheduler& scheduler, const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        scheduler.runDue();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Asked once more after the loop, so a condition met by the last turn counts even when the
    // time has just run out.
    return done();
}

// Numbers of the seeded lines "seq[n]" in the order they arrived.
QList<int> sequenceOf(const QJsonArray& values) {
    static const QRegularExpression seq(QStringLiteral("seq\\[(\\d+)\\]"));
    QList<int> out;
    for (const auto& v : values) {
        const auto m = seq.match(v.toArray().at(1).toString());
        if (m.hasMatch()) out << m.captured(1).toInt();
    }
    return out;
}
}  // namespace

// Each test seeds numbered log lines, moves the fake clock by one send period per push and then
// reads back what the stub recorded. The numbers show loss, repetition or reordering without
// comparing whole texts.
class TestLogShipping : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendStub> m_stub;
    // Declared after the stub, so it is destroyed first even without cleanup(): the services hold
    // a configuration that points at the stub.
    std::unique_ptr<TestServices> m_services;
    // Runs on across seed() calls within a test, so lines with different labels still form one
    // unbroken sequence. It holds the number of the next line, which makes m_seq - 1 the newest
    // one.
    int m_seq = 0;

    FakeScheduler& clock() { return m_services->scheduler(); }
    void seed(int count, const QString& label) {
        for (int i = 0; i < count; ++i) logI(label + QStringLiteral(" seq[%1]").arg(m_seq++));
    }
    // Lets the five-minute timer fire and waits for that push to end.
    void nextPush() {
        auto sender = sl<ServiceLogSender>();
        clock().advance(ServiceLogSender::sendPeriod);
        // The push may already be over when advance() returns, so either a running push or a
        // stored result is accepted.
        QVERIFY(sender->isSending() || sender->lastResult());
        QVERIFY(waitUntil(clock(), [sender] { return !sender->isSending(); }));
    }
    // Gathers over the whole test and is not cleared between pushes, so a test that pushes several
    // times looks at the last entry or at a known index.
    QJsonArray accepted() { return m_stub->loki().value("streams").toArray(); }

private Q_SLOTS:
    // QtTest calls this before each test and cleanup() after it, so no buffer, counter or recorded
    // push carries over. The stub comes first because the configuration is built from it, and the
    // services must exist before sl<> can find any of them. Starting the log sender is left to
    // each test, which picks the moment.
    void init() {
        m_stub = std::make_unique<BackendStub>();
        m_services = std::make_unique<TestServices>(TestConfig::forStubWithLogServer(*m_stub));
        awaitTask(sl<ToolsStorage>()->init());
        sl<ServiceTerminals>()->init();
        m_seq = 0;
    }
    void cleanup() {
        m_services.reset();
        m_stub.reset();
    }

    void everyPushCarriesOneFleetHealthLineTheServerCanRead() {
        RootPayload root;
        root.secondsLeft = 1;
        root.payload.connection.terminalId = QStringLiteral("pos-7");
        // The quotes and the space in the name check that the line is escaped so that the server
        // reads the field back whole.
        root.payload.terminalInfo.restaurant.name = QStringLiteral("Кафе \"У моста\"");
        sl<ServicePayloads>()->setData(root);
        auto health = sl<ServiceConnectionHealth>();
        // Up, down, up counts as one reconnect: the first connection is not one, as the expected
        // value of 1 below shows.
        health->markRabbitConnected();
        health->markRabbitDisconnected();
        health->markRabbitConnected();
        // The fake clock stands still here, so a context stamped 120, 40 or 80 ms ago gives
        // exactly that delay. Sorted they are 40, 80, 120, hence a p50 of 80 and a p95 of 120,
        // whatever the order of arrival.
        for (const int ms : {120, 40, 80}) health->markContextUpdated(clock().now().addMSecs(-ms));
        health->markRabbitIgnored(ServiceRabbit::kIgnoredOld);
        // A reason that has no counter of its own must land in ignored_other and not get lost.
        health->markRabbitIgnored(QStringLiteral("что-то новое"));
        seed(3, QStringLiteral("строка"));
        sl<ServiceLogSender>()->init();
        nextPush();
        nextPush();

        const QJsonArray lines = m_stub->loki().value("fleet_health").toArray();
        QCOMPARE(lines.size(), 2);
        // The stub reports here what it could not read in a line; an empty text means the line was
        // parsed.
        for (const auto& l : lines) QCOMPARE(l.toObject().value("problem").toString(), QString());
        const QJsonObject first = lines.at(0).toObject().value("fields").toObject();
        QCOMPARE(first.value("display").toString(), sl<ServiceTerminals>()->terminalId());
        QCOMPARE(first.value("terminal").toString(), QStringLiteral("pos-7"));
        QCOMPARE(first.value("restaurant").toString(), QStringLiteral("Кафе \"У моста\""));
        QCOMPARE(first.value("link").toString(), QStringLiteral("up"));
        QCOMPARE(first.value("apply_samples").toString(), QStringLiteral("3"));
        QCOMPARE(first.value("apply_p50_ms").toString(), QStringLiteral("80"));
        QCOMPARE(first.value("apply_p95_ms").toString(), QStringLiteral("120"));
        QCOMPARE(first.value("reconnects").toString(), QStringLiteral("1"));
        QCOMPARE(first.value("ignored_old").toString(), QStringLiteral("1"));
        QCOMPARE(first.value("ignored_other").toString(), QStringLiteral("1"));
        QVERIFY(first.value("rss_kb").toString().toLongLong() > 0);
        // The next period starts empty; totals go on.
        const QJsonObject second = lines.at(1).toObject().value("fields").toObject();
        // With no samples in the period the count is 0 and the percentile is -1, which can't be
        // mistaken for a real delay of 0 ms.
        QCOMPARE(second.value("apply_samples").toString(), QStringLiteral("0"));
        QCOMPARE(second.value("apply_p95_ms").toString(), QStringLiteral("-1"));
        QCOMPARE(second.value("reconnects").toString(), QStringLiteral("0"));
        QCOMPARE(second.value("reconnects_total").toString(), QStringLiteral("1"));
        QCOMPARE(second.value("ignored_old").toString(), QStringLiteral("0"));
        // No context came after the start, and two periods of 300 s have passed by the second
        // push.
        QCOMPARE(second.value("context_age_s").toString(), QStringLiteral("600"));
    }

    void linesArriveLabelledAndInOrder() {
        AppContext ctx;
        ctx.terminalId = QStringLiteral("pos-1");
        Order order;
        order.id = QStringLiteral("ord-1");
        order.number = QStringLiteral("17");
        ctx.order = order;
        // Set before seeding, so that the lines share one set of labels and arrive as a single
        // stream.
        sl<ServiceAppContext>()->setContext(ctx);
        seed(20, QStringLiteral("заказ открыт"));
        // Started after the seeding on purpose: lines logged before init() must be shipped too,
        // beginning with seq[0].
        sl<ServiceLogSender>()->init();
        nextPush();

        const QJsonArray streams = accepted();
        QCOMPARE(streams.size(), 1);
        const QJsonObject labels = streams.at(0).toObject().value("stream").toObject();
        QCOMPARE(labels.value("guest_id").toString(), sl<ServiceTerminals>()->terminalId());
        QCOMPARE(labels.value("context_terminalID").toString(), QStringLiteral("pos-1"));
        QCOMPARE(labels.value("context_orderNum").toString(), QStringLiteral("17"));
        QCOMPARE(labels.value("context_orderId").toString(), QStringLiteral("ord-1"));
        const QJsonArray values = streams.at(0).toObject().value("values").toArray();
        QList<int> expected;
        for (int i = 0; i < 20; ++i) expected << i;
        QCOMPARE(sequenceOf(values), expected);
        qint64 previous = 0;
        for (const auto& v : values) {
            // Times travel as strings of nanoseconds. They are too large for a JSON number held as
            // a double to keep exactly, hence toLongLong() on the text. Equal neighbours pass;
            // only a step back fails.
            const qint64 ns = v.toArray().at(0).toString().toLongLong();
            QVERIFY(ns >= previous);
            previous = ns;
        }
        bool firstSeen = false;
        for (const auto& v : values) {
            // Searched for anywhere in the batch, since the sender adds lines of its own and the
            // position is not what is tested.
            firstSeen =
                firstSeen || v.toArray().at(1).toString() ==
                                 QStringLiteral("[TestLogShipping.seed] заказ открыт seq[0]");
        }
        QVERIFY(firstSeen);  // the wrapped message: caller prefix, no time, no level
        QVERIFY(sl<ServiceLogSender>()->lastResult()->success);
        QCOMPARE(sl<ServiceLogSender>()->lastResult()->statusCode, 204);
    }

    // The seeded numbers are 0 to 4 before the outage, 5 to 404 while the server answers 500, and
    // 405 to 1204 while it refuses connections. The last push must end its sequence at 1204 and
    // start it somewhere above 5.
    void downForTwoPeriodsThenEverythingWithinTheBound() {
        auto sender = sl<ServiceLogSender>();
        seed(5, QStringLiteral("before"));
        sender->init();
        nextPush();
        QCOMPARE(accepted().size(), 1);

        m_stub->lokiDown(QStringLiteral("status"), 500);
        seed(400, QStringLiteral("down answering 500"));
        nextPush();
        QVERIFY(!sender->lastResult()->success);
        QCOMPARE(sender->lastResult()->statusCode, 500);
        // The failure is itself logged, with the status and the server's answer, so it joins the
        // buffer and is looked for in the batch sent after recovery.
        QVERIFY(m_services->logContains(QStringLiteral(
            "Ошибка при отправке логов в loki [Ошибка отправки логов код(500) [server is down]]")));

        m_stub->lokiDown(QStringLiteral("refuse"));
        seed(800, QStringLiteral("down refusing"));
        nextPush();
        QVERIFY(!sender->lastResult()->success);
        // Without an HTTP answer there is no status, which the result shows as 0.
        QCOMPARE(sender->lastResult()->statusCode, 0);
        // Qt may send a refused request once more on a fresh connection.
        QVERIFY(m_stub->loki().value("refused").toInt() >= 2);
        // Must be read before the next push, because a successful push reports the count and sets
        // it back to 0.
        const qint64 dropped = sender->droppedUnreported();
        QVERIFY(dropped > 0);

        m_stub->lokiUp();
        nextPush();
        QVERIFY(sender->lastResult()->success);
        const QJsonArray streams = accepted();
        QCOMPARE(streams.size(), 2);
        const QJsonArray values = streams.at(1).toObject().value("values").toArray();
        // The buffer, the drop report and the fleet health line.
        QVERIFY(values.size() <= ServiceLogSender::maxBufferSize + 2);
        // Oldest first out: what arrived is an unbroken run up to the newest seeded line.
        const QList<int> seq = sequenceOf(values);
        QVERIFY(!seq.isEmpty());
        QCOMPARE(seq.last(), m_seq - 1);
        // Dropping from the middle, or sending a kept batch twice, would show up here as a gap or
        // a repeat.
        for (qsizetype i = 1; i < seq.size(); ++i) QCOMPARE(seq.at(i), seq.at(i - 1) + 1);
        QVERIFY(seq.first() > 5);  // the oldest of the down periods did not fit
        // Both failures are in the batch, and the drops are reported at its end.
        QString all;
        for (const auto& v : values) all += v.toArray().at(1).toString() + u'\n';
        QVERIFY(all.contains(QStringLiteral("код(500) [server is down]")));
        QVERIFY(all.contains(QStringLiteral("connection error")));
        // The count in the text has to match the one read before the push, so the report covers
        // exactly the lines lost during the outage.
        QCOMPARE(values.last().toArray().at(1).toString(),
                 ServiceLogSender::droppedReportText(dropped));
        QCOMPARE(sender->droppedUnreported(), 0);
    }

    // A server that refuses every push with 413: the buffer stays bounded, each refused batch
    // goes with a line that counts it, and once the server takes pushes again the next one
    // is accepted, count included.
    void refusedWith413IsDroppedAndCountedThenAccepted() {
        // Differs from the 500 case, where the same lines are sent again: after a 413 the batch is
        // discarded, and only the line with its count remains.
        auto sender = sl<ServiceLogSender>();
        sender->init();
        m_stub->lokiDown(QStringLiteral("status"), 413);
        // The brackets are escaped because they are literal in the message; the only capture is
        // the number of removed lines.
        static const QRegularExpression counted(
            QStringLiteral("Сервер логов отклонил пачку код\\(413\\), удалено логов: (\\d+)"));
        for (int round = 0; round < 2; ++round) {
            seed(1500, QStringLiteral("refused"));
            // Checked straight after seeding, so the bound has to hold while lines come in and not
            // just once a push has emptied the buffer.
            QVERIFY(int(sender->buffer().size()) <= ServiceLogSender::maxBufferSize);
            nextPush();
            QVERIFY(!sender->lastResult()->success);
            QCOMPARE(sender->lastResult()->statusCode, 413);
            // Nothing of the refused batch is left to be tried again ...
            for (const auto& e : sender->buffer())
                QVERIFY2(!e.message.contains(QStringLiteral("refused seq[")),
                         qPrintable(e.message));
            // ... and a line says how much went.
            const QString last = m_services->logLines().last();
            const auto m = counted.match(last);
            QVERIFY2(m.hasMatch(), qPrintable(last));
            QVERIFY(m.captured(1).toInt() >= ServiceLogSender::maxBufferedBeforeAdd);
        }
        QVERIFY(m_stub->loki().value("refused").toInt() >= 2);

        m_stub->lokiUp();
        nextPush();
        QVERIFY(sender->lastResult()->success);
        const QJsonArray values = accepted().last().toObject().value("values").toArray();
        QString all;
        for (const auto& v : values) all += v.toArray().at(1).toString() + u'\n';
        QVERIFY(all.contains(QStringLiteral("Сервер логов отклонил пачку код(413)")));
        QVERIFY(!all.contains(QStringLiteral("refused seq[")));
        // Measured in UTF-8 bytes, not characters: a Cyrillic letter takes two bytes, so the
        // length of the string would understate the body.
        for (const auto& b : m_stub->loki().value("bodies").toArray())
            QVERIFY(b.toString().toUtf8().size() <= ServiceLogSender::maxBodyBytes);
    }

    void noSecretInAnyPushedBody() {
        // Three parts joined by dots, like a real token. The middle part is also looked for alone
        // below, so masking only the ends would not pass.
        const QString bearer = QStringLiteral("eyJhbGciOiJSUzI1NiJ9.c2PcofB6RUVzr9Nn.Zm9vYmFy");
        const QString pin = QStringLiteral("9753");
        logI(QStringLiteral("login {\"username\":\"guest-screen-app\",\"password\":\"") +
             m_stub->password + QStringLiteral("\",\"client_id\":\"x\"}"));
        logI(QStringLiteral("form grant_type=password&password=") + m_stub->password);
        logI(QStringLiteral("token {\"access_token\":\"") + bearer +
             QStringLiteral("\",\"refresh_token\":\"") + bearer + QStringLiteral("\"}"));
        logI(QStringLiteral("header Authorization: Bearer ") + bearer);
        logI(QStringLiteral("connect {\"config\":{\"settingsPin\":\"") + pin +
             QStringLiteral("\"}}"));
        logI(QStringLiteral("log server account ") + m_stub->lokiUser + u':' +
             m_stub->lokiPassword);
        auto sender = sl<ServiceLogSender>();
        sender->init();
        // The first push fails and the second sends the same lines again, so both the first
        // attempt and the retry are checked.
        m_stub->lokiDown(QStringLiteral("status"), 500);
        nextPush();
        m_stub->lokiUp();
        nextPush();
        QVERIFY(sender->lastResult()->success);

        // The form in which the account goes into a Basic Authorization header; masking the plain
        // password alone would not catch it.
        const QString basic = QString::fromLatin1(
            (m_stub->lokiUser + u':' + m_stub->lokiPassword).toUtf8().toBase64());
        const QJsonArray bodies = m_stub->loki().value("bodies").toArray();
        // The stub keeps the bodies of refused pushes as well: one answered with 500 and one
        // accepted.
        QCOMPARE(bodies.size(), 2);
        for (const auto& b : bodies) {
            const QString body = b.toString();
            QVERIFY(body.contains(QStringLiteral("login {")));  // the lines did arrive
            // The first 16 characters of the password are searched for too, so a masked tail with
            // the beginning left in place fails.
            for (const QString& secret :
                 {m_stub->password, m_stub->password.left(16), bearer,
                  QStringLiteral("c2PcofB6RUVzr9Nn"), m_stub->lokiPassword, basic}) {
                QVERIFY2(!body.contains(secret),
                         qPrintable(QStringLiteral("secret in a pushed body")));
            }
            // Four digits may turn up by chance, in a timestamp for instance, so the PIN is looked
            // for only as the value of its key. A log line is a string inside the JSON body, which
            // escapes its quotes; the next check covers the unescaped form.
            QVERIFY(!body.contains(QStringLiteral("\\\"settingsPin\\\":\\\"") + pin));
            QVERIFY(!body.contains(QStringLiteral("\"settingsPin\":\"") + pin));
        }
    }

    // Posts directly, without the log sender, to show that the stub really does refuse bad pushes;
    // otherwise its acceptance in the other tests would prove little.
    void strictServerRefusesWhatLokiRefuses() {
        // The same push the display makes, altered one way at a time.
        const QByteArray auth =
            "Basic " + (m_stub->lokiUser + u':' + m_stub->lokiPassword).toUtf8().toBase64();
        const QByteArray good =
            "{\"streams\":[{\"stream\":{\"guest_id\":\"d\"},\"values\":[[\"1768478400000000000\","
            "\"a\"]]}]}";
        struct Case {
            const char* name;
            QByteArray path, type, org, authorization, body;
            int status;
        };
        // The order matters: the accepted entry, at 12:00:00Z, goes first and the late one last.
        // The late time, 1768470000 s, is 8400 s earlier, 09:40:00Z, and so lies before the
        // 11:00:00Z limit named in the answer.
        const QList<Case> cases = {
            {"accepted", "/loki/api/v1/push/mobile", "application/json", "guest-screen", auth, good,
             204},
            {"other path", "/loki/api/v1/push", "application/json", "guest-screen", auth, good,
             404},
            {"no tenant", "/loki/api/v1/push/mobile", "application/json", "", auth, good, 401},
            {"wrong password", "/loki/api/v1/push/mobile", "application/json", "guest-screen",
             "Basic " + QByteArray("gs-log-pushr:nope").toBase64(), good, 401},
            {"protobuf", "/loki/api/v1/push/mobile", "application/x-protobuf", "guest-screen", auth,
             good, 415},
            {"no streams", "/loki/api/v1/push/mobile", "application/json", "guest-screen", auth,
             "{\"values\":[]}", 400},
            {"time not nanoseconds", "/loki/api/v1/push/mobile", "application/json", "guest-screen",
             auth,
             "{\"streams\":[{\"stream\":{\"guest_id\":\"d\"},\"values\":[[1768478400,\"a\"]]}]}",
             400},
            {"too far behind", "/loki/api/v1/push/mobile", "application/json", "guest-screen", auth,
             "{\"streams\":[{\"stream\":{\"guest_id\":\"d\"},\"values\":[[\"1768470000000000000\","
             "\"old\"]]}]}",
             400},
        };
        QNetworkAccessManager nam;
        for (const auto& c : cases) {
            QNetworkRequest req(QUrl(m_stub->baseUrl() + QString::fromLatin1(c.path)));
            req.setRawHeader("Content-Type", c.type);
            // For the case without a tenant the header is left out altogether, not sent empty.
            if (!c.org.isEmpty()) req.setRawHeader("X-Scope-OrgID", c.org);
            req.setRawHeader("Authorization", c.authorization);
            QNetworkReply* reply = nam.post(req, c.body);
            QVERIFY(waitUntil(clock(), [reply] { return reply->isFinished(); }));
            // Stays 0 if no HTTP answer came, which matches none of the expected codes, so a
            // failed connection can't pass for a refusal.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray answer = reply->readAll();
            reply->deleteLater();
            QVERIFY2(status == c.status, c.name);
            if (QByteArray(c.name) == "too far behind") {
                QVERIFY(
                    answer.contains("entry too far behind, oldest acceptable timestamp is: "
                                    "2026-01-15T11:00:00Z"));
            }
        }
        // Only the accepted push was kept.
        QCOMPARE(accepted().size(), 2);  // the accepted one and the (empty) part of the late one
        QCOMPARE(accepted().at(0).toObject().value("values").toArray().size(), 1);
        // The late push leaves a stream entry but no lines in it, so the refused text was not
        // stored.
        QCOMPARE(accepted().at(1).toObject().value("values").toArray().size(), 0);
    }
};

// Runs the tests under a QCoreApplication, which gives the event loop that networking needs
// without requiring a display.
QTEST_GUILESS_MAIN(TestLogShipping)
#include "test_log_shipping.moc"
