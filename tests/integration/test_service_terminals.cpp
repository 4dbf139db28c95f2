/*
 * Tests the terminal service over real HTTP to a local stub, with a fake clock and with broker
 * clients and alerts that the test can inspect. Each test builds its own Link, pairs it where
 * needed, fetches a token and then connects and subscribes. Connecting saves the answer and starts
 * the broker listener; a successful subscribe passes the context it receives to ServiceAppContext
 * and leaves a renewal timer pending. The timer tests move the fake clock and count the requests
 * the stub has seen, so HTTP work runs on the real event loop while waiting periods cost almost no
 * time.
 */
#include <QtTest>

#include "app/app.h"
#include "app/models/errors.h"
#include "app/services/alert_presenter.h"
#include "app/services/service_app_context.h"
#include "app/services/service_auth.h"
#include "app/services/service_connection_health.h"
#include "app/services/service_device.h"
#include "app/services/service_payloads.h"
#include "app/services/service_rabbit.h"
#include "app/services/service_rabbit_link.h"
#include "app/services/service_terminals.h"
#include "stub_app.h"
#include "support/libs/rest/request_exception.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"

namespace {
// The status fills %1 and the extra text goes in unescaped just before the closing brace. Extra
// text must therefore start with a comma, as in ",\"result\":{...}"; an empty string gives an
// answer without a result.
QString taskAnswer(int status, const QString& extra) {
    return QStringLiteral(
               "{\"id\":\"t\",\"terminal_id\":\"pos-terminal-1\",\"component_key\":\"iiko-plugin\","
               "\"relative_expiration\":60,\"method\":\"guest_screen_subscribe\",\"status\":%1,"
               "\"updated_at\":\"2026-01-15T12:00:00Z\",\"created_at\":\"2026-01-15T12:00:00Z\"%2}")
        .arg(status)
        .arg(extra);
}

// Keeps the requests instead of showing them. show() finishes at once, so to the caller each popup
// looks as if it had been closed immediately.
class RecordingAlerts : public AlertPresenter {
public:
    bool hasContext() const override { return withContext; }
    QCoro::Task<void> show(AlertRequest request) override {
        shown.push_back(request);
        co_return;
    }
    bool withContext = true;
    std::vector<AlertRequest> shown;
};

struct Link : StubApp {
    std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();

    // Sets the PIN expected before pairing and swaps in the recording alerts, both before a test
    // body fetches its services.
    Link() {
        config->values.insert(QStringLiteral("device/default_settings_pin"),
                              QStringLiteral("2580"));
        replace<AlertPresenter>(alerts);
    }

    // Real HTTP on the real loop while the fake clock runs ten times faster than the real one.
    template <class T>
    T drive(QCoro::Task<T> task) {
        // An exception thrown inside the task comes out of this call, which is what lets the
        // failure tests catch it around drive().
        return awaitTask(std::move(task), &services.scheduler(), 20000, 10);
    }

    // The stub's request list grows over the whole test, so callers remember an earlier count and
    // compare against it instead of expecting an absolute number.
    int taskRequests() {
        int n = 0;
        for (const auto& v : stub.requests()) {
            if (v.toObject().value("path").toString().endsWith(QStringLiteral("/tasks"))) ++n;
        }
        return n;
    }

    // Lets the event loop carry out what a timer firing started.
    void settle() {
        // At most 40 rounds of 5 ms, and a round ends early when no events are pending. This is no
        // guarantee that a request has completed, so checks on its outcome still poll.
        for (int i = 0; i < 40; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    void advanceAndSettle(Millis by) {
        // Moving the fake clock fires the timers that are due, but the HTTP requests they start
        // need the real event loop, so settle() has to follow.
        services.scheduler().advance(by);
        QTRY_VERIFY_WITH_TIMEOUT(true, 10);
        settle();
    }

    // Call it before subscribing: this is the context the stub puts into its subscribe answer.
    void seedContext() {
        stub.post(QStringLiteral("/_stub/context"),
                  QJsonObject{{"terminalId", "pos-terminal-1"},
                              {"currentIikoScreen", "OrderScreen"},
                              {"orderOpened", true},
                              {"order", QJsonObject{{"id", "order-1"}, {"status", "New"}}}});
    }
};
}  // namespace

class TestServiceTerminals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The id is a random (version 4) UUID written to storage. The second service instance reads
    // the same storage in init(), so an equal id shows it was restored and not generated again,
    // even after clear().
    void terminalIdMadeOnceAndKept() {
        Link link;
        auto terminals = sl<ServiceTerminals>();
        const QString id = terminals->terminalId();
        QCOMPARE(QUuid::fromString(id).version(), QUuid::Random);
        QCOMPARE(sl<ToolsStorage>()->getString(ServiceTerminals::keyTerminalId), id);
        terminals->clear();  // unpairing keeps the id
        ServiceTerminals again(link.services.schedulerPtr());
        again.init();
        QCOMPARE(again.terminalId(), id);
    }

    // A stored value that cannot be read, from a broken one to one nested far deeper than any
    // record (refused before anything walks it), counts as none.
    void brokenStoredAnswerCountsAsNone_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("payload");
        // The first value lacks its closing brace, and the second is valid JSON but an array where
        // an object is expected.
        QTest::newRow("broken") << QStringLiteral("{\"id\": 5") << QStringLiteral("[]");
        // The brackets match, so the text is well formed and its depth alone must lead to the
        // refusal.
        const QString deep = QString(100000, u'[') + QString(100000, u']');
        QTest::newRow("100000 deep") << QStringLiteral("{\"id\":") + deep + u'}'
                                     << QStringLiteral("{\"payload\":") + deep + u'}';
    }
    void brokenStoredAnswerCountsAsNone() {
        QFETCH(QString, answer);
        QFETCH(QString, payload);
        Link link;
        // The values go into storage first because init() is what reads them. New service objects
        // are used since those registered in the app were set up before the bad values existed.
        sl<ToolsStorage>()->putString(ServiceTerminals::keyStorage, answer);
        sl<ToolsStorage>()->putString(ServicePayloads::keyPayload, payload);
        ServiceTerminals terminals(link.services.schedulerPtr());
        terminals.init();
        QVERIFY(!terminals.connectData());
        ServicePayloads payloads;
        payloads.init();
        QVERIFY(!payloads.payload());
        QVERIFY(link.services.logContains(QStringLiteral("stored connect answer cannot be read")));
        QVERIFY(link.services.logContains(QStringLiteral("stored payload cannot be read")));
    }

    // Follows the normal path in one go and checks which PIN counts at each stage: the configured
    // 2580 before pairing, 4321 from the connect answer, then the value of a later configuration
    // update.
    void connectSubscribeAndPin() {
        Link link;
        auto terminals = sl<ServiceTerminals>();
        QCOMPARE(terminals->getSettingsPin(), QStringLiteral("2580"));  // not paired: the setting
        link.pair();
        link.seedContext();
        link.drive(sl<ServiceAuth>()->getNewToken(false));

        // One call does three things checked below: it keeps the answer in memory, saves it under
        // keyStorage and starts the listener with the broker settings it contains.
        const ConnectResponse answer = link.drive(terminals->sendConnect(false));
        QCOMPARE(terminals->connectData()->id, terminals->terminalId());
        QCOMPARE(terminals->getSettingsPin(), QStringLiteral("4321"));
        QVERIFY(sl<ToolsStorage>()->getStringNullable(ServiceTerminals::keyStorage));
        QCOMPARE(link.amqp.clients.size(), std::size_t(1));  // the listener started on the answer
        QCOMPARE(link.amqp.last().settings.virtualHost, answer.rabbitMqConfig.vhost);

        // Empty device name: only the operating system goes along.
        QJsonObject connectBody;
        // Looks through the requests the stub received and keeps the body of the last connect
        // call.
        for (const auto& v : link.stub.requests()) {
            const auto o = v.toObject();
            if (o.value("path").toString().endsWith(QStringLiteral("/connect")))
                connectBody = QJsonDocument::fromJson(o.value("body").toString().toUtf8()).object();
        }
        QCOMPARE(connectBody.value("attributes").toArray(),
                 (QJsonArray{QJsonObject{{"key", "Device.os"}, {"value", "windows"}}}));

        const auto task = link.drive(terminals->sendSubscribe());
        // An empty result would mean the subscribe was skipped, so this comes before the status is
        // read.
        QVERIFY(task);
        QCOMPARE(task->status, 3);
        QVERIFY(sl<ServiceAppContext>()->context());
        QCOMPARE(sl<ServiceAppContext>()->context()->currentIikoScreen,
                 QStringLiteral("OrderScreen"));
        QVERIFY(link.services.logContains(QStringLiteral(
            "sendSubscribe[ручной] контекст применен terminalIdКонтекста[pos-terminal-1] "
            "currentIikoScreen[OrderScreen] orderOpened[true]")));
        // A successful subscribe notes its time, from which the renewal window is measured, and
        // leaves the timer armed.
        QVERIFY(terminals->subscribedAt());
        QVERIFY(terminals->isSubscriptionTimerPending());

        // Neither the broker password nor the PIN reaches the log.
        for (const auto& line : link.services.logLines()) {
            QVERIFY2(!line.contains(answer.rabbitMqConfig.password), qPrintable(line));
            QVERIFY2(!lineShowsNumber(line, QStringLiteral("4321")), qPrintable(line));
        }

        // A configuration update changes the PIN in memory only.
        TerminalConfigData update;
        // An empty PIN is a value of its own: it replaces 4321 and does not fall back to the
        // configured 2580.
        update.settingsPin = QString();
        terminals->updateConfig(update);
        QCOMPARE(terminals->getSettingsPin(), QString());
        // A new instance restores the saved connect answer, still with 4321, which shows that the
        // update was not written to storage.
        ServiceTerminals restarted(link.services.schedulerPtr());
        restarted.init();
        QCOMPARE(restarted.getSettingsPin(), QStringLiteral("4321"));
    }

    // Goes through the ways a subscribe can end: skipped, answered without a context, refused by
    // status, unreadable, and failed at HTTP level. Each fault is limited to one call, so it
    // cannot leak into the next case.
    void subscribeOutcomes() {
        Link link;
        auto terminals = sl<ServiceTerminals>();
        // Without pairing: no request, no failure.
        QVERIFY(!link.drive(terminals->sendSubscribe()));
        QVERIFY(link.services.logContains(
            QStringLiteral("sendSubscribe[ручной] пропущен: pluginConnectionData == null")));
        QCOMPARE(link.taskRequests(), 0);

        link.pair();
        link.drive(sl<ServiceAuth>()->getNewToken(false));
        // Status 3 without a result leaves the context alone.
        link.stub.fault(QStringLiteral("/tasks"), QStringLiteral("status"), 200, 0, 1,
                        taskAnswer(3, QString()));
        // Status 3 counts as success even without a result, so the task is returned and no
        // exception is thrown.
        QVERIFY(link.drive(terminals->sendSubscribe()));
        QVERIFY(!sl<ServiceAppContext>()->context());

        // HTTP itself succeeds here with 200; the failure lies in the task's status 2. The text in
        // result.message must travel into the exception and the log.
        link.stub.fault(QStringLiteral("/tasks"), QStringLiteral("status"), 200, 0, 1,
                        taskAnswer(2, QStringLiteral(",\"result\":{\"message\":\"POS is busy\"}")));
        try {
            link.drive(
                terminals->sendSubscribe(ServiceTerminals::sourceManual, true, false, false));
            QFAIL("status 2 must fail");
        } catch (const FailedSubscribeError& e) {
            QCOMPARE(e.message(), std::optional<QString>(QStringLiteral("POS is busy")));
        }
        QVERIFY(
            link.services.logContains(QStringLiteral("sendSubscribe[ручной] завершился неуспешно "
                                                     "по статусу status[2] result[POS is busy]")));

        // An answer nested 100 000 deep is no JSON we read: the subscribe fails, nothing crashes.
        link.stub.fault(QStringLiteral("/tasks"), QStringLiteral("status"), 200, 0, 1,
                        QString(100000, u'[') + QString(100000, u']'));
        // Any standard exception will do, as the point is that the subscribe fails in an orderly
        // way and the context stays empty.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 link.drive(terminals->sendSubscribe(ServiceTerminals::sourceManual,
                                                                     true, false, false)));
        QVERIFY(!sl<ServiceAppContext>()->context());

        link.stub.fault(QStringLiteral("/tasks"), QStringLiteral("status"), 500, 0, 1);
        // An HTTP 500 surfaces as RequestException, unlike the FailedSubscribeError raised for a
        // refused task inside a 200 answer.
        QVERIFY_THROWS_EXCEPTION(RequestException,
                                 link.drive(terminals->sendSubscribe(ServiceTerminals::sourceManual,
                                                                     true, false, false)));
        QVERIFY(link.services.logContains(
            QStringLiteral("sendSubscribe[ручной] ошибка запроса elapsedMs[")));
    }

    // A context from the broker that lands while a subscribe is out is newer than the
    // subscribe's answer: the answer must not put the older state back on glass.
    void subscribeAnswerYieldsToNewerBrokerContext() {
        Link link;
        auto terminals = sl<ServiceTerminals>();
        link.pair();
        link.seedContext();  // what the subscribe answers: OrderScreen
        link.drive(sl<ServiceAuth>()->getNewToken(false));
        link.drive(terminals->sendConnect(false));
        // The listener's start-up runs on the fake clock, so time must move before the connection
        // is up and messages can be delivered.
        link.advanceAndSettle(Millis(2000));  // the listener's consumer runs
        QVERIFY(sl<ServiceRabbit>()->isConnected());

        // Holds back the next task answer, leaving a gap in which the broker message can arrive
        // first.
        link.stub.fault(QStringLiteral("/tasks"), QStringLiteral("delay"), 200, 300, 1);
        // A QCoro task starts running as soon as it is called, so the subscribe is already under
        // way when the message is delivered below; drive() later only waits for its end.
        auto subscribing =
            terminals->sendSubscribe(ServiceTerminals::sourceManual, true, false, false);
        ordered_json context = {{"terminalId", "pos-terminal-1"},
                                {"currentIikoScreen", "FromBroker"},
                                {"orderOpened", true}};
        // Wraps the context the way the broker sends it. The terminal id must be this display's
        // own, since messages for another display are ignored, and the creation time comes from
        // the fake clock the services run on.
        ordered_json message = {
            {"method", "create_task"},
            {"data",
             {{"id", "t"},
              {"terminal_id", terminals->terminalId().toStdString()},
              {"component_key", "guest-screen-app"},
              {"method", "gs_update_context"},
              {"payload", context},
              {"created_at",
               link.services.scheduler().now().toString(Qt::ISODateWithMs).toStdString()}}}};
        link.amqp.last().deliver(QByteArray::fromStdString(message.dump()));
        // No event loop turn lies between delivery and this check: the context is applied within
        // deliver() itself.
        QCOMPARE(sl<ServiceAppContext>()->context()->currentIikoScreen,
                 std::optional<QString>(QStringLiteral("FromBroker")));

        const auto answer = link.drive(std::move(subscribing));
        // The late answer still counts as a success; what it loses is the right to overwrite the
        // context.
        QVERIFY(answer && answer->status == 3);
        QCOMPARE(sl<ServiceAppContext>()->context()->currentIikoScreen,
                 std::optional<QString>(QStringLiteral("FromBroker")));
        QVERIFY(link.services.logContains(QStringLiteral(
            "sendSubscribe[ручной] контекст не применен: за время запроса применен более новый "
            "контекст от брокера")));
        // The subscribe itself succeeded: the timer chain runs on.
        QVERIFY(terminals->isSubscriptionTimerPending());

        // With nothing from the broker meanwhile, the answer is applied as before.
        link.drive(terminals->sendSubscribe(ServiceTerminals::sourceManual, true, false, false));
        QCOMPARE(sl<ServiceAppContext>()->context()->currentIikoScreen,
                 std::optional<QString>(QStringLiteral("OrderScreen")));
    }

    // The rows fit three quarters of the configured minutes, rounded to the nearest whole number:
    // 240 gives 180, 10 gives 7.5 and so 8, 1 gives 0.75 and so 1, 2 gives 1.5 and so 2. An absent
    // setting gives the same window as 240.
    void windowMinutes_data() {
        QTest::addColumn<int>("configured");  // -1: absent
        QTest::addColumn<int>("window");
        QTest::newRow("absent") << -1 << 180;
        QTest::newRow("240") << 240 << 180;
        QTest::newRow("10 rounds up") << 10 << 8;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("2 half away from zero") << 2 << 2;
    }
    void windowMinutes() {
        QFETCH(int, configured);
        QFETCH(int, window);
        // The int column cannot express a missing value, so a negative number is turned into
        // nullopt here.
        const auto minutes = configured < 0 ? std::nullopt : std::optional<qint64>(configured);
        QCOMPARE(ServiceTerminals::subscriptionWindowMinutes(minutes), qint64(window));
    }

    // Checks both sides of the window's edge: a firing at exactly 180 minutes sends nothing, while
    // one at 181 renews the subscription.
    void timerRenewsOnlyStaleSubscriptions() {
        Link link;
        auto terminals = sl<ServiceTerminals>();
        link.pair();
        link.seedContext();
        link.drive(sl<ServiceAuth>()->getNewToken(false));
        link.drive(terminals->sendConnect(false));
        // Works on a copy of the connect answer and puts it back without a session time-out, so
        // the window does not depend on what the stub's answer contained.
        ConnectResponse answer = *terminals->connectData();
        TerminalConfigData data;  // session time-out absent: 180-minute window
        answer.config.data = data;
        terminals->setData(answer);

        // Marks the present moment as the last success; the 179, 180 and 181 minutes below are
        // counted from here.
        terminals->updateSubscribedAt();
        const int before = link.taskRequests();
        link.services.scheduler().advance(std::chrono::minutes(179));
        // Started after the jump, so its 60-second period ends at 179 + 1 = 180 minutes.
        terminals->startSubscriptionTimer();
        link.advanceAndSettle(std::chrono::seconds(60));  // 180 minutes: still inside the window
        link.settle();
        QCOMPARE(link.taskRequests(), before);
        QVERIFY(link.services.logContains(QStringLiteral(
            "_onSubscriptionTimerFire пропуск sendSubscribe: подписка еще актуальна")));
        // A firing that sends nothing must still arm the next one, or the subscription would never
        // be renewed.
        QVERIFY(terminals->isSubscriptionTimerPending());

        link.advanceAndSettle(std::chrono::seconds(60));  // now 181 minutes after the last success
        // Exactly one more request: the stale subscription is renewed once and not repeated.
        QTRY_COMPARE_WITH_TIMEOUT(link.taskRequests(), before + 1, 10000);
        QTRY_VERIFY(
            link.services.logContains(QStringLiteral("sendSubscribe[таймер] ответ status[3]")));
    }

    // The first failure starts a recovery phase with a retry every five minutes. When the trouble
    // has lasted 60 minutes a popup takes over and the retries end.
    void recoveryEveryFiveMinutesThenPopupOnce() {
        Link link;
        auto terminals = sl<ServiceTerminals>();
        link.pair();
        link.drive(sl<ServiceAuth>()->getNewToken(false));
        link.drive(terminals->sendConnect(false));
        // Given without a call limit, this fault stays active until the stub's faults are deleted
        // near the end of the test.
        link.stub.fault(QStringLiteral("/tasks"), QStringLiteral("status"),
                        500);  // every call fails

        terminals->startSubscriptionTimer();  // never subscribed: the first firing subscribes
        link.advanceAndSettle(std::chrono::seconds(60));
        QTRY_VERIFY(terminals->errorSince());
        QTRY_VERIFY(link.services.logContains(
            QStringLiteral("Восстановление _onSubscriptionTimerFire: повтор через [5] минут "
                           "elapsedМинут[0] лимитМинут[60]")));
        // Taken after the first failed attempt has been logged, so the counts below cover retries
        // alone.
        const int afterFirst = link.taskRequests();

        // Stopping one second short and then adding it pins the interval at 300 seconds: a shorter
        // one fails the first comparison, a longer one the second.
        link.advanceAndSettle(std::chrono::seconds(299));
        QCOMPARE(link.taskRequests(), afterFirst);
        link.advanceAndSettle(std::chrono::seconds(1));
        QTRY_COMPARE(link.taskRequests(), afterFirst + 1);

        // The retry at 5 minutes is already done, so the eleventh round reaches 5 + 11 * 5 = 60
        // minutes, the limit. The twelfth is a reserve, and the loop ends as soon as an alert is
        // recorded.
        for (int i = 0; i < 12 && link.alerts->shown.empty(); ++i) {
            link.advanceAndSettle(std::chrono::seconds(300));
            link.settle();
        }
        QTRY_COMPARE(link.alerts->shown.size(), std::size_t(1));
        QCOMPARE(link.alerts->shown.front().title, QStringLiteral("Что-то пошло не так"));
        QCOMPARE(link.alerts->shown.front().buttonText, QStringLiteral("Повторить"));
        // The popup cannot be closed by tapping beside it, which leaves its button as the way on.
        QVERIFY(!link.alerts->shown.front().barrierDismissible);
        QVERIFY(link.services.logContains(QStringLiteral(
            "Ошибка _onSubscriptionTimerFire не устранена за [60] минут, показываем popup")));
        // Thirty minutes would hold six more retry intervals, enough for a leftover timer to show
        // itself.
        link.advanceAndSettle(std::chrono::minutes(30));
        QCOMPARE(link.alerts->shown.size(), std::size_t(1));  // no timer left after the popup

        // A success from any source clears the error count.
        QNetworkAccessManager nam;
        QNetworkRequest clearFaults(QUrl(link.stub.baseUrl() + QStringLiteral("/_stub/faults")));
        // The caller owns the reply, hence the unique_ptr. It is declared after the manager and so
        // destroyed before it. The fault must be gone before the next subscribe, which would
        // otherwise fail with 500 again.
        std::unique_ptr<QNetworkReply> reply(nam.deleteResource(clearFaults));
        QTRY_VERIFY(reply->isFinished());
        // Uses the reconnect source on purpose: the error was recorded by the timer, yet a success
        // from elsewhere has to clear it.
        link.drive(
            terminals->sendSubscribe(ServiceTerminals::sourceRabbitReconnect, true, false, false));
        QVERIFY(!terminals->errorSince());
    }
};

QTEST_GUILESS_MAIN(TestServiceTerminals)
#include "test_service_terminals.moc"
