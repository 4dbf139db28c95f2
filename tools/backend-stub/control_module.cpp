/*
 * Lets a test steer and inspect the stub backend over HTTP by reading and writing the StubState
 * that is handed to each module. Requests outside /_stub/ are left unclaimed with std::nullopt;
 * the rest of the path picks the action. The module holds no data of its own, so what it changes
 * takes effect through the other modules that read the same state.
 */
#include "stub_module.h"

namespace {
// Test hooks under /_stub/: read what arrived, script faults, expire tokens, seed data.
class ControlModule : public StubModule {
public:
    // The prefix is 7 characters long, so "/_stub/loki/down" is matched as "loki/down". Where a
    // method is part of the condition, a request with another method falls through to the final
    // 404.
    std::optional<StubReply> handle(const StubRequest& r, StubState& state) override {
        if (!r.path.startsWith(QStringLiteral("/_stub/"))) return std::nullopt;
        const QString p = r.path.mid(7);
        // Clears what was recorded and scripted but leaves issued, payloads and context as they
        // are, so seeded data survives a reset.
        if (p == u"reset" && r.method == u"POST") {
            state.tokens.clear();
            state.logins = state.refusedLogins = 0;
            state.requests = {};
            state.envelopes = {};
            state.faults.clear();
            state.lokiStreams = {};
            state.lokiBodies = {};
            // Forgetting the newest timestamps lets the next test push older log entries without
            // having them refused as too far behind.
            state.lokiNewest.clear();
            state.lokiDown.clear();
            state.lokiRefused = 0;
            state.fleetHealth = {};
            return StubReply::json(200, QJsonObject{});
        }
        if (p == u"loki" && r.method == u"GET") {
            return StubReply::json(200, QJsonObject{{"streams", state.lokiStreams},
                                                    {"bodies", state.lokiBodies},
                                                    {"refused", state.lokiRefused},
                                                    {"fleet_health", state.fleetHealth}});
        }
        // An empty object means mode "status" with code 500. A bad mode is answered before the
        // state is touched, so the earlier setting stays in force until loki/up.
        if (p == u"loki/down" && r.method == u"POST") {
            const QJsonObject o = r.jsonBody();
            const QString mode = o.value("mode").toString(QStringLiteral("status"));
            if (mode != u"status" && mode != u"refuse")
                return StubReply::json(400, QJsonObject{{"detail", "mode: status or refuse"}});
            state.lokiDown = mode;
            state.lokiDownStatus = o.value("status").toInt(500);
            return StubReply::json(200, QJsonObject{});
        }
        if (p == u"loki/up" && r.method == u"POST") {
            state.lokiDown.clear();
            return StubReply::json(200, QJsonObject{});
        }
        // Each call adds one more fault to those already scripted; DELETE removes them all at
        // once.
        if (p == u"faults" && r.method == u"POST") {
            const QJsonObject o = r.jsonBody();
            state.faults.push_back(
                StubFault{o.value("path_contains").toString(), o.value("kind").toString(),
                          o.value("status").toInt(500), o.value("delay_ms").toInt(0),
                          o.value("times").toInt(-1), o.value("body").toString().toUtf8()});
            return StubReply::json(200, QJsonObject{});
        }
        if (p == u"faults" && r.method == u"DELETE") {
            state.faults.clear();
            return StubReply::json(200, QJsonObject{});
        }
        // These four reads do not look at the method.
        if (p == u"requests") return StubReply::json(200, state.requests);
        if (p == u"issued") return StubReply::json(200, QJsonArray::fromStringList(state.issued));
        if (p == u"ingest") return StubReply::json(200, state.envelopes);
        if (p == u"stats") {
            return StubReply::json(200,
                                   QJsonObject{{"logins", state.logins},
                                               {"refused_logins", state.refusedLogins},
                                               {"tokens", static_cast<int>(state.tokens.size())}});
        }
        // Drops the tokens only; the login counters go on counting, so a test can see a fresh
        // login in stats.
        if (p == u"tokens/expire" && r.method == u"POST") {
            state.tokens.clear();
            return StubReply::json(200, QJsonObject{});
        }
        // Everything after "payloads/" is the key, further slashes included: payloads/a/b stores
        // under "a/b".
        if (p.startsWith(QStringLiteral("payloads/")) && r.method == u"POST") {
            state.payloads.insert(p.mid(9), r.jsonBody());
            return StubReply::json(200, QJsonObject{});
        }
        if (p == u"context" && r.method == u"POST") {
            state.context = r.jsonBody();
            return StubReply::json(200, QJsonObject{});
        }
        return StubReply::json(404, QJsonObject{{"detail", "unknown stub control"}});
    }
};
}  // namespace

std::unique_ptr<StubModule> makeControlModule() {
    return std::make_unique<ControlModule>();
}
