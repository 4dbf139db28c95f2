/*
 * Answers two routes of a terminal's component: PUT connect, built from the settings, and POST
 * tasks, which can hand back the subscribe result held in the shared state. Both need a valid
 * bearer token, and tasks also need a component that some pairing payload names. Nothing here
 * changes the shared state, so a task is answered and then forgotten.
 */
#include <QRegularExpression>
#include <QUuid>

#include "stub_module.h"

namespace {
// Terminals service: connect answers the broker settings and the display's configuration;
// tasks sent with sync are carried out before the answer.
class TerminalsModule : public StubModule {
public:
    std::optional<StubReply> handle(const StubRequest& r, StubState& state) override {
        static const QRegularExpression route(
            QStringLiteral("^/api/v1/terminals/([^/]+)/components/([^/]+)/(connect|tasks)$"));
        // For /api/v1/terminals/T1/components/pos/tasks the captures are "T1", "pos" and "tasks".
        // Any other shape of path is left to the next module.
        const auto m = route.match(r.path);
        if (!m.hasMatch()) return std::nullopt;
        // Checked before the method, so a wrong method without a token gets 401 and not 405.
        if (!state.isAuthorized(r))
            return StubReply::json(401, QJsonObject{{"detail", "Not authenticated"}});
        const QString terminalId = m.captured(1);
        const QString component = m.captured(2);
        if (m.captured(3) == u"connect") {
            if (r.method != u"PUT")
                return StubReply::json(405, QJsonObject{{"detail", "Method Not Allowed"}});
            return connect(r, state, terminalId);
        }
        if (r.method != u"POST")
            return StubReply::json(405, QJsonObject{{"detail", "Method Not Allowed"}});
        // Tasks go to a POS plug-in some pairing names, never to any id one makes up
        // (the display's own, say).
        if (!isKnownPlugin(state, terminalId, component))
            return StubReply::json(404, QJsonObject{{"detail", "Terminal component not found"}});
        return task(r, state, terminalId, component);
    }

private:
    static bool isKnownPlugin(const StubState& state, const QString& terminalId,
                              const QString& component) {
        // Searches the payloads on each call, so a changed pairing counts from the next request.
        // Both names must match within one payload. A payload lacking either field reads as an
        // empty string and cannot match, because the route wants at least one character for each.
        for (const QJsonObject& root : state.payloads) {
            const QJsonObject connection =
                root.value("payload").toObject().value("connection").toObject();
            if (connection.value("terminal_id").toString() == terminalId &&
                connection.value("component_name").toString() == component)
                return true;
        }
        return false;
    }

    static StubReply connect(const StubRequest& r, StubState& state, const QString& terminalId) {
        const auto& s = state.settings;
        const QJsonObject body = r.jsonBody();
        // A body that is not a JSON object reads as an empty one, so it ends here too. An empty
        // list is accepted.
        if (!body.value("attributes").isArray()) {
            return StubReply::json(422, QJsonObject{{"detail", "attributes must be a list"}});
        }
        QJsonObject data{{"session_timeout_minutes", s.sessionTimeoutMinutes}};
        // Without a PIN the key is left out, not sent as an empty string.
        if (!s.settingsPin.isEmpty()) data.insert("settings_pin", s.settingsPin);
        QJsonObject answer;
        answer.insert("id", terminalId);
        answer.insert("number", 1);
        // These are the display's broker settings; posRabbitHost and posRabbitPort play no part
        // here. The port goes out as a string.
        answer.insert("rabbit_mq_config", QJsonObject{{"user", s.rabbitUser},
                                                      {"password", s.rabbitPassword},
                                                      {"vhost", s.rabbitVhost},
                                                      {"host", s.rabbitHost},
                                                      {"port", s.rabbitPort}});
        answer.insert("config", QJsonObject{{"data", data}});
        answer.insert("attributes", body.value("attributes"));
        answer.insert("tasks", QJsonArray());
        return StubReply::json(200, answer);
    }

    static StubReply task(const StubRequest& r, StubState& state, const QString& terminalId,
                          const QString& component) {
        const QJsonObject body = r.jsonBody();
        if (!body.value("method").isString())
            return StubReply::json(422, QJsonObject{{"detail", "method required"}});
        // Only the exact text "true" counts; "sync=1" or no parameter leaves the task queued.
        const bool sync = r.query.queryItemValue(QStringLiteral("sync")) == u"true";
        // Taken once, so updated_at and created_at are equal in the answer.
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        QJsonObject answer;
        answer.insert("id", QUuid::createUuid().toString(QUuid::WithoutBraces));
        answer.insert("terminal_id", terminalId);
        answer.insert("component_key", component);
        // A missing value or one that is not a number gives 60, so the string "90" also becomes
        // 60.
        answer.insert("relative_expiration", body.value("relative_expiration").toInt(60));
        answer.insert("method", body.value("method"));
        if (body.value("payload").isObject()) answer.insert("payload", body.value("payload"));
        if (!sync) {
            answer.insert("status", 1);  // queued; nobody carries it out here
        } else if (body.value("method").toString() == u"guest_screen_subscribe") {
            answer.insert("status", 3);
            // The context is sent as it stands at this moment, an empty object if nothing has
            // filled it.
            answer.insert("result", state.context);
        } else {
            // An unknown method fails inside the task only: the HTTP status is still 200, so a
            // client has to read the task's status and message.
            answer.insert("status", 4);
            answer.insert("result", QJsonObject{{"message", "Unknown task method"}});
        }
        answer.insert("updated_at", now);
        answer.insert("created_at", now);
        return StubReply::json(200, answer);
    }
};
}  // namespace

std::unique_ptr<StubModule> makeTerminalsModule() {
    return std::make_unique<TerminalsModule>();
}
