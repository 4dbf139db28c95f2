#pragma once

#include <QString>
#include <optional>

#include "support/libs/records/json_serializable_model.h"

struct TaskPayload {
    QString terminalId;  // the display's own terminal id
    QString deviceName;
    QString componentKey;

    ordered_json toJson() const;
};

// Body of the task call.
struct TaskData {
    QString method;
    qint64 relativeExpiration = 0;
    TaskPayload payload;

    ordered_json toJson() const;
};

// Answer of the task call; status 3 means the task was carried out.
struct TaskResponse {
    QString id;
    QString terminalId;
    QString componentKey;
    qint64 relativeExpiration = 0;
    QString method;
    std::optional<ordered_json> payload;  // an object when present
    qint64 status = 0;
    std::optional<ordered_json> result;  // any JSON value when present
    QString updatedAt;
    QString createdAt;

    static TaskResponse fromJson(const ordered_json& j);
    ordered_json toJson() const;
};
