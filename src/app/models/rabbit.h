#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <variant>

#include "app/models/app_context.h"
#include "app/models/connect.h"
#include "support/libs/records/json_serializable_model.h"

// A task created on the POS side; its payload is the new application context.
struct CreateTaskData {
    QString id;
    QString terminalId;
    QString componentKey;
    qint64 relativeExpiration = 0;
    QString method;
    AppContext payload;
    std::optional<QDateTime> createdAt;

    static CreateTaskData fromJson(const ordered_json& j);
    ordered_json toJson() const;

    bool isGsUpdateContext() const { return method == u"gs_update_context"; }
};

// A change of the display's settings.
struct UpdateConfigData {
    QString terminalId;
    QString key;
    TerminalConfigData data;

    static UpdateConfigData fromJson(const ordered_json& j);
    ordered_json toJson() const;
};

// Envelope of every broker message; `data` is typed by `method`.
struct RabbitMessage {
    using Data = std::variant<ordered_json, UpdateConfigData, CreateTaskData>;

    QString method;
    Data data = ordered_json::object();

    // Throws JsonDecodeError naming the field that does not fit.
    static RabbitMessage fromJson(const ordered_json& j);
    ordered_json toJson() const;

    bool isConfigUpdate() const { return method == u"update_config"; }
    bool isGsUpdateContext() const {
        const auto* task = createTaskData();
        return task && task->isGsUpdateContext();
    }
    const CreateTaskData* createTaskData() const { return std::get_if<CreateTaskData>(&data); }
    const UpdateConfigData* updateConfigData() const {
        return std::get_if<UpdateConfigData>(&data);
    }
};

// ISO 8601 date-time text to an instant; a text with an offset comes back in UTC, one
// without stays local time. None when the text is not such a date-time.
std::optional<QDateTime> parseIsoDateTime(const QString& text);
QString toIsoDateTime(const QDateTime& value);
