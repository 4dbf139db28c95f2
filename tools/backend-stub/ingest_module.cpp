/*
 * Accepts Sentry-style envelopes, checks their auth header and appends each one to StubState,
 * where the control module's "ingest" read returns them. Requests with a wrong method or bad auth
 * are answered before anything is stored.
 */
#include <QRegularExpression>

#include "stub_module.h"

namespace {
// Error-ingest endpoint: keeps every envelope so tests can read them back.
class IngestModule : public StubModule {
public:
    // With no ingestKey in the settings, any header starting with "Sentry " is accepted.
    std::optional<StubReply> handle(const StubRequest& r, StubState& state) override {
        static const QRegularExpression route(QStringLiteral("^/api/([^/]+)/envelope/?$"));
        const auto m = route.match(r.path);
        if (!m.hasMatch()) return std::nullopt;
        if (r.method != u"POST")
            return StubReply::json(405, QJsonObject{{"detail", "Method Not Allowed"}});
        const QString auth = QString::fromUtf8(r.header("x-sentry-auth"));
        if (!auth.startsWith(QStringLiteral("Sentry ")) ||
            (!state.settings.ingestKey.isEmpty() &&
             !auth.contains(QStringLiteral("sentry_key=") + state.settings.ingestKey))) {
            return StubReply::json(401, QJsonObject{{"detail", "bad X-Sentry-Auth"}});
        }
        // The first line is the envelope header, followed by pairs of item header and payload,
        // each on a single line. "H\nI\nP\n" splits into four parts: one pair is read at index 1,
        // and the loop stops at 3 because the empty last part has no partner.
        const QList<QByteArray> lines = r.body.split('\n');
        QJsonArray items;
        for (qsizetype i = 1; i + 1 < lines.size(); i += 2) {
            items.append(QJsonObject{{"header", QJsonDocument::fromJson(lines[i]).object()},
                                     {"payload", QJsonDocument::fromJson(lines[i + 1]).object()}});
        }
        const QJsonObject header = QJsonDocument::fromJson(lines.value(0)).object();
        // Lines that are not JSON objects become empty objects, so the raw body is kept as well.
        state.envelopes.append(QJsonObject{{"project", m.captured(1)},
                                           {"auth", auth},
                                           {"header", header},
                                           {"items", items},
                                           {"raw", QString::fromUtf8(r.body)}});
        return StubReply::json(200, QJsonObject{{"id", header.value("event_id")}});
    }
};
}  // namespace

std::unique_ptr<StubModule> makeIngestModule() {
    return std::make_unique<IngestModule>();
}
