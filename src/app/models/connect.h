#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "support/libs/records/json_serializable_model.h"

// The display's settings kept by the back end.
struct TerminalConfigData {
    std::optional<qint64> sessionTimeoutMinutes;
    std::optional<QString> settingsPin;

    static TerminalConfigData fromJson(const ordered_json& j);
    ordered_json toJson() const;
};

struct TerminalConfig {
    std::optional<TerminalConfigData> data;

    static TerminalConfig fromJson(const ordered_json& j);
    ordered_json toJson() const;
    TerminalConfig copyWith(std::optional<TerminalConfigData> newData) const {
        TerminalConfig c = *this;
        c.data = std::move(newData);
        return c;
    }
};

// Broker settings; the port comes as a text on the wire.
struct RabbitMQConfig {
    QString user;
    QString password;
    QString vhost;
    QString host;
    QString port;

    static RabbitMQConfig fromJson(const ordered_json& j);
    ordered_json toJson() const;
};

// Answer of the terminals service's connect call.
struct ConnectResponse {
    QString id;
    qint64 number = 0;
    RabbitMQConfig rabbitMqConfig;
    TerminalConfig config;
    QList<ordered_json> attributes;  // held as received
    QList<ordered_json> tasks;       // held as received

    static ConnectResponse fromJson(const ordered_json& j);
    ordered_json toJson() const;
    ConnectResponse copyWith(TerminalConfig newConfig) const {
        ConnectResponse c = *this;
        c.config = std::move(newConfig);
        return c;
    }
};

struct Attribute {
    QString key;
    QString value;

    ordered_json toJson() const;
};

// Body of the connect call.
struct ConnectData {
    QList<Attribute> attributes;

    ordered_json toJson() const;
};
