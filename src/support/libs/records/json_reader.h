/*
 * Reads typed fields out of an ordered_json object and reports a bad one as a JsonDecodeError
 * naming it. The field readers look the key up through find() or require() and hand the value to a
 * converter that checks its type. An absent value gives a fallback, an empty optional or an error,
 * depending on the reader, but a present value of the wrong type throws even where a fallback
 * exists. Readers of nested records and lists prefix their own key as the error passes, so its
 * path grows from the inside out.
 */
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "support/errors/app_error.h"
#include "support/libs/records/json_serializable_model.h"

// A record that cannot be read from its JSON: names the field (as a path from the record that
// was being read) and what was wrong with it. Values are not quoted: they may be credentials.
class JsonDecodeError : public AppError {
public:
    JsonDecodeError(QString path, QString reason)
        : m_path(std::move(path)), m_reason(std::move(reason)) {}

    const QString& path() const { return m_path; }
    const QString& reason() const { return m_reason; }

    // "order" + "loyalty.promotions" -> "order.loyalty.promotions"; "[2]" joins without a dot.
    void prependPath(const QString& segment) {
        // Called from the innermost level outwards: a path "price" first gets "[2]" and becomes
        // "[2].price", then "lines" makes it "lines[2].price".
        if (m_path.isEmpty()) {
            m_path = segment;
        } else if (m_path.startsWith(u'[')) {
            m_path = segment + m_path;
        } else {
            m_path = segment + u'.' + m_path;
        }
    }

    QString toString() const override {
        // The path is empty when the whole text or record is at fault and there is no field to
        // name.
        if (m_path.isEmpty()) return QStringLiteral("JsonDecodeError: ") + m_reason;
        return QStringLiteral("JsonDecodeError: field [%1] %2").arg(m_path, m_reason);
    }

private:
    QString m_path;
    QString m_reason;
};

// An enumeration text that is not one of the supported values.
class JsonArgumentError : public JsonDecodeError {
public:
    using JsonDecodeError::JsonDecodeError;
    QString toString() const override {
        return QStringLiteral("Invalid argument(s) [%1]: %2").arg(path(), reason());
    }
};

// Readers shared by every record. A missing key and a null are the same thing everywhere.
namespace json_read {

inline QString typeText(const ordered_json& j) {
    switch (j.type()) {
        case ordered_json::value_t::null:
            return QStringLiteral("null");
        case ordered_json::value_t::object:
            return QStringLiteral("an object");
        case ordered_json::value_t::array:
            return QStringLiteral("a list");
        case ordered_json::value_t::string:
            return QStringLiteral("a text");
        case ordered_json::value_t::boolean:
            return QStringLiteral("a boolean");
        // nlohmann keeps three number kinds apart; for a message they are the same.
        case ordered_json::value_t::number_integer:
        case ordered_json::value_t::number_unsigned:
        case ordered_json::value_t::number_float:
            return QStringLiteral("a number");
        default:
            return QStringLiteral("an unsupported value");
    }
}

// Being noreturn lets callers end a switch case or a value-returning function with it.
[[noreturn]] inline void fail(const char* key, const QString& reason) {
    throw JsonDecodeError(QString::fromUtf8(key), reason);
}

[[noreturn]] inline void wrongType(const char* key, const char* expected, const ordered_json& got) {
    fail(key, QStringLiteral("must be %1, got %2").arg(QString::fromUtf8(expected), typeText(got)));
}

// The record's own JSON must be an object before any field is read.
inline void requireObject(const ordered_json& j, const char* record) {
    // Without this check a list or a text would pass for a record with every field missing,
    // because find() on a non-object finds nothing.
    if (!j.is_object()) {
        throw JsonDecodeError(QString(), QStringLiteral("%1 must be an object, got %2")
                                             .arg(QString::fromUtf8(record), typeText(j)));
    }
}

// The value under `key`, or nullptr when the key is missing or null.
inline const ordered_json* find(const ordered_json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    // Points into `obj`, so it is usable only while `obj` lives and is not changed.
    return &*it;
}

inline const ordered_json& require(const ordered_json& obj, const char* key) {
    const ordered_json* v = find(obj, key);
    // find() treats missing and null alike; contains() tells them apart again, for the message
    // only.
    if (!v)
        fail(key, obj.contains(key) ? QStringLiteral("is required, got null")
                                    : QStringLiteral("is required"));
    return *v;
}

inline QString asText(const ordered_json& v, const char* key) {
    if (!v.is_string()) wrongType(key, "a text", v);
    return QString::fromStdString(v.get_ref<const std::string&>());
}

// Any number, truncated toward zero; reals outside the 64-bit range are refused, not wrapped.
inline qint64 asInteger(const ordered_json& v, const char* key) {
    switch (v.type()) {
        case ordered_json::value_t::number_integer:
            return v.get<qint64>();
        case ordered_json::value_t::number_unsigned: {
            const auto u = v.get<quint64>();
            // Values above 2^63 - 1 would turn negative in the cast: 9223372036854775807 passes,
            // one more is refused.
            if (u > static_cast<quint64>(std::numeric_limits<qint64>::max()))
                fail(key, QStringLiteral("is out of range"));
            return static_cast<qint64>(u);
        }
        case ordered_json::value_t::number_float: {
            // Truncating comes before the range test, so 12.9 reads as 12 and -0.9 as 0. The test
            // is written negated so that NaN, which fails both comparisons, is refused too.
            const double t = std::trunc(v.get<double>());
            // 2^63 is exactly representable; anything at or beyond it does not fit.
            if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0))
                fail(key, QStringLiteral("is out of range"));
            return static_cast<qint64>(t);
        }
        default:
            wrongType(key, "a number", v);
    }
}

inline double asReal(const ordered_json& v, const char* key) {
    // Integers are accepted as well, though beyond 2^53 a double may round them.
    if (!v.is_number()) wrongType(key, "a number", v);
    return v.get<double>();
}

inline bool asBool(const ordered_json& v, const char* key) {
    // Nothing is coerced: 0, 1 and "true" are refused.
    if (!v.is_boolean()) wrongType(key, "a boolean", v);
    return v.get<bool>();
}

inline QString text(const ordered_json& obj, const char* key, const QString& fallback = QString()) {
    const ordered_json* v = find(obj, key);
    // An empty text that is present is returned as it is; the fallback stands in only for a
    // missing key or null.
    return v ? asText(*v, key) : fallback;
}
inline std::optional<QString> textOpt(const ordered_json& obj, const char* key) {
    const ordered_json* v = find(obj, key);
    return v ? std::optional<QString>(asText(*v, key)) : std::nullopt;
}
inline QString textReq(const ordered_json& obj, const char* key) {
    return asText(require(obj, key), key);
}

inline qint64 integer(const ordered_json& obj, const char* key, qint64 fallback = 0) {
    const ordered_json* v = find(obj, key);
    return v ? asInteger(*v, key) : fallback;
}
inline std::optional<qint64> integerOpt(const ordered_json& obj, const char* key) {
    // The optional keeps an absent number apart from a real 0, which integer() with its default
    // fallback cannot do.
    const ordered_json* v = find(obj, key);
    return v ? std::optional<qint64>(asInteger(*v, key)) : std::nullopt;
}
inline qint64 integerReq(const ordered_json& obj, const char* key) {
    return asInteger(require(obj, key), key);
}

inline double real(const ordered_json& obj, const char* key, double fallback = 0) {
    const ordered_json* v = find(obj, key);
    return v ? asReal(*v, key) : fallback;
}

inline bool boolean(const ordered_json& obj, const char* key, bool fallback = false) {
    const ordered_json* v = find(obj, key);
    return v ? asBool(*v, key) : fallback;
}
inline std::optional<bool> booleanOpt(const ordered_json& obj, const char* key) {
    // Tells an absent flag from an explicit false.
    const ordered_json* v = find(obj, key);
    return v ? std::optional<bool>(asBool(*v, key)) : std::nullopt;
}

// Runs a nested reader; its failures get `key` in front of their path.
template <class F>
auto nested(const char* key, F&& reader) -> decltype(reader()) {
    try {
        return reader();
    } catch (JsonDecodeError& e) {
        e.prependPath(QString::fromUtf8(key));
        // A bare throw passes on the same object, so the longer path is kept and a
        // JsonArgumentError keeps its type. Other exceptions go through without a path.
        throw;
    }
}

inline const ordered_json& objectReq(const ordered_json& obj, const char* key) {
    const ordered_json& v = require(obj, key);
    if (!v.is_object()) wrongType(key, "an object", v);
    return v;
}

// A list whose elements are read by `element(json, elementKey)`; missing or null gives empty.
template <class T, class F>
QList<T> listOf(const ordered_json& obj, const char* key, F&& element, bool required = false) {
    // `required` refuses a missing key or null, but an empty list still passes.
    const ordered_json* v = required ? &require(obj, key) : find(obj, key);
    QList<T> out;
    if (!v) return out;
    if (!v->is_array()) wrongType(key, "a list", *v);
    out.reserve(static_cast<qsizetype>(v->size()));
    int index = 0;
    for (const auto& item : *v) {
        try {
            out.append(element(item));
        } catch (JsonDecodeError& e) {
            // The index must go in before the key: "[2]" and then "lines" gives "lines[2]", while
            // the reverse order would give "[2].lines". One bad element fails the whole list.
            e.prependPath(QStringLiteral("[%1]").arg(index));
            e.prependPath(QString::fromUtf8(key));
            throw;
        }
        ++index;
    }
    return out;
}

inline QStringList textList(const ordered_json& obj, const char* key) {
    return listOf<QString>(obj, key, [](const ordered_json& item) {
        // Thrown with an empty path because listOf() adds the index and the key.
        if (!item.is_string())
            throw JsonDecodeError(QString(),
                                  QStringLiteral("must be a text, got %1").arg(typeText(item)));
        return QString::fromStdString(item.get_ref<const std::string&>());
    });
}

inline ordered_json toJson(const QString& s) {
    return s.toStdString();
}
inline ordered_json toJson(const QStringList& list) {
    // Starting from an array makes an empty list come out as [] and not as null.
    ordered_json a = ordered_json::array();
    for (const auto& s : list) a.push_back(s.toStdString());
    return a;
}
template <class T>
ordered_json listToJson(const QList<T>& list) {
    ordered_json a = ordered_json::array();
    // Works for element types that have a toJson() member.
    for (const auto& item : list) a.push_back(item.toJson());
    return a;
}

}  // namespace json_read
