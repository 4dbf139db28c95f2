#pragma once

#include <QString>
#include <nlohmann/json.hpp>

using ordered_json = nlohmann::ordered_json;

inline QString jsonText(const ordered_json& j) {
    return QString::fromStdString(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Records that print and compare by their compact JSON text.
class JsonSerializableModel {
public:
    virtual ~JsonSerializableModel() = default;
    virtual ordered_json toJson() const = 0;
    virtual QString typeName() const = 0;

    QString toJsonString() const { return jsonText(toJson()); }
    QString toString() const { return typeName() + QStringLiteral(": ") + toJsonString(); }

    // Equal when the other one is a model too and both give the same JSON text.
    bool equals(const JsonSerializableModel& other) const {
        return toJsonString() == other.toJsonString();
    }
    friend bool operator==(const JsonSerializableModel& a, const JsonSerializableModel& b) {
        return a.equals(b);
    }
};
