#include <QRegularExpression>
#include <algorithm>

#include "stub_module.h"

namespace {
// The log server's push endpoint as a Grafana Loki behind basic auth answers it: JSON streams
// only, the tenant header required, 204 when every entry was taken, 400 with a plain-text
// reason otherwise. Entries too far behind their stream's newest one are refused the way
// Loki refuses out-of-order writes.
class LokiModule : public StubModule {
public:
    static inline const QString path = QStringLiteral("/loki/api/v1/push/mobile");

    std::optional<StubReply> handle(const StubRequest& r, StubState& state) override {
        if (!r.path.startsWith(QStringLiteral("/loki/"))) return std::nullopt;
        if (r.path != path) return text(404, "404 page not found");
        if (r.method != u"POST") return text(405, "method not allowed");
        state.lokiBodies.append(QString::fromUtf8(r.body));
        if (state.lokiDown == u"refuse") {
            ++state.lokiRefused;
            StubReply reply;
            reply.abort = true;
            return reply;
        }
        if (state.lokiDown == u"status") {
            ++state.lokiRefused;
            return text(state.lokiDownStatus, "server is down");
        }
        const QByteArray expected =
            "Basic " + (state.settings.lokiUser + u':' + state.settings.lokiPassword)
                           .toUtf8()
                           .toBase64();
        if (state.settings.lokiUser.isEmpty() || r.header("authorization") != expected)
            return text(401, "Unauthorized");
        if (r.header("x-scope-orgid") != "guest-screen") return text(401, "no org id");
        const QByteArray type = r.header("content-type").split(';').value(0).trimmed().toLower();
        if (type != "application/json") return text(415, "unsupported Content-Type");
        return push(r.body, state);
    }

private:
    static StubReply text(int status, const QByteArray& body) {
        return StubReply{status, "text/plain; charset=utf-8", body};
    }

    static StubReply push(const QByteArray& body, StubState& state) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError)
            return text(400, "error parsing push request: " + error.errorString().toUtf8());
        if (!doc.isObject() || !doc.object().value("streams").isArray())
            return text(400, "push request: \"streams\" must be a list");
        static const QRegularExpression labelName(QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,19}$"));
        const QJsonArray streams = doc.object().value("streams").toArray();
        // Everything is checked before anything is kept: a broken request keeps nothing.
        for (qsizetype i = 0; i < streams.size(); ++i) {
            const QByteArray where = "stream " + QByteArray::number(i) + ": ";
            const QJsonObject s = streams.at(i).toObject();
            if (!streams.at(i).isObject() || !s.value("stream").isObject())
                return text(400, where + "\"stream\" must be an object of labels");
            const QJsonObject labels = s.value("stream").toObject();
            if (labels.isEmpty())
                return text(400, where + "at least one label pair is required");
            for (auto it = labels.begin(); it != labels.end(); ++it) {
                if (!labelName.match(it.key()).hasMatch())
                    return text(400, where + "invalid label name \"" + it.key().toUtf8() + '"');
                if (!it.value().isString() || it.value().toString().isEmpty())
                    return text(400, where + "label \"" + it.key().toUtf8() +
                                         "\" must have a non-empty text value");
            }
            if (!s.value("values").isArray())
                return text(400, where + "\"values\" must be a list");
            const QJsonArray values = s.value("values").toArray();
            for (qsizetype j = 0; j < values.size(); ++j) {
                const QJsonArray entry = values.at(j).toArray();
                if (!values.at(j).isArray() || entry.size() != 2 || !entry.at(0).isString() ||
                    !entry.at(1).isString() || !digits.match(entry.at(0).toString()).hasMatch())
                    return text(400, where + "entry " + QByteArray::number(j) +
                                         ": must be [\"<unix epoch in nanoseconds>\", \"<line>\"]");
            }
        }
        int total = 0, ignored = 0;
        QByteArray firstIgnored;
        for (const auto& value : streams) {
            const QJsonObject s = value.toObject();
            const QJsonObject labels = s.value("stream").toObject();
            const QString key =
                QString::fromUtf8(QJsonDocument(labels).toJson(QJsonDocument::Compact));
            QJsonArray accepted;
            for (const auto& v : s.value("values").toArray()) {
                ++total;
                const QJsonArray entry = v.toArray();
                const qint64 ns = entry.at(0).toString().toLongLong();
                const qint64 newest = state.lokiNewest.value(key, 0);
                const qint64 oldest = newest - qint64(state.settings.lokiMaxBehindSeconds) *
                                                   1000 * 1000 * 1000;
                if (newest > 0 && ns < oldest) {
                    if (++ignored == 1) {
                        firstIgnored =
                            "entry with timestamp " + timeText(ns) +
                            " ignored, reason: 'entry too far behind, oldest acceptable "
                            "timestamp is: " +
                            timeText(oldest) + "' for stream: " + key.toUtf8();
                    }
                    continue;
                }
                state.lokiNewest.insert(key, std::max(newest, ns));
                accepted.append(entry);
            }
            state.lokiStreams.append(QJsonObject{{"stream", labels}, {"values", accepted}});
        }
        if (ignored > 0) {
            return text(400, firstIgnored + ",\ntotal ignored: " + QByteArray::number(ignored) +
                                 " out of " + QByteArray::number(total));
        }
        return StubReply{204, {}, {}};
    }

    static QByteArray timeText(qint64 ns) {
        return QDateTime::fromMSecsSinceEpoch(ns / 1000000, Qt::UTC)
            .toString(Qt::ISODate)
            .toUtf8();
    }
};
}  // namespace

std::unique_ptr<StubModule> makeLokiModule() {
    return std::make_unique<LokiModule>();
}
