#include "support/libs/rest/credential_mask.h"

#include <QRegularExpression>
#include <unordered_map>
#include <utility>

#include "support/libs/records/bounded_json.h"

namespace CredentialMask {

namespace {
// "settingsPin", "click_house_password", "X-Api-Key" -> their lower-case words.
QStringList wordsOf(const QString& name) {
    QStringList words;
    QString current;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (!c.isLetterOrNumber()) {
            if (!current.isEmpty()) words << current;
            current.clear();
            continue;
        }
        if (c.isUpper() && !current.isEmpty() && i > 0 && name.at(i - 1).isLower()) {
            words << current;
            current.clear();
        }
        current += c.toLower();
    }
    if (!current.isEmpty()) words << current;
    return words;
}

bool isSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// End (exclusive) of the JSON value starting at `from`, written with plain quotes; -1 if the
// text ends first.
qsizetype valueEnd(const QString& text, qsizetype from) {
    if (from >= text.size()) return -1;
    const QChar first = text.at(from);
    if (first == u'"') {
        for (qsizetype i = from + 1; i < text.size(); ++i) {
            if (text.at(i) == u'\\')
                ++i;
            else if (text.at(i) == u'"')
                return i + 1;
        }
        return -1;
    }
    if (first == u'{' || first == u'[') {
        int depth = 0;
        bool inString = false;
        for (qsizetype i = from; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (inString) {
                if (c == u'\\')
                    ++i;
                else if (c == u'"')
                    inString = false;
            } else if (c == u'"') {
                inString = true;
            } else if (c == u'{' || c == u'[') {
                ++depth;
            } else if (c == u'}' || c == u']') {
                if (--depth == 0) return i + 1;
            }
        }
        return -1;
    }
    qsizetype i = from;
    while (i < text.size() && !isSpace(text.at(i)) && text.at(i) != u',' && text.at(i) != u'}' &&
           text.at(i) != u']' && text.at(i) != u'\\')
        ++i;
    return i;
}

// `"key": value` pairs anywhere in a text (JSON inside a log line, cut or whole), with the
// value of every secret key replaced. `quote` is `"` for plain JSON and `\"` for JSON that
// sits escaped inside another JSON text.
QString maskKeyValues(const QString& text, const QString& quote) {
    static const QRegularExpression plain(
        QStringLiteral(R"re("((?:[^"\\]|\\.){1,100})"\s*:\s*)re"));
    static const QRegularExpression escaped(QStringLiteral(R"re(\\"([^"\\]{1,100})\\"\s*:\s*)re"));
    const QRegularExpression& pattern = quote.size() == 1 ? plain : escaped;
    QString out;
    qsizetype copied = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedStart() < copied || !isSecretField(m.captured(1))) continue;
        const qsizetype start = m.capturedEnd();
        qsizetype end = -1;
        if (quote.size() == 1) {
            end = valueEnd(text, start);
        } else if (text.mid(start, 2) == quote) {
            // An escaped string ends at the next quote escaped exactly once.
            for (qsizetype i = start + 2; i + 1 < text.size(); ++i) {
                if (text.at(i) == u'\\' && text.at(i + 1) == u'"' &&
                    (i == 0 || text.at(i - 1) != u'\\')) {
                    end = i + 2;
                    break;
                }
            }
        } else {
            end = valueEnd(text, start);
        }
        if (end < 0) end = text.size();  // a cut line: mask to its end
        if (text.mid(start, end - start) == u"null") continue;
        out += text.mid(copied, start - copied) + quote + mask + quote;
        copied = end;
    }
    if (copied == 0) return text;
    return out + text.mid(copied);
}
}  // namespace

bool isSecretHeader(const QString& name) {
    const QString lower = name.toLower();
    return lower == u"authorization" || lower == u"proxy-authorization" || lower == u"cookie" ||
           lower == u"set-cookie" || isSecretField(name);
}

bool isSecretField(const QString& name) {
    // Passwords, secrets, the settings PIN and every kind of token, however the key is spelt:
    // "password", "click_house_password", "settingsPin", "access_token", "debugSecret".
    const QStringList words = wordsOf(name);
    if (words.isEmpty()) return false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words.at(i);
        if (w == u"password" || w == u"passwd" || w == u"pwd" || w == u"secret" || w == u"pin" ||
            w == u"apikey" || w.endsWith(u"password") || w.endsWith(u"secret"))
            return true;
        if (w == u"api" && i + 1 < words.size() && words.at(i + 1) == u"key") return true;
    }
    // "access_token", "refreshToken"; not "token_type", which only names the kind.
    return words.last() == u"token" || words.last().endsWith(u"token");
}

namespace {
bool looksLikeJson(const std::string& text) {
    return !text.empty() && (text.front() == '{' || text.front() == '[');
}

ordered_json maskJsonAt(ordered_json value, int depth) {
    // Trees from outside come through the bounded reader; text-in-text nesting is bounded here.
    if (depth > bounded_json::kMaxDepth) return mask.toStdString();
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (isSecretField(QString::fromStdString(it.key())) && !it.value().is_null()) {
                it.value() = mask.toStdString();
            } else {
                it.value() = maskJsonAt(std::move(it.value()), depth + 1);
            }
        }
    } else if (value.is_array()) {
        for (auto& e : value) e = maskJsonAt(std::move(e), depth + 1);
    } else if (value.is_string()) {
        // JSON carried as a text inside JSON (a message inside a message) is masked too.
        if (looksLikeJson(value.get_ref<const std::string&>())) {
            const auto& text = value.get_ref<const std::string&>();
            const int room = bounded_json::kMaxDepth - depth;
            auto inner = room > 0 ? bounded_json::tryParse(text, room)
                                  : ordered_json(ordered_json::value_t::discarded);
            if (!inner.is_discarded() && (inner.is_object() || inner.is_array())) {
                auto masked = maskJsonAt(inner, depth + 1);
                if (masked != inner) return masked.dump();
            }
        }
    }
    return value;
}
}  // namespace

ordered_json maskJson(ordered_json value) {
    return maskJsonAt(std::move(value), 0);
}

namespace {
// Compact JSON text that stops growing once it holds `limit` characters.
struct BoundedText {
    std::string out;
    qsizetype limit;
    qsizetype chars = 0;
    std::size_t counted = 0;
    // A body repeats a few keys many times: each is judged once.
    std::unordered_map<std::string, bool> secretKeys;

    bool isSecret(const std::string& key) {
        const auto found = secretKeys.find(key);
        if (found != secretKeys.end()) return found->second;
        return secretKeys[key] = isSecretField(QString::fromStdString(key));
    }

    bool full() {
        // Characters are the UTF-8 bytes that start one.
        for (; counted < out.size(); ++counted) {
            if ((static_cast<unsigned char>(out[counted]) & 0xC0) != 0x80) ++chars;
        }
        return chars >= limit;
    }
    void add(const ordered_json& leaf) {
        out += leaf.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    }
};

// Writes what maskJsonAt(value, depth) would dump, as far as the text has room.
void writeMasked(const ordered_json& value, int depth, BoundedText& text) {
    if (text.full()) return;
    const bool walked = depth <= bounded_json::kMaxDepth;
    if (walked && value.is_object()) {
        text.out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end() && !text.full(); ++it) {
            if (!std::exchange(first, false)) text.out += ',';
            text.add(it.key());
            text.out += ':';
            if (text.isSecret(it.key()) && !it.value().is_null())
                text.add(mask.toStdString());
            else
                writeMasked(it.value(), depth + 1, text);
        }
        text.out += '}';
    } else if (walked && value.is_array()) {
        text.out += '[';
        bool first = true;
        for (auto it = value.begin(); it != value.end() && !text.full(); ++it) {
            if (!std::exchange(first, false)) text.out += ',';
            writeMasked(*it, depth + 1, text);
        }
        text.out += ']';
    } else if (walked &&
               !(value.is_string() && looksLikeJson(value.get_ref<const std::string&>()))) {
        text.add(value);
    } else {
        // JSON texts inside texts, and whatever lies too deep.
        text.add(maskJsonAt(value, depth));
    }
}
}  // namespace

QString maskedJsonText(const ordered_json& value, qsizetype limit) {
    BoundedText text{{}, limit};
    writeMasked(value, 0, text);
    return QString::fromStdString(text.out);
}

QString maskText(const QString& text) {
    const auto parsed = bounded_json::tryParse(text);
    if (!parsed.is_discarded() && (parsed.is_object() || parsed.is_array())) {
        auto masked = maskJson(parsed);
        // Nothing secret: the text stays exactly as it came.
        return masked == parsed ? text : jsonText(masked);
    }
    // JSON inside a longer line (or cut short), plain and escaped; then forms and schemes.
    QString out = maskKeyValues(text, QStringLiteral("\""));
    if (out.contains(QStringLiteral("\\\""))) out = maskKeyValues(out, QStringLiteral("\\\""));
    static const QRegularExpression formField(
        QStringLiteral(R"re((^|[&?\s;,\[])([A-Za-z0-9_.\-]{1,100})=([^&\s;,\]]*))re"));
    QString masked;
    qsizetype copied = 0;
    auto it = formField.globalMatch(out);
    while (it.hasNext()) {
        const auto m = it.next();
        if (!isSecretField(m.captured(2)) || m.captured(3).isEmpty()) continue;
        masked += out.mid(copied, m.capturedStart(3) - copied) + mask;
        copied = m.capturedEnd(3);
    }
    if (copied > 0) out = masked + out.mid(copied);
    static const QRegularExpression scheme(
        QStringLiteral(R"re(\b(Bearer|Basic|Api-Key)\s+[A-Za-z0-9\-._~+/=]{4,})re"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(scheme, QStringLiteral("\\1 ") + mask);
    return out;
}

HeaderList maskHeaders(const HeaderList& headers) {
    HeaderList out = headers;
    for (auto& h : out) {
        if (isSecretHeader(h.first)) h.second = mask;
    }
    return out;
}

QString requestHeadersText(const HeaderList& headers) {
    QStringList parts;
    for (const auto& [k, v] : maskHeaders(headers)) parts << k + QStringLiteral(": ") + v;
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

QString requestBodyText(const RequestBody& body) {
    switch (body.kind) {
        case RequestBody::Kind::None:
            return QStringLiteral("null");
        case RequestBody::Kind::Json:
            return jsonText(maskJson(body.json));
        case RequestBody::Kind::Form: {
            RequestBody copy = body;
            for (auto& f : copy.form) {
                if (isSecretField(f.first)) f.second = mask;
            }
            // Written decoded, so the mask stays readable.
            QStringList parts;
            for (const auto& [k, v] : copy.form) parts << k + u'=' + v;
            return parts.join(u'&');
        }
        case RequestBody::Kind::Raw:
            return maskText(QString::fromUtf8(body.raw));
    }
    return {};
}

}  // namespace CredentialMask
