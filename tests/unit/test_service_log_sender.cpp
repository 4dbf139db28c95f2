// Log shipping rules on the fake clock, with a scripted log server: the buffer's bounds, what a
// push sends, and what each kind of answer does to the buffer.
#include <QtTest>
#include <deque>

#include "app/models/app_context.h"
#include "app/services/service_log_sender.h"
#include "test_support.h"

namespace {
const QString kUser = QStringLiteral("gs-log-pushr");
const QString kPassword = QStringLiteral("Lk9+zQ&v7sXp2#w");

struct ScriptedAnswer {
    int status = 204;
    QString body;
    bool noAnswer = false;  // the connection failed
};

// Answers pushes from a script and keeps every request; `during` runs while a push is "on the
// wire", to add records the way the UI loop would meanwhile.
struct ScriptedServer {
    std::deque<ScriptedAnswer> answers;
    std::vector<RequestOptions> requests;
    std::function<void()> during;

    ServiceLogSender::Transport transport() {
        return [this](RequestOptions o) -> QCoro::Task<HttpResponse> {
            return answer(std::move(o));
        };
    }
    QCoro::Task<HttpResponse> answer(RequestOptions o) {
        requests.push_back(o);
        if (during) during();
        ScriptedAnswer a = answers.empty() ? ScriptedAnswer{} : answers.front();
        if (!answers.empty()) answers.pop_front();
        if (a.noAnswer) {
            throw HttpClientError(HttpClientError::Type::connectionError, o, std::nullopt,
                                  QStringLiteral("Connection refused"));
        }
        HttpResponse r;
        r.statusCode = a.status;
        r.bodyBytes = a.body.toUtf8();
        r.request = o;
        co_return r;
    }
    ordered_json lastBody() const {
        return ordered_json::parse(requests.back().body.raw.toStdString());
    }
    QStringList lastLines() const {
        QStringList lines;
        const ordered_json body = lastBody();
        for (const auto& v : body["streams"][0]["values"])
            lines << QString::fromStdString(v[1].get<std::string>());
        return lines;
    }
};

struct Fixture {
    TestServices services;
    ScriptedServer server;
    std::shared_ptr<ServiceLogSender> sender;

    Fixture() {
        sender = std::make_shared<ServiceLogSender>(
            services.schedulerPtr(),
            ServiceLogSender::Settings{QStringLiteral("http://127.0.0.1:9"), kUser, kPassword},
            server.transport());
        sender->guestIdProvider = [] { return QStringLiteral("display-1"); };
        sender->contextProvider = [] { return std::shared_ptr<const AppContext>(); };
        // The sender's own failure lines enter its buffer, as on the display.
        registerLogger(false, {std::make_shared<LogSenderOutput>(sender)});
    }
    FakeScheduler& clock() { return services.scheduler(); }
    void add(const QString& message) {
        sender->addLog(LogRecord{LogLevel::info, message, std::nullopt, {}});
    }
    void push() { awaitTask(sender->sendLogs(), &clock()); }
    QStringList buffered() const {
        QStringList out;
        for (const auto& e : sender->buffer()) out << e.message;
        return out;
    }
};
}  // namespace

class TestServiceLogSender : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boundEvictsOldestAndReportsDrops() {
        Fixture f;
        for (int i = 1; i <= 1001; ++i) f.add(QStringLiteral("line %1").arg(i));
        QCOMPARE(int(f.sender->buffer().size()), 1001);
        QCOMPARE(f.sender->droppedUnreported(), 0);
        f.add(QStringLiteral("line 1002"));
        QCOMPARE(int(f.sender->buffer().size()), 1001);
        QCOMPARE(f.buffered().first(), QStringLiteral("line 2"));
        QCOMPARE(f.buffered().last(), QStringLiteral("line 1002"));
        QCOMPARE(f.sender->droppedUnreported(), 1);

        // The first push fails: its lines stay, and two more drops pile up.
        f.server.answers = {{500, QStringLiteral("down")}, {204, {}}};
        f.push();
        QCOMPARE(f.server.lastLines().size(), 1002);  // 1001 lines and the drop report
        QCOMPARE(f.server.lastLines().last(), ServiceLogSender::droppedReportText(1));
        // The failure line itself entered the buffer and pushed the oldest out.
        QCOMPARE(f.buffered().first(), QStringLiteral("line 3"));
        QCOMPARE(f.sender->droppedUnreported(), 2);

        f.push();
        const QStringList sent = f.server.lastLines();
        QCOMPARE(sent.first(), QStringLiteral("line 3"));
        QCOMPARE(sent.last(), ServiceLogSender::droppedReportText(2));
        QVERIFY(f.buffered().isEmpty());
        QCOMPARE(f.sender->droppedUnreported(), 0);
        QCOMPARE(f.sender->droppedTotal(), 2);
    }

    void answers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("noAnswer");
        QTest::addColumn<bool>("batchKept");
        QTest::addColumn<QString>("errorLine");
        QTest::newRow("204 empties the sent batch") << 204 << false << false << QString();
        QTest::newRow("200 as well") << 200 << false << false << QString();
        QTest::newRow("500 keeps it")
            << 500 << false << true
            << QStringLiteral("Ошибка при отправке логов в loki [Ошибка отправки логов код(500) "
                              "[internal error]]");
        QTest::newRow("no connection keeps it")
            << 0 << true << true
            << QStringLiteral("Ошибка при отправке логов в loki [HttpClientError [connection "
                              "error]: POST http://127.0.0.1:9/loki/api/v1/push/mobile");
    }
    void answers() {
        QFETCH(int, status);
        QFETCH(bool, noAnswer);
        QFETCH(bool, batchKept);
        QFETCH(QString, errorLine);
        Fixture f;
        f.add(QStringLiteral("first"));
        f.add(QStringLiteral("second"));
        f.server.answers = {{status, QStringLiteral("internal error"), noAnswer}};
        f.server.during = [&f] { f.add(QStringLiteral("while on the wire")); };
        f.push();
        QCOMPARE(f.server.lastLines(), (QStringList{"first", "second"}));
        QStringList expected;
        if (batchKept) expected << "first" << "second";
        expected << "while on the wire";
        QCOMPARE(f.buffered().mid(0, expected.size()), expected);
        if (errorLine.isEmpty()) {
            QCOMPARE(f.buffered().size(), expected.size());
        } else {
            QVERIFY(f.services.logContains(errorLine));
            // The failure line is queued for the next push.
            QVERIFY(f.buffered().last().contains(QStringLiteral("Ошибка при отправке логов")));
        }
        QCOMPARE(f.sender->lastResult()->success, !batchKept);
        // The next attempt follows five minutes after this one, whatever the answer.
        QVERIFY(f.sender->isTimerActive());
        const auto pushes = f.server.requests.size();
        f.clock().advance(Millis(299 * 1000));
        QCOMPARE(f.server.requests.size(), pushes);
        f.clock().advance(Millis(1000));
        // The body is built on a worker; the request follows on the loop.
        QTRY_COMPARE(f.server.requests.size(), pushes + 1);
    }

    // A batch the server will never take is dropped with a counted line; a server that asks
    // to wait, or fails itself, gets the batch again.
    void refusedBatchesAreDroppedAndCounted_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("413 too large") << 413 << true;
        QTest::newRow("400 malformed") << 400 << true;
        QTest::newRow("401 credentials") << 401 << true;
        QTest::newRow("408 time-out: again later") << 408 << false;
        QTest::newRow("429 rate limit: again later") << 429 << false;
        QTest::newRow("503 server down: again later") << 503 << false;
    }
    void refusedBatchesAreDroppedAndCounted() {
        QFETCH(int, status);
        QFETCH(bool, dropped);
        Fixture f;
        for (int i = 0; i < 3; ++i) f.add(QStringLiteral("line %1").arg(i));
        f.server.answers = {{status, QStringLiteral("refused")}, {204, {}}};
        f.push();
        QCOMPARE(f.buffered().contains(QStringLiteral("line 0")), !dropped);
        QCOMPARE(f.sender->droppedTotal(), dropped ? 3 : 0);
        QCOMPARE(f.services.logContains(ServiceLogSender::refusedReportText(3, status)), dropped);
        QCOMPARE(f.sender->lastResult()->statusCode, status);
        QVERIFY(f.sender->isTimerActive());
        // The next push carries the count (or the batch again) and empties the buffer.
        f.push();
        const QString sent = f.server.lastLines().join(u'\n');
        QCOMPARE(sent.contains(ServiceLogSender::refusedReportText(3, status)), dropped);
        QCOMPARE(sent.contains(QStringLiteral("line 0")), !dropped);
        QVERIFY(f.sender->lastResult()->success);
        QVERIFY(f.buffered().isEmpty());
    }

    // Bodies stay within the limit however the records are sized, and together carry every
    // record once, in order.
    void pushesAreSplitIntoBoundedBodies_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("chars");
        QTest::addColumn<int>("bodies");
        QTest::newRow("small: one body") << 50 << 100 << 1;
        QTest::newRow("a full buffer of cut records") << 1001 << 20000 << 16;
        QTest::newRow("just over one body") << 70 << 16000 << 2;
    }
    void pushesAreSplitIntoBoundedBodies() {
        QFETCH(int, records);
        QFETCH(int, chars);
        QFETCH(int, bodies);
        Fixture f;
        registerLogger(false);  // only the records under test
        for (int i = 0; i < records; ++i)
            f.add(QStringLiteral("r%1 ").arg(i, 5, 10, QLatin1Char('0')) + QString(chars, u'x'));
        f.push();
        QCOMPARE(int(f.server.requests.size()), bodies);
        QStringList all;
        for (const auto& o : f.server.requests) {
            QVERIFY(o.body.raw.size() <= ServiceLogSender::maxBodyBytes);
            const ordered_json body = ordered_json::parse(o.body.raw.toStdString());
            for (const auto& v : body["streams"][0]["values"])
                all << QString::fromStdString(v[1].get<std::string>()).left(6);
        }
        QCOMPARE(all.size(), records);
        for (int i = 0; i < records; ++i)
            QCOMPARE(all.at(i), QStringLiteral("r%1").arg(i, 5, 10, QLatin1Char('0')));
        QVERIFY(f.buffered().isEmpty());
    }

    void oneRecordIsCutWithAMarker() {
        Fixture f;
        f.add(QString(ServiceLogSender::maxRecordChars, u'a'));
        f.add(QString(ServiceLogSender::maxRecordChars + 1, u'b'));
        f.add(QString(1000000, u'c'));
        const QStringList kept = f.buffered();
        QCOMPARE(kept.at(0).size(), ServiceLogSender::maxRecordChars);
        QCOMPARE(kept.at(1), QString(ServiceLogSender::maxRecordChars, u'b') +
                                 QStringLiteral(" …[обрезано, всего символов 16385]"));
        QVERIFY(kept.at(2).startsWith(QString(ServiceLogSender::maxRecordChars, u'c') +
                                      QStringLiteral(" …[обрезано, всего символов 1000000]")));
    }

    void tooFarBehindDropsExactlyOlderRecords() {
        Fixture f;
        const QDateTime t0 = f.clock().now();
        f.add(QStringLiteral("at 0"));
        f.clock().advance(Millis(10 * 60000));
        f.add(QStringLiteral("at 10"));
        f.clock().advance(Millis(5 * 60000));
        f.add(QStringLiteral("at 15"));  // exactly the limit: kept
        f.clock().advance(Millis(5 * 60000));
        f.add(QStringLiteral("at 20"));
        const QString limit = t0.addSecs(15 * 60).toUTC().toString(Qt::ISODate);
        f.server.answers = {
            {400, QStringLiteral("entry with timestamp 2026-01-15 12:00:00 +0000 UTC ignored, reason: "
                                 "'entry too far behind, oldest acceptable timestamp is: ") +
                      limit + QStringLiteral("' for stream: {guest_id=\"display-1\"},\ntotal "
                                             "ignored: 2 out of 4")}};
        f.push();
        QVERIFY(f.services.logContains(
            QStringLiteral("Удаляем старые логи из-за ошибки таймстемпов")));
        QVERIFY(f.services.logContains(QStringLiteral("Удалено 2 логов старше ") + limit));
        const QStringList left = f.buffered();
        QCOMPARE(left.mid(0, 2), (QStringList{"at 15", "at 20"}));
        QVERIFY(!left.contains(QStringLiteral("at 0")) && !left.contains(QStringLiteral("at 10")));

        // A 400 that names no limit, or a limit that does not parse, removes nothing.
        const auto before = f.sender->buffer().size();
        f.server.answers = {{400, QStringLiteral("entry too far behind, oldest acceptable "
                                                 "timestamp is: 2026-99-99T99:99:99Z")}};
        f.push();
        QVERIFY(f.services.logContains(QStringLiteral("Ошибка парсинга времени из ошибки Loki: ")));
        QVERIFY(f.buffered().contains(QStringLiteral("at 15")));
        QVERIFY(f.sender->buffer().size() > before);
    }

    void dayOldRecordsDropBeforePush() {
        Fixture f;
        f.add(QStringLiteral("yesterday"));
        f.clock().advance(Millis(qint64(ServiceLogSender::maxAgeSeconds) * 1000 + 1000));
        f.add(QStringLiteral("today"));
        f.server.answers = {{500, QStringLiteral("down")}};
        f.push();
        QCOMPARE(f.server.lastLines().size(), 2);  // "today" and the removal line
        QCOMPARE(f.server.lastLines().first(), QStringLiteral("today"));
        QVERIFY(f.server.lastLines().last().endsWith(QStringLiteral("Удалено старых логов: 1")));
        QVERIFY(!f.buffered().contains(QStringLiteral("yesterday")));
    }

    void requestShape() {
        Fixture f;
        registerLogger(false);  // nothing else enters the buffer: it is pushed empty
        f.push();
        QCOMPARE(f.server.requests.size(), size_t(1));
        const RequestOptions& o = f.server.requests.back();
        QCOMPARE(o.method, QStringLiteral("POST"));
        QCOMPARE(o.fullAddress(), QStringLiteral("http://127.0.0.1:9/loki/api/v1/push/mobile"));
        QCOMPARE(o.header(QStringLiteral("Content-Type")).value_or(QString()), QStringLiteral("application/json"));
        QCOMPARE(o.header(QStringLiteral("X-Scope-OrgID")).value_or(QString()), QStringLiteral("guest-screen"));
        QCOMPARE(o.header(QStringLiteral("Authorization")).value_or(QString()),
                 QStringLiteral("Basic ") +
                     QString::fromLatin1((kUser + u':' + kPassword).toUtf8().toBase64()));
        QCOMPARE(QString::fromStdString(f.server.lastBody().dump()),
                 QStringLiteral(R"({"streams":[{"stream":{"guest_id":"display-1"},"values":[]}]})"));

        // Times are nanoseconds since the epoch, as decimal text.
        f.add(QStringLiteral("[ServiceRabbit.onConnected] ok"));
        f.push();
        const auto value = f.server.lastBody()["streams"][0]["values"][0];
        QCOMPARE(QString::fromStdString(value[0].get<std::string>()),
                 QString::number(f.clock().now().toMSecsSinceEpoch()) + QStringLiteral("000000"));
        QCOMPARE(QString::fromStdString(value[1].get<std::string>()),
                 QStringLiteral("[ServiceRabbit.onConnected] ok"));
    }

    void labels_data() {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("labels");
        QTest::newRow("no context") << QString() << R"({"guest_id":"display-1"})";
        QTest::newRow("order without number")
            << R"({"terminalId":"pos-7","order":{"id":"ord-1","number":""}})"
            << R"({"guest_id":"display-1","context_terminalID":"pos-7","context_orderId":"ord-1"})";
        QTest::newRow("full")
            << R"({"terminalId":"pos-7","order":{"id":"ord-1","number":"42"}})"
            << R"({"guest_id":"display-1","context_terminalID":"pos-7","context_orderNum":"42","context_orderId":"ord-1"})";
        QTest::newRow("empty terminal, no order")
            << R"({"terminalId":""})" << R"({"guest_id":"display-1"})";
    }
    void labels() {
        QFETCH(QString, context);
        QFETCH(QString, labels);
        Fixture f;
        std::shared_ptr<const AppContext> ctx;
        if (!context.isEmpty()) {
            const auto j = ordered_json::parse(context.toStdString());
            auto c = std::make_shared<AppContext>();
            c->terminalId = QString::fromStdString(j["terminalId"].get<std::string>());
            if (j.contains("order")) {
                Order order;
                order.id = QString::fromStdString(j["order"]["id"].get<std::string>());
                order.number = QString::fromStdString(j["order"]["number"].get<std::string>());
                c->order = order;
            }
            ctx = c;
        }
        f.sender->contextProvider = [ctx] { return ctx; };
        QCOMPARE(QString::fromStdString(f.sender->getStreamLabels().dump()), labels);
    }

    void noSecretLeavesInALine() {
        Fixture f;
        f.add(QStringLiteral(R"(login body {"username":"svc","password":"hunter2-secret"})"));
        f.add(QStringLiteral("grant_type=password&username=svc&password=hunter2-secret"));
        f.add(QStringLiteral("Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.tokentokentoken"));
        f.add(QStringLiteral(R"(connect {"settingsPin":"4321"})"));
        f.add(QStringLiteral("quoted our own: ") + kPassword);
        f.server.answers = {{401, QStringLiteral("bad credentials for ") + kUser + u':' +
                                      kPassword}};
        f.push();
        f.push();
        const QString basic = QString::fromLatin1((kUser + u':' + kPassword).toUtf8().toBase64());
        for (const auto& o : f.server.requests) {
            const QString body = QString::fromUtf8(o.body.raw);
            for (const QString& secret :
                 {QStringLiteral("hunter2-secret"), QStringLiteral("tokentokentoken"),
                  QStringLiteral("4321"), kPassword, basic}) {
                QVERIFY2(!body.contains(secret), qPrintable(secret));
            }
        }
        QVERIFY(f.server.lastLines().join(u'\n').contains(QStringLiteral("Ошибка отправки логов код(401)")));
    }

    void firstPushFiveMinutesAfterInit() {
        Fixture f;
        f.clock().advance(Millis(3600 * 1000));
        QVERIFY(f.server.requests.empty());  // collecting only, until the home screen opens
        f.sender->init();
        f.clock().advance(ServiceLogSender::sendPeriod - Millis(1));
        QVERIFY(f.server.requests.empty());
        f.clock().advance(Millis(1));
        QTRY_COMPARE(f.server.requests.size(), size_t(1));
        QTRY_VERIFY(!f.sender->isSending());
        // A second init re-arms instead of adding a timer.
        f.sender->init();
        f.sender->init();
        f.clock().advance(ServiceLogSender::sendPeriod);
        QTRY_COMPARE(f.server.requests.size(), size_t(2));
        QTest::qWait(50);
        QCOMPARE(f.server.requests.size(), size_t(2));
    }
};

QTEST_GUILESS_MAIN(TestServiceLogSender)
#include "test_service_log_sender.moc"
