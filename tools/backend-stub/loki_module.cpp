/*
 * Plays a log server for tests: it checks a push request the way a client would meet it, keeps the
 * accepted entries in StubState and answers with Loki's status codes. handle() deals with path,
 * scripted outage, credentials, tenant and content type, and push() then validates the body and
 * stores it. Lines with fleet health data are also parsed and judged, and the verdict is stored
 * beside the streams. The control module sets the outage and reads the results back.
 */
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

    // The order of the checks is what tests observe: a scripted outage comes before the
    // credentials, so it hits a client with a wrong password too.
    std::optional<StubReply> handle(const StubRequest& r, StubState& state) override {
        if (!r.path.startsWith(QStringLiteral("/loki/"))) return std::nullopt;
        if (r.path != path) return text(404, "404 page not found");
        if (r.method != u"POST") return text(405, "method not allowed");
        // Recorded before the outage and credential checks, so the list also holds the bodies of
        // requests that are refused below.
        state.lokiBodies.append(QString::fromUtf8(r.body));
        // In this mode the reply carries only the abort flag and no status. lokiRefused counts
        // requests hit by an outage, not those turned down with 400 or 401.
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
            "Basic " +
            (state.settings.lokiUser + u':' + state.settings.lokiPassword).toUtf8().toBase64();
        // An empty user in the settings refuses everybody; without that test, a client sending an
        // empty user and password would match.
        if (state.settings.lokiUser.isEmpty() || r.header("authorization") != expected)
            return text(401, "Unauthorized");
        if (r.header("x-scope-orgid") != "guest-screen") return text(401, "no org id");
        // Parameters and letter case are ignored: "Application/JSON; charset=utf-8" is compared as
        // "application/json".
        const QByteArray type = r.header("content-type").split(';').value(0).trimmed().toLower();
        if (type != "application/json") return text(415, "unsupported Content-Type");
        return push(r.body, state);
    }

private:
    static StubReply text(int status, const QByteArray& body) {
        return StubReply{status, "text/plain; charset=utf-8", body};
    }

    // Works in two passes: the first only validates, the second stores. An entry that is merely
    // too old does not undo the others, so a 400 from the second pass can still mean that part of
    // the request was kept.
    static StubReply push(const QByteArray& body, StubState& state) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError)
            return text(400, "error parsing push request: " + error.errorString().toUtf8());
        if (!doc.isObject() || !doc.object().value("streams").isArray())
            return text(400, "push request: \"streams\" must be a list");
        static const QRegularExpression labelName(QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
        // Limits a timestamp to 19 digits, the length of the largest qint64, and rules out signs
        // and fractions.
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,19}$"));
        const QJsonArray streams = doc.object().value("streams").toArray();
        // Everything is checked before anything is kept: a broken request keeps nothing.
        for (qsizetype i = 0; i < streams.size(); ++i) {
            const QByteArray where = "stream " + QByteArray::number(i) + ": ";
            const QJsonObject s = streams.at(i).toObject();
            // toObject() turns a wrong type into an empty object, so the original value has to be
            // tested for its type as well.
            if (!streams.at(i).isObject() || !s.value("stream").isObject())
                return text(400, where + "\"stream\" must be an object of labels");
            const QJsonObject labels = s.value("stream").toObject();
            if (labels.isEmpty()) return text(400, where + "at least one label pair is required");
            for (auto it = labels.begin(); it != labels.end(); ++it) {
                if (!labelName.match(it.key()).hasMatch())
                    return text(400, where + "invalid label name \"" + it.key().toUtf8() + '"');
                if (!it.value().isString() || it.value().toString().isEmpty())
                    return text(400, where + "label \"" + it.key().toUtf8() +
                                         "\" must have a non-empty text value");
            }
            // An empty list is allowed; such a stream is stored with no entries.
            if (!s.value("values").isArray()) return text(400, where + "\"values\" must be a list");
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
        // The types were checked above, so the conversions in this pass need no error handling.
        for (const auto& value : streams) {
            const QJsonObject s = value.toObject();
            const QJsonObject labels = s.value("stream").toObject();
            // QJsonObject keeps its keys sorted, so the same labels sent in another order give the
            // same text and share one newest timestamp.
            const QString key =
                QString::fromUtf8(QJsonDocument(labels).toJson(QJsonDocument::Compact));
            QJsonArray accepted;
            for (const auto& v : s.value("values").toArray()) {
                ++total;
                const QJsonArray entry = v.toArray();
                const qint64 ns = entry.at(0).toString().toLongLong();
                // Looked up again for each entry, so earlier entries of the same request already
                // count.
                const qint64 newest = state.lokiNewest.value(key, 0);
                // The cast makes the whole product 64-bit; 60 seconds is 60,000,000,000 ns, which
                // a 32-bit int cannot hold.
                const qint64 oldest =
                    newest - qint64(state.settings.lokiMaxBehindSeconds) * 1000 * 1000 * 1000;
                // A stream without a newest timestamp takes any entry. With a limit of 60 s and a
                // newest entry at 100 s, the oldest acceptable is 40 s: an entry at 40 s is kept,
                // one at 39 s is ignored.
                if (newest > 0 && ns < oldest) {
                    // Only the first ignored entry is described; later ones just raise the total.
                    if (++ignored == 1) {
                        firstIgnored = "entry with timestamp " + timeText(ns) +
                                       " ignored, reason: 'entry too far behind, oldest acceptable "
                                       "timestamp is: " +
                                       timeText(oldest) + "' for stream: " + key.toUtf8();
                    }
                    continue;
                }
                // An accepted entry may be older than the newest one, and max() keeps it from
                // moving the limit back.
                state.lokiNewest.insert(key, std::max(newest, ns));
                accepted.append(entry);
                const QString line = entry.at(1).toString();
                if (line.startsWith(QStringLiteral("event=fleet_health ")))
                    state.fleetHealth.append(checkFleetHealth(line));
            }
            // Added once per stream and request, without merging equal labels, and even when all
            // its entries were ignored.
            state.lokiStreams.append(QJsonObject{{"stream", labels}, {"values", accepted}});
        }
        if (ignored > 0) {
            // The accepted entries are already stored at this point. One late entry among three
            // ends the text with "total ignored: 1 out of 3".
            return text(400, firstIgnored + ",\ntotal ignored: " + QByteArray::number(ignored) +
                                 " out of " + QByteArray::number(total));
        }
        return StubReply{204, {}, {}};
    }

    // logfmt as LogQL's parser reads it: key=value pairs, values bare or double-quoted with
    // backslash escapes.
    static QList<QPair<QString, QString>> logfmt(const QString& line, QString& problem) {
        // On a problem the fields read so far are returned along with it, so a test can see how
        // far the parsing came.
        QList<QPair<QString, QString>> out;
        qsizetype i = 0;
        while (i < line.size()) {
            while (i < line.size() && line[i] == u' ') ++i;
            if (i >= line.size()) break;
            // The key runs up to the next '=', spaces included, so "foo link=up" gives the key
            // "foo link". The missing '=' is reported only when none follows in the rest of the
            // line.
            const qsizetype eq = line.indexOf(u'=', i);
            if (eq < 0) {
                problem = QStringLiteral("a field without '='");
                return out;
            }
            const QString key = line.mid(i, eq - i);
            i = eq + 1;
            QString value;
            if (i < line.size() && line[i] == u'"') {
                ++i;
                while (i < line.size() && line[i] != u'"') {
                    // Skips the backslash and takes the next character as it is, so an escaped
                    // quote joins the value and does not end it.
                    if (line[i] == u'\\' && i + 1 < line.size()) ++i;
                    value += line[i++];
                }
                // Reaching the end of the line here means that no closing quote was found;
                // otherwise i stands on the quote, which is stepped over below.
                if (i >= line.size()) {
                    problem = QStringLiteral("an unterminated quote");
                    return out;
                }
                ++i;
            } else {
                while (i < line.size() && line[i] != u' ') value += line[i++];
            }
            out.append({key, value});
        }
        return out;
    }

    // The fixed keys in their order; numbers where a dashboard unwraps them.
    static QJsonObject checkFleetHealth(const QString& line) {
        // Position matters: fields are compared with this list index by index, and the number
        // check starts at index 6, link_since_s. A key added before that one must move the 6 as
        // well.
        static const QStringList keys{"event",
                                      "version",
                                      "display",
                                      "terminal",
                                      "restaurant",
                                      "link",
                                      "link_since_s",
                                      "context_age_s",
                                      "apply_samples",
                                      "apply_p50_ms",
                                      "apply_p95_ms",
                                      "reconnects",
                                      "reconnects_total",
                                      "ignored_address",
                                      "ignored_method",
                                      "ignored_pairing",
                                      "ignored_future",
                                      "ignored_old",
                                      "ignored_other",
                                      "decode_errors",
                                      "stale_order_s",
                                      "rss_kb"};
        static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,19}$"));
        QString problem;
        const auto fields = logfmt(line, problem);
        QJsonObject parsed;
        // A repeated key keeps its last value here, but the count below uses the field list, so
        // the repetition is still noticed.
        for (const auto& [k, v] : fields) parsed.insert(k, v);
        // Equal sizes are also what makes fields[i] valid in the loop, which does not run once a
        // problem is set.
        if (problem.isEmpty() && fields.size() != keys.size())
            problem = QStringLiteral("%1 fields, %2 expected").arg(fields.size()).arg(keys.size());
        // Stops at the first problem. The name is checked before the value, so a swapped pair is
        // reported as a wrong field and not as a bad number.
        for (qsizetype i = 0; problem.isEmpty() && i < keys.size(); ++i) {
            const auto& [k, v] = fields[i];
            if (k != keys[i])
                problem = QStringLiteral("field %1 is [%2], [%3] expected").arg(i).arg(k, keys[i]);
            else if (i >= 6 && !number.match(v).hasMatch())
                problem = QStringLiteral("[%1] is not a number: [%2]").arg(k, v);
            else if (k == u"link" && v != u"up" && v != u"down")
                problem = QStringLiteral("[link] is neither up nor down: [%1]").arg(v);
            else if ((k == u"version" || k == u"display") && v.isEmpty())
                problem = QStringLiteral("[%1] is empty").arg(k);
        }
        // An empty problem means the line passed. A bad line does not fail the push; it shows up
        // only in this record.
        return QJsonObject{{"fields", parsed}, {"problem", problem}};
    }

    // Whole seconds in UTC: the division drops what is below a millisecond and ISODate the
    // milliseconds, so 1,999,999,999 ns prints as second 1.
    static QByteArray timeText(qint64 ns) {
        return QDateTime::fromMSecsSinceEpoch(ns / 1000000, Qt::UTC).toString(Qt::ISODate).toUtf8();
    }
};
}  // namespace

// The class is local to this source file, so other code can create the module only through this
// function.
std::unique_ptr<StubModule> makeLokiModule() {
    return std::make_unique<LokiModule>();
}
