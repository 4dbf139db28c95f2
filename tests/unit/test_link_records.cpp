/*
 * Checks that JSON records are decoded into typed values, written back with the same keys in the
 * same order, and rejected with the path of the failing field. Texts are parsed into ordered_json
 * and passed to a record's fromJson; the result is compared field by field or through the dump of
 * toJson. Failures go through decodeErrorPath, which turns a JsonDecodeError into a string that a
 * data row can name. Broker messages add one more step: the method field decides whether the data
 * is read as a task, as a config update or kept raw.
 */
#include <QtTest>

#include "app/models/auth_data.h"
#include "app/models/connect.h"
#include "app/models/errors.h"
#include "app/models/payload.h"
#include "app/models/rabbit.h"
#include "app/models/tasks.h"
#include "support/libs/records/json_reader.h"

namespace {
ordered_json parse(const QByteArray& text) {
    return ordered_json::parse(text.toStdString());
}

// The key order matters: the round trip compares dumped text, so toJson has to write the fields in
// this very order.
const char* kPayload =
    R"({"connection":{"terminal_id":"pos-1","component_name":"plugin"},"terminal_info":{)"
    R"("terminal":{"id":"t","name":"Till 1"},"terminal_group":{"id":"g","name":"Hall"},)"
    R"("restaurant":{"name":"R","company_name":"C","address":"Street 1"}}})";

// Tests below rely on the port being text and on the attributes holding two entries, one of them a
// bare number.
const char* kConnect =
    R"({"id":"c1","number":7,"rabbit_mq_config":{"user":"u","password":"p","vhost":"/","host":"127.0.0.1",)"
    R"("port":"5672"},"config":{"data":{"session_timeout_minutes":240,"settings_pin":"1234"}},)"
    R"("attributes":[{"key":"k","value":"v"},3],"tasks":[]})";

// Returns the path held by the decode error, or a marker that matches no expected path when
// nothing is thrown. Other exception types pass through and fail the test.
template <class F>
QString decodeErrorPath(F&& f) {
    try {
        f();
    } catch (const JsonDecodeError& e) {
        return e.path();
    }
    return QStringLiteral("<no error>");
}
}  // namespace

class TestLinkRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void payloadRoundTripAndModelEquality() {
        const auto a = PayloadData::fromJson(ordered_json::parse(kPayload));
        const auto b = PayloadData::fromJson(ordered_json::parse(kPayload));
        // Both sides are dumped from ordered_json, which keeps insertion order, so a reordered,
        // lost or added field shows up as a difference.
        QCOMPARE(a.toJson().dump(), ordered_json::parse(kPayload).dump());
        QVERIFY(a == b);  // models compare by their JSON text
        PayloadData other = b;
        other.connection.componentName = QStringLiteral("else");
        QVERIFY(!(a == other));
        QVERIFY(a.toString().startsWith(QStringLiteral("PayloadData: {\"connection\"")));

        RootPayload root;
        root.secondsLeft = 1;
        root.payload = a;
        const auto back = RootPayload::fromJson(root.toJson());
        QCOMPARE(back.secondsLeft, 1);
        QVERIFY(back.payload == a);
    }

    void connectResponseComparesByIdentity() {
        // Not a model: no equality by content exists for it.
        static_assert(!std::is_base_of_v<JsonSerializableModel, ConnectResponse>);
        // Checked at compile time: adding an operator== to this type stops the build here.
        static_assert(!std::equality_comparable<ConnectResponse>);
        static_assert(std::is_base_of_v<JsonSerializableModel, PayloadData>);
        const auto r = ConnectResponse::fromJson(ordered_json::parse(kConnect));
        QCOMPARE(r.toJson().dump(), ordered_json::parse(kConnect).dump());
        QCOMPARE(r.attributes.size(), 2);  // held as they came, whatever they are
    }

    void requiredFieldsFailNamingThem_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("path");
        // terminal_info is empty and would fail as well, yet the error names connection, so
        // connection is read first.
        QTest::newRow("missing connection")
            << QByteArray(R"({"terminal_info":{}})") << "connection";
        // Null counts as a wrong value for a required field, and the path goes down to that field
        // with dots.
        QTest::newRow("null terminal_id")
            << QByteArray(R"({"connection":{"terminal_id":null,"component_name":"x"}})")
            << "connection.terminal_id";
        QTest::newRow("restaurant address number")
            << QByteArray(
                   R"({"connection":{"terminal_id":"a","component_name":"b"},"terminal_info":{)"
                   R"("terminal":{"id":"t","name":"n"},"terminal_group":{"id":"g","name":"n"},)"
                   R"("restaurant":{"name":"R","company_name":"C","address":5}}})")
            << "terminal_info.restaurant.address";
    }
    void requiredFieldsFailNamingThem() {
        QFETCH(QByteArray, json);
        QFETCH(QString, path);
        QCOMPARE(decodeErrorPath([&] { PayloadData::fromJson(parse(json)); }), path);
    }

    void connectRecords() {
        auto j = ordered_json::parse(kConnect);
        // A number where text is required is refused, not converted: 5672 fails although "5672"
        // passes.
        j["rabbit_mq_config"]["port"] = 5672;
        QCOMPARE(decodeErrorPath([&] { ConnectResponse::fromJson(j); }),
                 QStringLiteral("rabbit_mq_config.port"));

        // A fractional number is cut to its whole part, so 15.9 gives 15 and not 16.
        const auto d = TerminalConfigData::fromJson(parse(R"({"session_timeout_minutes":15.9})"));
        QCOMPARE(d.sessionTimeoutMinutes, std::optional<qint64>(15));
        // Fields without a value are left out of the JSON, not written as null, which is why an
        // empty record dumps as {}.
        QCOMPARE(TerminalConfigData{}.toJson().dump(), std::string("{}"));
        QCOMPARE(TerminalConfig{}.toJson().dump(), std::string("{}"));
        QCOMPARE(TerminalConfig::fromJson(parse(R"({"data":null})")).data.has_value(), false);

        const auto r = ConnectResponse::fromJson(ordered_json::parse(kConnect));
        TerminalConfigData update;
        update.settingsPin = QStringLiteral("0000");
        // The inner copyWith takes the new data whole instead of merging it: the update sets only
        // the pin, so the 240 minutes of session_timeout_minutes are gone from the copy.
        const auto copy = r.copyWith(r.config.copyWith(update));
        QCOMPARE(copy.config.toJson().dump(), std::string(R"({"data":{"settings_pin":"0000"}})"));
        QCOMPARE(copy.id, r.id);
        QCOMPARE(copy.rabbitMqConfig.host, r.rabbitMqConfig.host);
        QCOMPARE(r.config.data->settingsPin,
                 std::optional<QString>(QStringLiteral("1234")));  // original untouched

        ConnectData body;
        body.attributes = {Attribute{QStringLiteral("Device.os"), QStringLiteral("windows")}};
        QCOMPARE(body.toJson().dump(),
                 std::string(R"({"attributes":[{"key":"Device.os","value":"windows"}]})"));
    }

    void tasks() {
        TaskData t;
        t.method = QStringLiteral("guest_screen_subscribe");
        t.relativeExpiration = 60;
        t.payload =
            TaskPayload{QStringLiteral("me"), QString(), QStringLiteral("guest-screen-app")};
        // The empty device name is still written as "", unlike a field that has no value.
        QCOMPARE(
            t.toJson().dump(),
            std::string(
                R"({"method":"guest_screen_subscribe","relative_expiration":60,"payload":)"
                R"({"terminal_id":"me","device_name":"","component_key":"guest-screen-app"}})"));

        const char* answer =
            R"({"id":"1","terminal_id":"t","component_key":"k","relative_expiration":60,)"
            R"("method":"m","status":2,"result":{"message":"busy"},"updated_at":"u","created_at":"c"})";
        const auto r = TaskResponse::fromJson(parse(answer));
        QCOMPARE(r.status, 2);
        QVERIFY(!r.payload);
        QCOMPARE(r.result->at("message").get<std::string>(), std::string("busy"));
        // The answer has no payload key and the dump must not gain one, so a missing payload has
        // to be skipped on writing.
        QCOMPARE(r.toJson().dump(), ordered_json::parse(answer).dump());
        auto noResult = parse(answer);
        noResult["result"] = nullptr;
        QVERIFY(!TaskResponse::fromJson(noResult).result);
        // The payload may be absent, but when present it has to fit; the null result left in this
        // tree does not cause the error.
        noResult["payload"] = "text";
        QCOMPARE(decodeErrorPath([&] { TaskResponse::fromJson(noResult); }),
                 QStringLiteral("payload"));
    }

    void rabbitMessageTyping_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("kind");  // raw, config, task, or the failing path
        QTest::addColumn<bool>("configUpdate");
        QTest::addColumn<bool>("gsUpdateContext");
        QTest::newRow("context update")
            << QByteArray(
                   R"({"method":"create_task","data":{"method":"gs_update_context","payload":{}}})")
            << "task" << false << true;
        QTest::newRow("other task")
            << QByteArray(R"({"method":"create_task","data":{"method":"other","payload":{}}})")
            << "task" << false << false;
        // Id and method may be missing from a task, while the payload may not, as a later row
        // shows.
        QTest::newRow("task without id and method")
            << QByteArray(R"({"method":"create_task","data":{"payload":{}}})") << "task" << false
            << false;
        QTest::newRow("config")
            << QByteArray(
                   R"({"method":"update_config","data":{"terminal_id":"t","key":"k","data":{}}})")
            << "config" << true << false;
        // Method names match with their case, so this stays raw, and the missing key and inner
        // data are no error.
        QTest::newRow("config other case")
            << QByteArray(R"({"method":"Update_Config","data":{"terminal_id":"t"}})") << "raw"
            << false << false;
        QTest::newRow("unknown method")
            << QByteArray(R"({"method":"ping","data":{"x":[1]}})") << "raw" << false << false;
        QTest::newRow("task without payload")
            << QByteArray(R"({"method":"create_task","data":{"id":"1"}})") << "data.payload"
            << false << false;
        QTest::newRow("task payload malformed")
            << QByteArray(R"({"method":"create_task","data":{"payload":{"roundingRule":"x"}}})")
            << "data.payload.roundingRule" << false << false;
        // The outer data belongs to the message and the inner one to the config, hence the path
        // data.data.
        QTest::newRow("config without data")
            << QByteArray(R"({"method":"update_config","data":{"terminal_id":"t","key":"k"}})")
            << "data.data" << false << false;
        // The method is one that is kept raw, yet data still has to be an object: the check
        // applies to raw messages too.
        QTest::newRow("data null")
            << QByteArray(R"({"method":"ping","data":null})") << "data" << false << false;
        QTest::newRow("data list")
            << QByteArray(R"({"method":"ping","data":[]})") << "data" << false << false;
        QTest::newRow("method missing")
            << QByteArray(R"({"data":{}})") << "method" << false << false;
        QTest::newRow("bad created_at")
            << QByteArray(
                   R"({"method":"create_task","data":{"payload":{},"created_at":"yesterday"}})")
            << "data.created_at" << false << false;
    }
    void rabbitMessageTyping() {
        QFETCH(QByteArray, json);
        QFETCH(QString, kind);
        QFETCH(bool, configUpdate);
        QFETCH(bool, gsUpdateContext);
        const bool fails = kind != u"raw" && kind != u"config" && kind != u"task";
        if (fails) {
            QCOMPARE(decodeErrorPath([&] { RabbitMessage::fromJson(parse(json)); }), kind);
            return;
        }
        const auto m = RabbitMessage::fromJson(parse(json));
        QCOMPARE(m.isConfigUpdate(), configUpdate);
        QCOMPARE(m.isGsUpdateContext(), gsUpdateContext);
        QCOMPARE(m.createTaskData() != nullptr, kind == u"task");
        QCOMPARE(m.updateConfigData() != nullptr, kind == u"config");
        // A raw message must keep data it has no type for, such as {"x":[1]}, and write it back
        // unchanged.
        if (kind == u"raw") QCOMPARE(m.toJson().dump(), parse(json).dump());
        if (kind == u"task" && !gsUpdateContext) {
            // These rows carry an empty payload, so this is the default that a missing
            // roundingRule falls back to.
            QCOMPARE(m.createTaskData()->payload.roundingRule, RoundingRule::down);
        }
    }

    // Missing text fields become empty strings, while a missing created_at stays without a value,
    // so callers can tell it apart from a date.
    void taskWithoutIdAndMethodReadsEmpty() {
        const auto m =
            RabbitMessage::fromJson(parse(R"({"method":"create_task","data":{"payload":{}}})"));
        QCOMPARE(m.createTaskData()->id, QString(""));
        QCOMPARE(m.createTaskData()->method, QString(""));
        QVERIFY(!m.createTaskData()->createdAt);
    }

    void createdAtRoundTripIsTheSameInstant_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("utc") << "2026-01-15T12:00:00.123Z";
        // 15:00 at +03:00 is 12:00 UTC, the same instant as the row above in another notation.
        QTest::newRow("offset") << "2026-01-15T15:00:00.123+03:00";
        QTest::newRow("no fraction") << "2026-01-15T12:00:00Z";
        // With no zone given the text is read as local time, so its instant depends on the
        // machine; the test compares with Qt's own reading instead of a fixed number.
        QTest::newRow("local") << "2026-01-15T12:00:00";
    }
    void createdAtRoundTripIsTheSameInstant() {
        QFETCH(QString, text);
        auto j = parse(R"({"method":"create_task","data":{"payload":{}}})");
        j["data"]["created_at"] = text.toStdString();
        const auto first = RabbitMessage::fromJson(j);
        const auto second = RabbitMessage::fromJson(first.toJson());
        QVERIFY(first.createTaskData()->createdAt);
        // Instants are compared, not texts, since the written form may use another offset than the
        // one that came in.
        QCOMPARE(second.createTaskData()->createdAt->toMSecsSinceEpoch(),
                 first.createTaskData()->createdAt->toMSecsSinceEpoch());
        QCOMPARE(first.createTaskData()->createdAt->toMSecsSinceEpoch(),
                 QDateTime::fromString(text, Qt::ISODateWithMs).toMSecsSinceEpoch());
    }

    void authData() {
        const char* json =
            R"({"access_token":"a","expires_in":300,"refresh_expires_in":1800,"refresh_token":"r",)"
            R"("token_type":"Bearer","not-before-policy":0,"session_state":"s","scope":"email"})";
        const auto a = AuthData::fromJson(parse(json));
        QCOMPARE(a.toJson().dump(), ordered_json::parse(json).dump());
        auto missing = parse(json);
        missing.erase("not-before-policy");
        QCOMPARE(decodeErrorPath([&] { AuthData::fromJson(missing); }),
                 QStringLiteral("not-before-policy"));
        // The reason names the type only: a token value never reaches the error text.
        auto wrong = parse(json);
        wrong["refresh_token"] = 12345;
        try {
            AuthData::fromJson(wrong);
            QFAIL("must fail");
        } catch (const JsonDecodeError& e) {
            QVERIFY(!e.toString().contains(QStringLiteral("12345")));
        }
    }

    void errorTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unknown")
            << ApiUnknownError(QStringLiteral("Failed terminals connect")).toString()
            << QStringLiteral("Unknown error: \"Failed terminals connect\"");
        // The inner quotes and the line feed come out escaped and the whole is put in quotes, so
        // the error text stays on one line.
        QTest::newRow("unknown escaped") << ApiUnknownError(QStringLiteral("a \"b\"\n")).toString()
                                         << QStringLiteral("Unknown error: \"a \\\"b\\\"\\n\"");
        QTest::newRow("subscribe bare")
            << FailedSubscribeError().toString() << "FailedSubscribeError";
        QTest::newRow("subscribe message")
            << FailedSubscribeError(QStringLiteral("занято")).toString()
            << QStringLiteral("FailedSubscribeError: \"занято\"");
    }
    void errorTexts() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
        // A shared AppError base lets one handler catch these errors; losing it stops the build.
        static_assert(std::is_base_of_v<AppError, ApiUnknownError>);
        static_assert(std::is_base_of_v<AppError, FailedSubscribeError>);
        static_assert(std::is_base_of_v<AppError, JsonDecodeError>);
    }
};

QTEST_GUILESS_MAIN(TestLinkRecords)
#include "test_link_records.moc"
