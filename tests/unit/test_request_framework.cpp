/*
 * Follows a request from its outcome to everything that reacts to it: mapping an error answer to
 * display text and key, choosing callbacks, logging and building failure reports. Answers and
 * failures are made up in memory with credentials planted in them, so the log and report tests can
 * check that these are masked. Time runs on a manual scheduler, which lets the cancel and
 * slow-down tests step through delays exactly. The last tests cover the reporting client without a
 * DSN and how the login tokens are stored and forgotten.
 */
#include <QtTest>

#include "app/api/failed_request_interceptor.h"
#include "app/api/request_exception_mapper.h"
#include "app/api/request_texts.h"
#include "app/services/service_auth.h"
#include "support/libs/rest/compact_log_interceptor.h"
#include "support/libs/rest/credential_mask.h"
#include "support/libs/rest/request_base_v2.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"

namespace {
// Builds an answer along with the request that led to it. The authorization header and the
// password are there for the masking tests to look for.
HttpResponse answer(int status, const QByteArray& body,
                    const QString& contentType = QStringLiteral("application/json")) {
    HttpResponse r;
    r.statusCode = status;
    r.bodyBytes = body;
    if (!contentType.isEmpty()) r.headers = {{QStringLiteral("content-type"), contentType}};
    // The parsed form is filled only for a JSON content type, and invalid JSON leaves it unset
    // instead of throwing. With text/plain, code under test gets nothing but the bytes.
    if (contentType.contains(QStringLiteral("json")) && !body.isEmpty()) {
        auto parsed = ordered_json::parse(body.toStdString(), nullptr, false);
        if (!parsed.is_discarded()) r.json = parsed;
    }
    r.request.method = QStringLiteral("POST");
    r.request.baseUrl = QStringLiteral("http://127.0.0.1:9");
    r.request.path = QStringLiteral("/api/v1/payload/77");
    r.request.query = {{QStringLiteral("sync"), QStringLiteral("true")}};
    r.request.headers = {{QStringLiteral("Authorization"), QStringLiteral("Bearer secret-access")}};
    // The plus and the ampersand need percent-encoding in a form, so the masking has to deal with
    // an encoded value and must not stop in the middle of it.
    r.request.body =
        RequestBody::fromForm({{QStringLiteral("username"), QStringLiteral("u")},
                               {QStringLiteral("password"), QStringLiteral("pa+ss&word")}});
    return r;
}

HttpClientError apiFailure(int status, const QByteArray& body = "{}") {
    const HttpResponse r = answer(status, body);
    return HttpClientError(HttpClientError::Type::badResponse, r.request, r,
                           QStringLiteral("bad status"));
}

// The co_return makes the lambda a coroutine, so whatever fail() throws travels through the task
// to the request and does not escape from the call that starts it.
std::shared_ptr<RequestBase<int>> failingRequest(std::function<void()> fail) {
    return std::make_shared<RequestBase<int>>(
        [fail]() -> QCoro::Task<int> {
            fail();
            co_return 0;
        },
        std::make_shared<RequestExceptionMapper>());
}
}  // namespace

class TestRequestFramework : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The program's registry for rules that read a service, tables included; a test with a
    // fixture of its own wires it again, and a fresh one follows every test.
    void initTestCase() { m_services = std::make_unique<TestServices>(); }
    void cleanup() {
        // The old fixture goes first. A plain assignment would build the new one while the old
        // still exists and tear the old one down afterwards.
        m_services.reset();
        m_services = std::make_unique<TestServices>();
    }
    // The shown text comes from "error", then "detail", then the general unknown text. The key is
    // "error_code" if there is one and otherwise the raw body.
    void mapping_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("key");
        const QString unknown = RequestTexts().errorUnknown();
        QTest::newRow("detail only")
            << QByteArray(R"({"detail":"Код не найден"})") << "application/json"
            << "Код не найден"
            << R"({"detail":"Код не найден"})";
        // An "error" of nothing but spaces counts as missing, so "detail" is used.
        QTest::newRow("blank error, detail")
            << QByteArray(R"({"error":"   ","detail":"Bad"})") << "application/json"
            << "Bad"
            << R"({"error":"   ","detail":"Bad"})";
        QTest::newRow("error_code only")
            << QByteArray(R"({"error_code":"E42"})") << "application/json" << unknown << "E42";
        // The content type is not JSON, so the answer carries no parsed form and the mapper has to
        // find the fields in the body bytes.
        QTest::newRow("json as text")
            << QByteArray(R"({"error":"Oops","error_code":"X1"})") << "text/plain"
            << "Oops"
            << "X1";
        // Trimming only decides whether the text is blank. The text itself is shown with its
        // spaces.
        QTest::newRow("untrimmed") << QByteArray(R"({"error":" padded "})") << "application/json"
                                   << " padded "
                                   << R"({"error":" padded "})";
        QTest::newRow("plain text")
            << QByteArray("gateway down") << "text/plain" << unknown << "gateway down";
        QTest::newRow("no body") << QByteArray() << "" << unknown << "null";
    }
    void mapping() {
        QFETCH(QByteArray, body);
        QFETCH(QString, contentType);
        QFETCH(QString, display);
        QFETCH(QString, key);
        const RequestException e =
            RequestExceptionMapper().instanceException(answer(422, body, contentType));
        QCOMPARE(e.displayText, display);
        // An exception without a key is compared as "null", the same word toString() is expected
        // to print.
        QCOMPARE(e.key.value_or(QStringLiteral("null")), key);
        QCOMPARE(e.toString(), QStringLiteral("RequestException displayText[") + display +
                                   QStringLiteral("] key[") + key + u']');
    }

    void handlerSelection_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withAny");
        QTest::addColumn<QStringList>("called");
        QTest::newRow("404 runs every qualifying non-default")
            << 404 << true << QStringList{"404", "any"};
        QTest::newRow("500 skips the 404 handler") << 500 << true << QStringList{"any"};
        // The only row without the general handler. The 404 handler doesn't match 500 either, so
        // the default gets its turn.
        QTest::newRow("500 falls to the default pass") << 500 << false << QStringList{"default"};
    }
    void handlerSelection() {
        QFETCH(int, status);
        QFETCH(bool, withAny);
        QFETCH(QStringList, called);
        TestServices services;
        QStringList seen;
        auto req = failingRequest([status] { throw apiFailure(status); });
        // Registered first on purpose: a default runs only when no other API handler qualified,
        // whatever the order of registration.
        req->onErrorApiDefault([&](const RequestException&) { seen << "default"; });
        req->onErrorApi([&](const RequestException&) { seen << "404"; }, 404);
        if (withAny) req->onErrorApi([&](const RequestException&) { seen << "any"; });
        // None of the rows expects "unhandled", so an API error taken by a handler or by the
        // default must not reach this one as well.
        req->onErrorUnhandledDefault([&](const ErrorValue&) { seen << "unhandled"; });
        const auto d = awaitTask(req->send());
        QVERIFY(d.isError);
        QVERIFY(d.apiError);
        QCOMPARE(d.apiError->response.statusCode, status);
        QCOMPARE(seen, called);
    }

    void callbackOrder() {
        TestServices services;
        QStringList seen;
        auto ok = std::make_shared<RequestBase<int>>([]() -> QCoro::Task<int> { co_return 7; },
                                                     std::make_shared<RequestExceptionMapper>());
        // The finish callbacks are registered before the response callback, so the expected order
        // can't come from the order of registration.
        ok->onFinish([&](const ResponseDetails<int>&) { seen << "finish"; });
        ok->onFinishWithError([&](const ResponseDetails<int>&) { seen << "finishWithError"; });
        ok->onResponse([&](const int& v) { seen << QString::number(v); });
        QCOMPARE(awaitTask(ok->send()).data.value_or(0), 7);
        QCOMPARE(seen, (QStringList{"7", "finish"}));

        seen.clear();
        auto bad = failingRequest([] { throw apiFailure(500); });
        bad->onFinish([&](const ResponseDetails<int>&) { seen << "finish"; });
        bad->onFinishWithError([&](const ResponseDetails<int>&) { seen << "finishWithError"; });
        bad->onErrorApi([&](const RequestException&) { seen << "api"; });
        bad->onResponse([&](const int&) { seen << "response"; });
        awaitTask(bad->send());
        // The specific handler runs first, then the finish for errors, then the general finish.
        // The response callback stays out because there is no data.
        QCOMPARE(seen, (QStringList{"api", "finishWithError", "finish"}));
    }

    void networkAndDecodeFailuresAreNetworkErrors_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("no answer") << 0;
        QTest::newRow("answer not readable") << 1;
    }
    // A broken connection and an answer that can't be decoded end up in the same class of error.
    // Neither may call the API handlers, since there is no error answer from the server to show.
    void networkAndDecodeFailuresAreNetworkErrors() {
        QFETCH(int, kind);
        TestServices services;
        QStringList seen;
        auto req = failingRequest([kind] {
            if (kind == 0) {
                throw HttpClientError(HttpClientError::Type::connectionError, RequestOptions{},
                                      std::nullopt, QStringLiteral("Connection refused"));
            }
            // A plain standard exception, as a decoder might throw for a missing key; it must be
            // reported as a network error and not an internal one.
            throw std::runtime_error("AuthData: key access_token missing");
        });
        req->onErrorApiDefault([&](const RequestException&) { seen << "api"; });
        req->onErrorUnhandledDefault([&](const ErrorValue&) { seen << "unhandled"; });
        const auto d = awaitTask(req->send());
        QVERIFY(d.networkError);
        QVERIFY(!d.apiError && !d.internalError);
        QCOMPARE(seen, QStringList{"unhandled"});  // no network handler: the unhandled ones take it
    }

    void cancelFromProgressIsSkipped() {
        TestServices services;
        auto& r = ServiceRegistry::instance();
        auto progress = std::make_shared<ToolsProgressIndicator>(services.schedulerPtr());
        // Registered before the request is sent, so the request finds this indicator and the test
        // can look at its list.
        r.registerSingleton<ToolsProgressIndicator>(progress);
        int callbacks = 0;
        auto req = std::make_shared<RequestBase<int>>(
            [&]() -> QCoro::Task<int> {
                // Keeps the request open for two seconds of manual time, which leaves room to
                // cancel it in between.
                co_await services.scheduler().sleep(Millis(2000));
                co_return 5;
            },
            std::make_shared<RequestExceptionMapper>());
        req->withProgressDialog();
        req->onResponse([&](const int&) { ++callbacks; });
        req->onFinish([&](const ResponseDetails<int>&) { ++callbacks; });
        // The task runs at once up to its sleep, so the overlay entry already exists before the
        // clock is moved.
        auto task = req->send();
        QCOMPARE(progress->requests().size(), size_t(1));
        QVERIFY(progress->requests().front().isCancelable);
        progress->onBackAction();  // the user cancels on the overlay
        // The body still wakes up and returns 5, but the request was cancelled by then. The result
        // is dropped and even onFinish stays silent, which is why the counter must be 0.
        services.scheduler().advance(Millis(2000));
        const auto d = awaitTask(std::move(task), &services.scheduler());
        QVERIFY(d.isError);
        QCOMPARE(d.internalError->text, QStringLiteral("Was Skip"));
        QVERIFY(!d.data);
        QCOMPARE(callbacks, 0);
        // The overlay entry must be gone too, or the progress display would stay up after the
        // cancel.
        QVERIFY(progress->requests().empty());
    }

    // Checks both sides of an exchange: the header and form password in the request line, and the
    // tokens in the JSON answer. Harmless values such as the user name and expires_in stay
    // readable.
    void compactLogMasksCredentials() {
        TestServices services;
        CompactLogInterceptor log;
        HttpResponse r = answer(
            200, R"({"access_token":"AAA-secret","refresh_token":"RRR-secret","expires_in":300})");
        awaitTask(log.onRequest(r.request));
        awaitTask(log.onResponse(r));
        const QString lines = services.logLines().join(u'\n');
        QVERIFY2(lines.contains(QStringLiteral(
                     "Request => [POST http://127.0.0.1:9/api/v1/payload/77?sync=true] "
                     "headers[{Authorization: "
                     "***}] data[username=u&password=***]")),
                 qPrintable(lines));
        QVERIFY2(lines.contains(QStringLiteral(
                     "Request <= [POST http://127.0.0.1:9/api/v1/payload/77?sync=true] "
                     "code[200] headers[content-type: application/json] "
                     "data[{\"access_token\":\"***\",\"refresh_token\":\"***\","
                     "\"expires_in\":300}]")),
                 qPrintable(lines));
        // The password is looked for both as entered and as it appears once encoded, where the
        // plus is %2B. Checking the plain form alone would miss an encoded leak.
        for (const char* secret :
             {"AAA-secret", "RRR-secret", "secret-access", "pa+ss&word", "pa%2Bss"}) {
            QVERIFY2(!lines.contains(QString::fromLatin1(secret)), secret);
        }
    }

    void compactLogFailureLines() {
        TestServices services;
        CompactLogInterceptor log;
        // The interceptor logs the failure and throws it on, so the code that made the request
        // still sees the error.
        QVERIFY_THROWS_EXCEPTION(HttpClientError,
                                 awaitTask(log.onError(apiFailure(500, R"({"detail":"x"})"))));
        // Only the request part is used here. The error itself carries no response, which leads to
        // the other form of the log line.
        const HttpResponse r = answer(0, {});
        QVERIFY_THROWS_EXCEPTION(
            HttpClientError,
            awaitTask(log.onError(HttpClientError(HttpClientError::Type::connectionError, r.request,
                                                  std::nullopt, QStringLiteral("line1\nline2")))));
        const QString lines = services.logLines().join(u'\n');
        QVERIFY2(lines.contains(QStringLiteral(
                     "[E] Request <= [POST http://127.0.0.1:9/api/v1/payload/77?sync=true] "
                     "ERROR 500 headers[{Authorization: ***}] [POST "
                     "http://127.0.0.1:9/api/v1/payload/77?sync=true] code[500] "
                     "data[{\"detail\":\"x\"}]")),
                 qPrintable(lines));
        QVERIFY2(lines.contains(QStringLiteral("] Exception [HttpClientError] [")),
                 qPrintable(lines));
        // The line break in the message becomes a comma and a space, so one failure stays on one
        // log line.
        QVERIFY2(lines.contains(QStringLiteral("line1, line2]")), qPrintable(lines));
    }

    void slowRequestSimulation() {
        TestServices services;
        // Written in capitals while the request path is in lower case, so the match must ignore
        // case and accept a part of the URL.
        CompactLogInterceptor::slowRequestsUrl = QStringLiteral("PAYLOAD/77");
        CompactLogInterceptor::slowRequestsMs = 5000;
        CompactLogInterceptor log;
        HttpResponse r = answer(200, "{}");
        bool done = false;
        // Sets a flag once the interceptor lets the answer through. The lambda is kept in a
        // variable because its coroutine reads the captures from it after being resumed.
        auto wrapper = [&]() -> QCoro::Task<void> {
            co_await log.onResponse(r);
            done = true;
        };
        auto task = wrapper();
        // One millisecond short of the delay the answer must still be held back; the next one
        // releases it.
        services.scheduler().advance(Millis(4999));
        QVERIFY(!done);
        services.scheduler().advance(Millis(1));
        QVERIFY(done);
        QVERIFY(services.logContains(QStringLiteral("Запрос замедлен!")));
        // The settings are static and shared by all interceptors, so they are switched off again
        // for the tests that follow.
        CompactLogInterceptor::slowRequestsUrl.clear();
        CompactLogInterceptor::slowRequestsMs = 0;
    }

    // The rows sit at the limits: 4000 bytes still fit "small" and 4001 don't, while "medium"
    // takes 4001 but not 10001. "always" ignores the size and "never" refuses even one byte.
    void failureReportLimits_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("kept");
        QTest::newRow("4000 small") << 4000 << int(MaxBodySize::small) << true;
        QTest::newRow("4001 small") << 4001 << int(MaxBodySize::small) << false;
        QTest::newRow("4001 medium") << 4001 << int(MaxBodySize::medium) << true;
        QTest::newRow("10001 medium") << 10001 << int(MaxBodySize::medium) << false;
        QTest::newRow("10001 always") << 10001 << int(MaxBodySize::always) << true;
        QTest::newRow("1 never") << 1 << int(MaxBodySize::never) << false;
    }
    void failureReportLimits() {
        QFETCH(int, size);
        // The limit travels through the table as a plain int and is turned back into the enum when
        // the interceptor is made.
        QFETCH(int, limit);
        QFETCH(bool, kept);
        const QByteArray body(size, 'x');
        HttpResponse r = answer(500, body, QStringLiteral("text/plain"));
        const HttpClientError e(HttpClientError::Type::badResponse, r.request, r, {});
        // The first limit stays fixed and only the second varies, as it is the one that decides
        // about the response body.
        const ReportEvent ev =
            FailedRequestInterceptor(MaxBodySize::small, MaxBodySize(limit)).buildEvent(e);
        // A body over the limit is left out as a whole and not cut short, so the test asks only
        // whether the field is there.
        QCOMPARE(ev.response->contains("data"), kept);
    }

    void failureReportFields() {
        HttpResponse r = answer(409, R"({"detail":"Занято","code":17,"error_code":"BUSY"})");
        // A length that is not a number must give a null size and must not break the report.
        r.headers.append({QStringLiteral("content-length"), QStringLiteral("abc")});
        const HttpClientError e(HttpClientError::Type::badResponse, r.request, r,
                                QStringLiteral("bad status"));
        const ReportEvent ev =
            FailedRequestInterceptor(MaxBodySize::small, MaxBodySize::small).buildEvent(e);
        QCOMPARE(
            ev.exceptionValue,
            QStringLiteral(
                "Failed POST http://127.0.0.1:9/api/v1/payload/77?sync=true,  status code: 409"));
        QCOMPARE(ev.mechanismType, FailedRequestInterceptor::mechanismType);
        QCOMPARE(ev.transaction, QStringLiteral("/api/v1/payload/77"));
        // The tags are compared as a list, so their order counts. The number in "code" is not
        // among them; only "error_code" is taken.
        QCOMPARE(ev.tags,
                 (QList<QPair<QString, QString>>{
                     {"error_message", "Занято"}, {"error_code", "BUSY"}, {"status_code", "409"}}));
        const ordered_json& req = *ev.request;
        // The URL comes without its query, which has a field of its own below.
        QCOMPARE(req["url"].get<std::string>(),
                 std::string("http://127.0.0.1:9/api/v1/payload/77"));
        QCOMPARE(req["query_string"].get<std::string>(), std::string("sync=true"));
        QCOMPARE(req["headers"]["Authorization"].get<std::string>(), std::string("***"));
        QCOMPARE(req["data"].get<std::string>(), std::string("username=u&password=***"));
        QVERIFY(ev.response->at("body_size").is_null());  // not a number

        // Takes off the unreadable length added above. A missing header gives null just the same,
        // so the size is not counted from the body instead.
        r.headers.removeLast();
        const HttpClientError noLength(HttpClientError::Type::badResponse, r.request, r, {});
        QVERIFY(FailedRequestInterceptor(MaxBodySize::small, MaxBodySize::small)
                    .buildEvent(noLength)
                    .response->at("body_size")
                    .is_null());
        r.headers.append({QStringLiteral("content-length"), QStringLiteral("52")});
        const HttpClientError withLength(HttpClientError::Type::badResponse, r.request, r, {});
        QCOMPARE(FailedRequestInterceptor(MaxBodySize::small, MaxBodySize::small)
                     .buildEvent(withLength)
                     .response->at("body_size")
                     .get<int>(),
                 52);
    }

    // The user part of the DSN is the key and the last path segment is the project, so ".../7"
    // leads to the address "/api/7/envelope/". Without a key, parsing gives no value.
    void dsnParsing() {
        const auto d = ReportingDsn::parse(
            QStringLiteral("https://0123456789abcdef0123456789abcdef@errors.example/7"));
        QVERIFY(d);
        QCOMPARE(d->envelopeUrl(), QStringLiteral("https://errors.example/api/7/envelope/"));
        QVERIFY(d->authHeader(QStringLiteral("c/1"))
                    .contains(QStringLiteral("sentry_key=0123456789abcdef")));
        QVERIFY(!ReportingDsn::parse(QStringLiteral("not a dsn")));
        QVERIFY(!ReportingDsn::parse(QStringLiteral("https://errors.example/7")));  // no key
    }

    void reportingOffWithoutDsn() {
        TestServices services;
        auto client = std::make_shared<ErrorReportingClient>();
        bool started = false;
        awaitTask(client->init(ErrorReportingOptions{}, [&] { started = true; }));
        QVERIFY(started);  // the UI starts whatever the DSN
        QVERIFY(!client->isEnabled());
        QVERIFY(services.logContains(QStringLiteral("error reporting off")));
        client->captureException(ErrorValue::fromText(QStringLiteral("x")));
        // An error captured while reporting is off is counted as dropped and not queued, so
        // nothing piles up waiting for a client that won't send.
        QCOMPARE(client->droppedCount(), 1);
        QCOMPARE(client->pendingCount(), 0);
    }

    void tokenHeldWithRefreshTokenOnly() {
        TestServices services;
        awaitTask(sl<ToolsStorage>()->init());
        ServiceAuth auth;
        QVERIFY(!auth.isContainsToken());
        AuthData data;
        // The access token is left empty. A refresh token alone must count as being logged in.
        data.refreshToken = QStringLiteral("refresh-only");
        auth.setAuthData(data);
        QVERIFY(auth.isContainsToken());
        QVERIFY(!services.logContains(QStringLiteral("refresh-only")));
        auth.clear();
        QVERIFY(!auth.isContainsToken());
        // Clearing has to remove the stored record too, or the next start would read the old login
        // back.
        QVERIFY(!sl<ToolsStorage>()->getStringNullable(ServiceAuth::keyStorageAuthData));
    }

    void corruptStoredTokenIsForgotten() {
        TestServices services;
        awaitTask(sl<ToolsStorage>()->init());
        // Written before init() runs, as if left over from an earlier start. The unreadable record
        // must be deleted and logged, leaving the user logged out and not stopping the start.
        sl<ToolsStorage>()->putString(ServiceAuth::keyStorageAuthData, QStringLiteral("{not json"));
        ServiceAuth auth;
        auth.init();
        QVERIFY(!auth.isContainsToken());
        QVERIFY(!sl<ToolsStorage>()->getStringNullable(ServiceAuth::keyStorageAuthData));
        QVERIFY(services.logContains(QStringLiteral("stored token record could not be read")));
    }

    void reportScrubsCredentials() {
        ReportEvent e;
        e.exceptionValue =
            QStringLiteral(R"(body {"access_token":"TOK","password":"PW"} and password=PW2&x=1)");
        const std::string text = ErrorReportingClient().buildEvent(e).dump();
        QVERIFY(text.find("TOK") == std::string::npos);
        QVERIFY(text.find("PW") == std::string::npos);
    }

private:
    // The fixture shared by tests that don't make their own; cleanup() replaces it between tests.
    std::unique_ptr<TestServices> m_services;

private Q_SLOTS:
    // cleanup() makes a new fixture after the last test as well, and this one releases it.
    void cleanupTestCase() { m_services.reset(); }
};

QTEST_GUILESS_MAIN(TestRequestFramework)
#include "test_request_framework.moc"
