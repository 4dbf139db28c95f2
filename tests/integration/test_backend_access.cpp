// Login, token renewal, the REST clients, the request framework and failure reports against
// the running stand-in back end, over real HTTP on 127.0.0.1.
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QtTest>

#include "app/api/auth_rest_client.h"
#include "app/api/payloads_rest_client.h"
#include "app/api/request.h"
#include "app/api/terminals_rest_client.h"
#include "app/services/service_auth.h"
#include "app/services/service_payloads.h"
#include "backend_stub.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"

namespace {
// The code init stores the payload under. Another code, such as the 999999 used further down, gets
// the 404 answer.
const QString kCode = QStringLiteral("246810");
// Serves as a prefix for counting requests and placing faults; with kCode appended it is the exact
// path of a request.
const QString kPayloadPath = QStringLiteral("/api/v1/payload/");

// The tests compare with the 120 seconds, and the terminal and component under connection are the
// pair that tasks can be sent to.
const char* kRootPayload = R"({"seconds_left": 120, "payload": {
  "connection": {"terminal_id": "pos-1", "component_name": "iiko-plugin"},
  "terminal_info": {"terminal": {"id": "t1", "name": "Касса 1"}, "terminal_group": {"id": "g1", "name": "Зал"},
                    "restaurant": {"name": "Ресторан", "company_name": "ООО Ромашка", "address": "ул. Ленина, 1"}}}})";

// Takes the place of the real alert, so a test can check which titles were shown, or that there
// were none. It answers true each time.
class RecordingAlert : public ErrorAlertPresenter {
public:
    bool showErrorAlert(const QString& title, const QString& debugMessage) override {
        titles << title;
        debug << debugMessage;
        return true;
    }
    QStringList titles, debug;
};

// Steps in at two moments of a finished reply that a slow machine can hit: while the caller's
// resumption is still queued, and just before the reply is deleted.
class FinishedReplyHook : public QObject {
public:
    explicit FinishedReplyHook(QString path) : m_path(std::move(path)) {}
    // Set both before installing the filter: calling an empty std::function throws.
    std::function<void(QNetworkReply*)> beforeResume, beforeDelete;
    // Becomes null when the reply is destroyed, which lets the test wait for the deletion itself
    // and not just for the request to delete.
    QPointer<QNetworkReply> reply;
    bool resumeSeen = false, deleteSeen = false;

    // Installed on the application, so it sees events before the objects they are meant for. It
    // returns false throughout: the event still arrives, only after the callback has run.
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* r = qobject_cast<QNetworkReply*>(o);
        // Other replies (the login's) may see late internal calls of their own.
        if (!r || !r->isFinished() || r->url().path() != m_path) return false;
        // A queued slot call arrives as a MetaCall event. The first one after the reply has
        // finished is the moment between the answer being in and the caller going on.
        if (e->type() == QEvent::MetaCall && !resumeSeen) {
            // Set before the callback, so that events it sets off can't enter this branch again.
            resumeSeen = true;
            reply = r;
            beforeResume(r);
        } else if (e->type() == QEvent::DeferredDelete && r == reply && !deleteSeen) {
            deleteSeen = true;
            beforeDelete(r);
        }
        return false;
    }

private:
    QString m_path;
};

// Runs the loop (real I/O, due fake timers) until the predicate holds.
bool waitUntil(FakeScheduler& scheduler, const std::function<bool()>& done, int timeoutMs = 8000) {
    // The limit is measured in real time, because the fake clock stands still here: runDue fires
    // what is already due and moves nothing forward.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        scheduler.runDue();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Asks once more, so a condition met in the last pass still counts. The predicate therefore
    // has to bear being called repeatedly.
    return done();
}

// Turns a call into a number: 0 when it succeeds, the HTTP status when the server refused it, -1
// when there was no answer. Other exceptions pass through and fail the test.
int statusOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const HttpClientError& e) {
        return e.response ? e.response->statusCode : -1;
    }
    return 0;
}
}  // namespace

class TestBackendAccess : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendStub> m_stub;
    std::unique_ptr<TestServices> m_services;
    std::shared_ptr<RecordingAlert> m_alert;
    // Counts calls of the hook that init puts into ServiceAuth; a test can then prove that the app
    // was not cleared.
    int m_clearAppCalls = 0;

    // Valid only between init and cleanup, since the scheduler belongs to the services of the
    // current test.
    FakeScheduler& clock() { return m_services->scheduler(); }
    template <class T>
    T run(QCoro::Task<T> task) {
        // Drives the event loop and the fake clock until the task ends. An exception from the task
        // comes out here, which statusOf and the checks for thrown exceptions depend on.
        return awaitTask(std::move(task), &clock());
    }
    // Goes straight to the client, so a failure is thrown; through Request it comes back in the
    // details and may raise an alert.
    RootPayload fetchPayload(const QString& code = kCode) {
        return run(sl<PayloadsRestClient>()->getPayload(code));
    }
    // Request gets a function that makes the call, not a call already under way, so nothing is
    // sent before send. The code is captured by value because the function outlives this one.
    std::shared_ptr<Request<RootPayload>> payloadRequest(const QString& code = kCode) {
        return std::make_shared<Request<RootPayload>>(
            [code] { return sl<PayloadsRestClient>()->getPayload(code); });
    }
    QString accessToken() { return sl<ServiceAuth>()->authData()->accessToken; }
    // Counts what reached the server, repeats included: a call refused once and then repeated adds
    // 2.
    int payloadRequestsSeen() {
        int n = 0;
        for (const auto& r : m_stub->requests())
            n += r.toObject().value("path").toString().startsWith(kPayloadPath);
        return n;
    }

private Q_SLOTS:
    // One back end serves the whole class; init clears its state before each test, so counts of
    // logins and requests start from nothing.
    void initTestCase() { m_stub = std::make_unique<BackendStub>(); }
    void cleanupTestCase() { m_stub.reset(); }

    void init() {
        m_stub->reset();
        m_stub->post(QStringLiteral("/_stub/payloads/") + kCode,
                     QJsonDocument::fromJson(QByteArray(kRootPayload)).object());
        // The configuration comes from the running stub, so the addresses the clients read below
        // lead to it.
        m_services = std::make_unique<TestServices>(TestConfig::forStub(*m_stub));
        auto& r = ServiceRegistry::instance();
        // Lazy registration builds the service at its first use. A test can therefore replace the
        // configuration or a client beforehand, as several below do.
        r.registerLazySingleton<ServiceAuth>([this] {
            auto auth = std::make_shared<ServiceAuth>();
            auth->clearAppHook = [this] { ++m_clearAppCalls; };
            return auth;
        });
        r.registerLazySingleton<ServicePayloads>(
            [] { return std::make_shared<ServicePayloads>(); });
        r.registerLazySingleton<AuthRestClient>([] {
            return std::make_shared<AuthRestClient>(sl<Config>()->authBaseUrl(),
                                                    sl<Config>()->clientId());
        });
        r.registerLazySingleton<PayloadsRestClient>(
            [] { return std::make_shared<PayloadsRestClient>(sl<Config>()->payloadsBaseUrl()); });
        r.registerLazySingleton<TerminalsRestClient>(
            [] { return std::make_shared<TerminalsRestClient>(sl<Config>()->terminalsBaseUrl()); });
        r.registerLazySingleton<ErrorReportingClient>(
            [] { return std::make_shared<ErrorReportingClient>(); });
        // Shares the scheduler of the test, so its delays pass only when the fake clock is moved.
        r.registerLazySingleton<ToolsProgressIndicator>([this] {
            return std::make_shared<ToolsProgressIndicator>(m_services->schedulerPtr());
        });
        m_alert = std::make_shared<RecordingAlert>();
        // The registry gets the very object the test keeps, so alerts raised deep inside a request
        // can be read from m_alert.
        r.registerSingleton<ErrorAlertPresenter>(m_alert);
        m_clearAppCalls = 0;
        // The storage is initialised before a test can log in, because the token is written to it.
        run(sl<ToolsStorage>()->init());
        ErrorReportingOptions options;
        // Failure reports go to the stub as well, where they can be read back as envelopes.
        options.dsn = sl<Config>()->errorReportingDsn();
        run(sl<ErrorReportingClient>()->init(options));
    }

    void cleanup() { m_services.reset(); }

    void loginStoresToken() {
        const AuthData auth = run(sl<ServiceAuth>()->getNewToken(false));
        QVERIFY(!auth.accessToken.isEmpty());
        QVERIFY(sl<ServiceAuth>()->isContainsToken());
        QCOMPARE(m_stub->logins(), 1);
        // Compares the stored record and not only the object in memory, since the record is what a
        // restart reads.
        const QString stored = sl<ToolsStorage>()->getString(ServiceAuth::keyStorageAuthData);
        QCOMPARE(AuthData::fromJson(ordered_json::parse(stored.toStdString())).accessToken,
                 auth.accessToken);

        // A restart restores it.
        ServiceAuth restored;
        // A second instance outside the registry shares only the storage with the first, so the
        // token can have come from nowhere else.
        restored.init();
        QCOMPARE(restored.authData()->accessToken, auth.accessToken);
        QVERIFY(m_services->logContains(QStringLiteral("Вызван {\"access_token\":\"***\"")));
    }

    void refusedLoginFailsWithApiError() {
        // A complete configuration with one wrong value replaces the registered one before the
        // first login, so the refusal comes from the server and not from an incomplete setup.
        auto config = TestConfig::forStub(*m_stub);
        config->values[QStringLiteral("backend/service_password")] =
            QStringLiteral("wrong-password");
        ServiceRegistry::instance().registerSingleton<Config>(config);
        QVERIFY_THROWS_EXCEPTION(RequestException, run(sl<ServiceAuth>()->getNewToken(false)));
        QVERIFY(!sl<ServiceAuth>()->isContainsToken());
        QVERIFY(m_alert->titles.isEmpty());  // the login shows nothing itself
    }

    void expiredTokenRenewedOnceAndRepeated() {
        run(sl<ServiceAuth>()->getNewToken(false));
        const QString before = accessToken();
        // Only the server forgets the token. The client still takes it for valid, sends it and
        // learns from the 401 that it has to renew.
        m_stub->post(QStringLiteral("/_stub/tokens/expire"));
        QCOMPARE(fetchPayload().secondsLeft, 120);
        // The first login plus one renewal. The payload count below is 2 likewise: the refused
        // call and its repeat.
        QCOMPARE(m_stub->logins(), 2);
        QVERIFY(accessToken() != before);
        QCOMPARE(payloadRequestsSeen(), 2);
        QVERIFY(m_services->logContains(
            QStringLiteral("[RefreshTokenInterceptor] Try refresh token on error http")));
        QVERIFY(m_services->logContains(
            QStringLiteral("[RefreshTokenInterceptor] Repeat request after refresh token")));
    }

    void concurrent401sShareOneLogin() {
        run(sl<ServiceAuth>()->getNewToken(false));
        m_stub->post(QStringLiteral("/_stub/tokens/expire"));
        // A QCoro task starts when it is created, so both calls are on their way with the old
        // token before either is awaited. One of the two 401s leads to the renewal; the other
        // finds a changed token and only repeats its call.
        auto first = sl<PayloadsRestClient>()->getPayload(kCode);
        auto second = sl<PayloadsRestClient>()->getPayload(kCode);
        QCOMPARE(run(std::move(first)).secondsLeft, 120);
        QCOMPARE(run(std::move(second)).secondsLeft, 120);
        QCOMPARE(m_stub->logins(), 2);  // the first login and one renewal
        QVERIFY(m_services->logContains(QStringLiteral(
            "[RefreshTokenInterceptor] Repeat request on error, because token changed")));
    }

    void repeated401IsPassedOn() {
        run(sl<ServiceAuth>()->getNewToken(false));
        // Both the call and its repeat are refused, although the renewal itself succeeds. Without
        // a limit on repeats this would go round in circles.
        m_stub->fault(kPayloadPath, QStringLiteral("status"), 401, 0, 2);
        QCOMPARE(statusOf([&] { fetchPayload(); }), 401);
        QCOMPARE(m_stub->logins(), 2);  // renewed once, never again for the repeated call
        QCOMPARE(payloadRequestsSeen(), 2);
    }

    void otherErrorsUntouched_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("403") << 403;
        QTest::newRow("500") << 500;
    }
    void otherErrorsUntouched() {
        QFETCH(int, status);
        run(sl<ServiceAuth>()->getNewToken(false));
        m_stub->fault(kPayloadPath, QStringLiteral("status"), status);
        QCOMPARE(statusOf([&] { fetchPayload(); }), status);
        // Still 1: only a 401 leads to a renewal. The single payload request below shows that the
        // call wasn't repeated either.
        QCOMPARE(m_stub->logins(), 1);
        QCOMPARE(payloadRequestsSeen(), 1);
        QVERIFY(!m_services->logContains(QStringLiteral("[RefreshTokenInterceptor] on error")));
    }

    void withoutTokenNoHeaderAndNoLogin() {
        // Without a token there is nothing to renew, so the 401 goes to the caller and the login
        // count stays at 0.
        QCOMPARE(statusOf([&] { fetchPayload(); }), 401);
        QCOMPARE(m_stub->logins(), 0);
        // The stub records header names in lower case, so that is how they have to be looked up.
        const QJsonObject sent = m_stub->requests().last().toObject();
        QVERIFY(!sent.value("headers").toObject().contains("authorization"));
        QVERIFY(m_services->logContains(QStringLiteral("[RefreshTokenInterceptor] on error")));
    }

    void unreachableLoginKeepsToken() {
        run(sl<ServiceAuth>()->getNewToken(false));
        const QString token = accessToken();
        // The token server goes away; the terminals and payloads services stay.
        ServiceRegistry::instance().registerLazySingleton<AuthRestClient>([] {
            // Nothing is expected to listen on port 1, so the connection is refused at once and
            // the test needs no time-out.
            return std::make_shared<AuthRestClient>(QStringLiteral("http://127.0.0.1:1"),
                                                    QStringLiteral("x"));
        });
        m_stub->post(QStringLiteral("/_stub/tokens/expire"));
        // The caller gets the 401 of its own request, not the connection error of the failed
        // renewal.
        QCOMPARE(statusOf([&] { fetchPayload(); }), 401);
        QCOMPARE(accessToken(), token);
        // Memory and storage have to agree, or a restart would lose a token the running app still
        // uses.
        QVERIFY(sl<ToolsStorage>()->getString(ServiceAuth::keyStorageAuthData).contains(token));
        QVERIFY(m_services->logContains(
            QStringLiteral("[RefreshTokenInterceptor] Failed refresh token http")));
        // The request's own 401 is what gets reported.
        QVERIFY(waitUntil(clock(), [&] {
            return QString::fromUtf8(QJsonDocument(m_stub->envelopes()).toJson())
                .contains(QStringLiteral("status code: 401"));
        }));
    }

    void timeoutIsNetworkErrorWithConnectionText() {
        run(sl<ServiceAuth>()->getNewToken(false));
        // The delay of 120000 ms is far beyond the client's limit of 30000 ms, so the answer can't
        // win.
        m_stub->fault(kPayloadPath, QStringLiteral("delay"), 200, 120000);
        auto request = payloadRequest();
        auto pending = request->send();
        // The request has to be on its way before the clock moves; an earlier jump would not
        // measure this exchange.
        QVERIFY(waitUntil(clock(), [&] { return payloadRequestsSeen() == 1; }));
        // One millisecond short of the limit: 29999 must leave everything quiet, and the single
        // step after it makes 30000 and ends the call.
        clock().advance(Millis(29999));
        QCoreApplication::processEvents();
        QVERIFY(m_alert->titles.isEmpty());
        clock().advance(Millis(1));
        const auto d = run(std::move(pending));
        QVERIFY(d.isError);
        QVERIFY(d.networkError);
        const auto* error = d.networkError->as<HttpClientError>();
        QVERIFY(error);
        // Either type will do, because the test fixes the length of the limit and not the phase in
        // which it runs out.
        QVERIFY(error->type == HttpClientError::Type::receiveTimeout ||
                error->type == HttpClientError::Type::connectionTimeout);
        QVERIFY(error->error.contains(QStringLiteral("30000 ms")));
        QCOMPARE(m_alert->titles, QStringList{RequestTexts().errorConnection()});
        QCOMPARE(request->debugMessage, d.networkError->toString());
    }

    // An answer that is in stays an answer when the clock jumps before the caller resumes, and
    // progress signals after that arm no time-out that outlives the exchange.
    void answerInBeforeTheCallerResumes() {
        run(sl<ServiceAuth>()->getNewToken(false));
        // Taken after the login, so that timers already pending by then don't count against the
        // request.
        const int pendingBefore = clock().pendingCount();
        FinishedReplyHook hook(kPayloadPath + kCode);
        // Moves past the 30000 ms limit while the answer is already in, so a time-out still armed
        // would fire now and turn the success into an error.
        hook.beforeResume = [&](QNetworkReply*) { clock().advance(Millis(30001)); };
        // Sends the signals that normally show progress at the last possible moment; code that
        // restarts its time-out on them would leave a timer behind.
        hook.beforeDelete = [](QNetworkReply* r) {
            Q_EMIT r->requestSent();
            Q_EMIT r->downloadProgress(1, 1);
        };
        QCoreApplication::instance()->installEventFilter(&hook);
        const auto d = run(payloadRequest()->send());
        // Proves that the hook did step in. Otherwise the test would pass without having tried the
        // case at all.
        QVERIFY(hook.resumeSeen);
        QVERIFY2(!d.isError, qPrintable(d.networkError ? d.networkError->toString() : QString()));
        QCOMPARE(d.data->secondsLeft, 120);
        // The deletion is only queued when the task ends, so the loop has to run until the pointer
        // becomes null.
        QTRY_VERIFY(hook.reply.isNull());
        QCoreApplication::instance()->removeEventFilter(&hook);
        QVERIFY(hook.deleteSeen);
        // Back to the earlier number: the exchange left no timer, not even after the late signals.
        QCOMPARE(clock().pendingCount(), pendingBefore);
        clock().advance(Millis(60000));  // a timer left behind would fire on a freed exchange
        QVERIFY(m_alert->titles.isEmpty());
    }

    void notFoundHandlerWithoutDefaultAlert() {
        run(sl<ServiceAuth>()->getNewToken(false));
        int notFound = 0;
        auto request = payloadRequest(QStringLiteral("999999"));
        // The handler is bound to 404 and takes the place of the default alert for that status
        // only. The second half shows the other side: with a 500 the handler stays silent and the
        // alert appears.
        request->onErrorApi([&](const RequestException&) { ++notFound; }, 404);
        const auto d = run(request->send());
        QCOMPARE(notFound, 1);
        QCOMPARE(d.apiError->displayText, QStringLiteral("Payload not found"));
        QVERIFY(m_alert->titles.isEmpty());

        // Uses the same unknown code, but the fault answers first, so the status is 500 instead of
        // 404.
        m_stub->fault(kPayloadPath, QStringLiteral("status"), 500, 0, 1);
        auto failing = payloadRequest(QStringLiteral("999999"));
        failing->onErrorApi([&](const RequestException&) { ++notFound; }, 404);
        run(failing->send());
        QCOMPARE(notFound, 1);
        QCOMPARE(m_alert->titles, QStringList{QStringLiteral("Scripted failure")});
    }

    void malformedAnswerIsNetworkError() {
        run(sl<ServiceAuth>()->getNewToken(false));
        // The server does answer, but the body can't be decoded. That counts as a network error
        // with the connection text and not as a refusal by the API.
        m_stub->fault(kPayloadPath, QStringLiteral("malformed"));
        const auto d = run(payloadRequest()->send());
        QVERIFY(d.networkError);
        QVERIFY(!d.apiError);
        QCOMPARE(m_alert->titles, QStringList{RequestTexts().errorConnection()});
    }

    // The stand-in token endpoint refuses what a real one refuses, so a client that sends a
    // JSON body or misspells a field fails here as it would in the field.
    void tokenEndpointIsStrict_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // The one accepted form, from which the other rows are made by a single change. The
        // password is percent-encoded, as a reserved character in it would otherwise break the
        // form apart.
        const QByteArray good = "grant_type=password&client_id=" + m_stub->clientId.toUtf8() +
                                "&username=" + m_stub->username.toUtf8() +
                                "&password=" + QUrl::toPercentEncoding(m_stub->password);
        const QByteArray form = "application/x-www-form-urlencoded";
        QTest::newRow("the client's form") << form << good << 200 << QString();
        QTest::newRow("JSON body")
            << QByteArray("application/json") << QByteArray(R"({"grant_type":"password"})") << 400
            << "invalid_request";
        QTest::newRow("form sent as text")
            << QByteArray("text/plain") << good << 400 << "invalid_request";
        QTest::newRow("misspelled field")
            << form << QByteArray(good).replace("username=", "user_name=") << 400
            << "invalid_request";
        // The password comes last in the form, so cutting there leaves the other fields intact.
        QTest::newRow("missing password")
            << form << good.left(good.indexOf("&password=")) << 400 << "invalid_request";
        QTest::newRow("field twice")
            << form << good + "&username=other" << 400 << "invalid_request";
    }
    void tokenEndpointIsStrict() {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, error);
        // Bypasses the app's client, which gives the test full control over the body and its
        // content type.
        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(
            m_stub->baseUrl() + QStringLiteral("/realms/master/protocol/openid-connect/token")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, type);
        // Declared after the manager and so destroyed before it. The manager has the reply as its
        // child and would otherwise delete it first, and unique_ptr would delete it again.
        std::unique_ptr<QNetworkReply> reply(nam.post(request, body));
        QVERIFY(waitUntil(clock(), [&] { return reply->isFinished(); }));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        // The row that is accepted has no error text; only the refused ones are compared.
        if (!error.isEmpty()) QCOMPARE(answer.value("error").toString(), error);
    }

    // Tasks reach only a plug-in a pairing names; the display's own id is no task target.
    void taskOnlyForAKnownPlugin() {
        run(sl<ServiceAuth>()->getNewToken(false));
        TaskData task;
        task.method = QStringLiteral("guest_screen_subscribe");
        // The same kind of task fails for the display's own component and succeeds for the pair
        // named in the stored payload, so the 404 is due to the target.
        QCOMPARE(
            statusOf([&] {
                run(sl<TerminalsRestClient>()->sendTask(QStringLiteral("guest-screen-app"), task,
                                                        true, QStringLiteral("display-1")));
            }),
            404);
        QCOMPARE(run(sl<TerminalsRestClient>()->sendTask(QStringLiteral("iiko-plugin"), task, true,
                                                         QStringLiteral("pos-1")))
                     .status,
                 qint64(3));
    }

    // The body decides: JSON labelled as plain text is still the record it holds.
    void jsonAnswerDecodedWhateverItsContentType() {
        run(sl<ServiceAuth>()->getNewToken(false));
        m_stub->fault(kPayloadPath, QStringLiteral("text_plain"));
        // Tried at both levels: the client has to decode the body, and Request must not turn the
        // result into an error afterwards.
        QCOMPARE(fetchPayload().secondsLeft, 120);
        const auto d = run(payloadRequest()->send());
        QVERIFY(!d.isError);
        QCOMPARE(d.data->secondsLeft, 120);
        QVERIFY(m_alert->titles.isEmpty());
        // Confirms that the label really was plain text; without this the test could pass on an
        // ordinary answer.
        QVERIFY(m_services->logContains(QStringLiteral("content-type: text/plain")));
    }

    void refusedConnectionIsNetworkError_data() {
        QTest::addColumn<bool>("closedPort");
        QTest::newRow("nobody listens") << true;
        QTest::newRow("server drops the connection") << false;
    }
    void refusedConnectionIsNetworkError() {
        QFETCH(bool, closedPort);
        if (closedPort) {
            // Registering again replaces the client from init. No login takes place in this test,
            // so the failure can only come from the payload call.
            ServiceRegistry::instance().registerLazySingleton<PayloadsRestClient>([] {
                return std::make_shared<PayloadsRestClient>(QStringLiteral("http://127.0.0.1:1"));
            });
        } else {
            m_stub->fault(kPayloadPath, QStringLiteral("refuse"));
        }
        auto request = payloadRequest();
        int finished = 0;
        request->onFinishWithError([&](const ResponseDetails<RootPayload>&) { ++finished; });
        const auto d = run(request->send());
        QVERIFY(d.networkError);
        QVERIFY(!d.apiError);
        // No HTTP answer exists in either case. The response has to be empty, which is what sets
        // this failure apart from a refusal with a status.
        QVERIFY(!d.networkError->as<HttpClientError>()->response);
        QCOMPARE(finished, 1);
        QCOMPARE(m_alert->titles, QStringList{RequestTexts().errorConnection()});
        QVERIFY(m_services->logContains(QStringLiteral("] Exception [HttpClientError] [")));
    }

    // Through Request, as every caller runs it: an outage of the login server costs nothing,
    // a refused login costs the token, and nothing here ever costs the pairing.
    void tokenRuleThroughRequest_data() {
        // Each row names a way for the renewal to end, then whether a token remains and whether
        // the authorization alert appears.
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("tokenKept");
        QTest::addColumn<bool>("authAlert");
        QTest::newRow("login server unreachable during renewal")
            << QStringLiteral("unreachable") << true << false;
        QTest::newRow("renewal login refused with invalid_grant")
            << QStringLiteral("refused") << false << true;
        QTest::newRow("call refused again with the renewed token")
            << QStringLiteral("again") << true << true;
    }
    void tokenRuleThroughRequest() {
        QFETCH(QString, scenario);
        QFETCH(bool, tokenKept);
        QFETCH(bool, authAlert);
        run(sl<ServiceAuth>()->getNewToken(false));
        const QString token = accessToken();
        // Stores a pairing first, so the checks at the end can show that it is still there in
        // memory and in storage.
        sl<ServicePayloads>()->setData(
            RootPayload::fromJson(ordered_json::parse(std::string(kRootPayload))));
        auto& r = ServiceRegistry::instance();
        if (scenario == u"unreachable") {
            r.registerLazySingleton<AuthRestClient>([] {
                return std::make_shared<AuthRestClient>(QStringLiteral("http://127.0.0.1:1"),
                                                        sl<Config>()->clientId());
            });
            m_stub->post(QStringLiteral("/_stub/tokens/expire"));
        } else if (scenario == u"refused") {
            // The login server can be reached but refuses the password, so the token can't be
            // renewed any more and is given up.
            auto config = TestConfig::forStub(*m_stub);
            config->values[QStringLiteral("backend/service_password")] =
                QStringLiteral("revoked-password");
            r.registerSingleton<Config>(config);
            m_stub->post(QStringLiteral("/_stub/tokens/expire"));
        } else {
            // The renewal succeeds and the repeated call still gets a 401. The login worked, so
            // the token is kept, but the user sees the alert.
            m_stub->fault(kPayloadPath, QStringLiteral("status"), 401, 0, 2);
        }

        QStringList seen;
        auto request = payloadRequest();
        // Registered without a status, so it runs for any API error; the list then shows how often
        // it ran and with which status.
        request->onErrorApi(
            [&](const RequestException& e) { seen << QString::number(e.response.statusCode); });
        const auto d = run(request->send());
        QVERIFY(d.apiError);
        QCOMPARE(seen, QStringList{"401"});  // the caller's API handlers always run

        QCOMPARE(sl<ServiceAuth>()->isContainsToken(), tokenKept);
        QCOMPARE(sl<ToolsStorage>()->getStringNullable(ServiceAuth::keyStorageAuthData).has_value(),
                 tokenKept);
        // Only here must it be the same token. In the case of the repeated 401 a token remains
        // too, but it is the renewed one.
        if (scenario == u"unreachable") QCOMPARE(accessToken(), token);
        QVERIFY(sl<ServicePayloads>()->payload().has_value());
        QVERIFY(sl<ToolsStorage>()->getStringNullable(ServicePayloads::keyPayload).has_value());
        QCOMPARE(m_clearAppCalls, 0);
        QCOMPARE(m_alert->titles.contains(RequestTexts().authErrorTitle()), authAlert);
    }

    void terminalsConnectAndSyncTask() {
        run(sl<ServiceAuth>()->getNewToken(false));
        ConnectData data;
        data.attributes = {Attribute{QStringLiteral("Device.os"), QStringLiteral("windows")}};
        const ConnectResponse connect = run(sl<TerminalsRestClient>()->sendConnect(
            QStringLiteral("guest-screen-app"), data, QStringLiteral("display-1")));
        QCOMPARE(connect.rabbitMqConfig.user, QStringLiteral("display"));
        QCOMPARE(connect.config.data->settingsPin.value_or(QString()), QStringLiteral("4321"));
        QCOMPARE(connect.attributes.size(), 1);

        // What is put in here is what the plug-in returns as the result of the task, so finding it
        // below proves the way there and back.
        m_stub->post(QStringLiteral("/_stub/context"), QJsonObject{{"screen", "order"}});
        TaskData task;
        task.method = QStringLiteral("guest_screen_subscribe");
        task.relativeExpiration = 60;
        task.payload = TaskPayload{QStringLiteral("display-1"), QStringLiteral("Экран"),
                                   QStringLiteral("guest-screen-app")};
        // The flag asks for the result in the same answer; it appears as sync=true in the query of
        // the recorded request.
        const TaskResponse answer = run(sl<TerminalsRestClient>()->sendTask(
            QStringLiteral("iiko-plugin"), task, true, QStringLiteral("pos-1")));
        QCOMPARE(answer.status, 3);
        QCOMPARE(answer.result->at("screen").get<std::string>(), std::string("order"));

        const QJsonObject sent = m_stub->requests().last().toObject();
        QCOMPARE(sent.value("path").toString(),
                 QStringLiteral("/api/v1/terminals/pos-1/components/iiko-plugin/tasks"));
        QCOMPARE(sent.value("query").toString(), QStringLiteral("sync=true"));
        QCOMPARE(sent.value("headers").toObject().value("authorization").toString(),
                 QStringLiteral("Bearer ") + accessToken());
    }

    void failureReportMaskedWithLimits_data() {
        QTest::addColumn<int>("bodySize");
        QTest::addColumn<bool>("bodyKept");
        // The two sizes lie on either side of the limit: 4000 characters are still sent along,
        // 4001 are left out whole and not shortened.
        QTest::newRow("4000 kept") << 4000 << true;
        QTest::newRow("4001 left out") << 4001 << false;
    }
    void failureReportMaskedWithLimits() {
        QFETCH(int, bodySize);
        QFETCH(bool, bodyKept);
        run(sl<ServiceAuth>()->getNewToken(false));
        // Plain ASCII, so characters and bytes are the same number and the reported size can be
        // compared directly.
        const QString body = QString(bodySize, u'x');
        m_stub->fault(kPayloadPath, QStringLiteral("status"), 500, 0, 1, body);
        run(payloadRequest()->send());
        QJsonObject event;
        QVERIFY(waitUntil(clock(), [&] {
            for (const auto& env : m_stub->envelopes()) {
                const QJsonObject p = env.toObject()
                                          .value("items")
                                          .toArray()
                                          .at(0)
                                          .toObject()
                                          .value("payload")
                                          .toObject();
                // Picks the report by the end of its exception text, because other envelopes may
                // arrive before it and their order isn't fixed.
                if (p.value("exception")
                        .toObject()
                        .value("values")
                        .toArray()
                        .at(0)
                        .toObject()
                        .value("value")
                        .toString()
                        .endsWith(QStringLiteral(",  status code: 500"))) {
                    event = p;
                    return true;
                }
            }
            return false;
        }));
        // The header is still listed, but its value is replaced, so a report shows that a token
        // was sent without giving it away.
        const QJsonObject request = event.value("request").toObject();
        QCOMPARE(request.value("headers").toObject().value("Authorization").toString(),
                 QStringLiteral("***"));
        QCOMPARE(request.value("url").toString(), m_stub->baseUrl() + kPayloadPath + kCode);
        const QJsonObject response =
            event.value("contexts").toObject().value("response").toObject();
        QCOMPARE(response.value("status_code").toInt(), 500);
        QCOMPARE(response.contains("data"), bodyKept);
        // The size is reported even where the body was left out, so the reader can tell a long
        // answer from an empty one.
        QCOMPARE(response.value("body_size").toInt(), bodySize);
        QCOMPARE(event.value("tags").toObject().value("status_code").toString(),
                 QStringLiteral("500"));
        QVERIFY(m_stub->envelopes().at(0).toObject().value("auth").toString().contains(
            m_stub->ingestKey));
    }

    void reportsDroppedWhenServiceUnreachable() {
        // A client of its own, so its counters cover the 100 reports below and nothing from the
        // registered one.
        auto client = std::make_shared<ErrorReportingClient>();
        ErrorReportingOptions options;
        options.dsn = QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:1/42");
        run(client->init(options));
        // The loop gives Qt no chance to handle network events in between, so the reports pile up
        // and the queue has to cap itself.
        for (int i = 0; i < 100; ++i)
            client->captureException(ErrorValue::fromText(QStringLiteral("boom")));
        QVERIFY(client->pendingCount() <= ErrorReportingClient::maxQueue);
        // The one on the wire fails too; the rest waits out the pause.
        QVERIFY(waitUntil(clock(), [&] {
            // What doesn't fit in the queue has to be dropped: of 100 reports at most maxQueue can
            // still be waiting.
            return client->droppedCount() >= 100 - ErrorReportingClient::maxQueue;
        }));
        QCOMPARE(client->sentCount(), 0);
        // After the pause the rest is tried again, and dropped again, never kept forever.
        clock().advance(ErrorReportingClient::retryPause);
        // One more than before: the pause is over, so a report that was waiting has been tried and
        // given up.
        QVERIFY(waitUntil(clock(), [&] {
            return client->droppedCount() >= 100 - ErrorReportingClient::maxQueue + 1;
        }));
    }

    void noSecretInLogsReportsOrPreferences() {
        // Login, renewal, a reported failure and a refused login: every path that touches
        // credentials.
        run(sl<ServiceAuth>()->getNewToken(false));
        m_stub->post(QStringLiteral("/_stub/tokens/expire"));
        fetchPayload();
        m_stub->fault(kPayloadPath, QStringLiteral("status"), 500, 0, 1);
        run(payloadRequest()->send());
        // The fault hits the token address, so this login fails with an error body, and the text
        // logged for it is searched as well.
        m_stub->fault(QStringLiteral("/openid-connect/token"), QStringLiteral("status"), 400, 0, 1,
                      QStringLiteral(R"({"error":"invalid_request"})"));
        QVERIFY_THROWS_EXCEPTION(RequestException, run(sl<ServiceAuth>()->getNewToken(false)));
        QVERIFY(waitUntil(clock(), [&] { return m_stub->envelopes().size() >= 2; }));
        // The condition is never true, so this simply lets the loop run for 300 ms; the result
        // doesn't matter.
        waitUntil(
            clock(), [] { return false; }, 300);  // let the last reports land

        const QStringList secrets = QStringList{m_stub->password} + m_stub->issuedTokens();
        // The password and at least four tokens from the two successful logins. A shorter list
        // would mean that the search below covers too little.
        QVERIFY(secrets.size() >= 5);
        QFile prefs(m_services->dir() + QStringLiteral("/preferences.ini"));
        const QString stored =
            prefs.open(QIODevice::ReadOnly) ? QString::fromUtf8(prefs.readAll()) : QString();
        const QString logs = m_services->logLines().join(u'\n');
        const QString reports = QString::fromUtf8(QJsonDocument(m_stub->envelopes()).toJson());
        // The mask has to be present in the log, and below in the reports: a text without any
        // credentials to begin with would pass the search too easily.
        QVERIFY(logs.contains(QStringLiteral("password=***")));
        QVERIFY(reports.contains(QStringLiteral("***")));
        for (const QString& secret : secrets) {
            // A login form carries values percent-encoded, so a password with reserved characters
            // could be logged in a spelling that the plain search doesn't find.
            const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
            for (const QString& form : {secret, encoded}) {
                QVERIFY2(!logs.contains(form), "a credential reached the log");
                QVERIFY2(!reports.contains(form), "a credential reached a failure report");
            }
        }
        // The test store keeps preferences in plain text; the token there is the reason the
        // credential store exists (see the keychain test). Only the password is checked here.
        QVERIFY(!stored.contains(m_stub->password));
    }
};

// Creates only a core application without a display, which is enough here: the tests need an event
// loop and the network, but no windows or fonts.
QTEST_GUILESS_MAIN(TestBackendAccess)
#include "test_backend_access.moc"
