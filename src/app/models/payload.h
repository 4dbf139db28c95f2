/*
 * Records for a pairing, nested by value from the outside in: RootPayload holds PayloadData, which
 * holds a Connection and a TerminalInfo, which in turn holds the terminal, its group and the
 * restaurant. Each record has a static fromJson that returns a new value and a const toJson for
 * the way back. RootPayload alone does not derive from JsonSerializableModel, so it has no
 * typeName and its toJson is not an override.
 */
#pragma once

#include <QString>

#include "support/libs/records/json_serializable_model.h"

// The POS plug-in's own terminal and component: where the subscription task goes.
class Connection : public JsonSerializableModel {
public:
    QString terminalId;
    QString componentName;

    static Connection fromJson(const ordered_json& j);
    ordered_json toJson() const override;
    QString typeName() const override { return QStringLiteral("Connection"); }
};

class IikoTerminal : public JsonSerializableModel {
public:
    QString id;
    QString name;

    static IikoTerminal fromJson(const ordered_json& j);
    ordered_json toJson() const override;
    QString typeName() const override { return QStringLiteral("IikoTerminal"); }
};

// Same two fields as IikoTerminal, yet a separate type, so a group cannot be assigned where a
// terminal is expected.
class IikoTerminalGroup : public JsonSerializableModel {
public:
    QString id;
    QString name;

    static IikoTerminalGroup fromJson(const ordered_json& j);
    ordered_json toJson() const override;
    QString typeName() const override { return QStringLiteral("IikoTerminalGroup"); }
};

class IikoRestaurant : public JsonSerializableModel {
public:
    QString name;
    QString companyName;
    QString address;

    static IikoRestaurant fromJson(const ordered_json& j);
    ordered_json toJson() const override;
    QString typeName() const override { return QStringLiteral("IikoRestaurant"); }
};

class TerminalInfo : public JsonSerializableModel {
public:
    IikoTerminal terminal;
    IikoTerminalGroup terminalGroup;
    IikoRestaurant restaurant;

    static TerminalInfo fromJson(const ordered_json& j);
    ordered_json toJson() const override;
    QString typeName() const override { return QStringLiteral("TerminalInfo"); }
};

// The pairing: which POS terminal, group and restaurant this display belongs to.
class PayloadData : public JsonSerializableModel {
public:
    Connection connection;
    TerminalInfo terminalInfo;

    static PayloadData fromJson(const ordered_json& j);
    ordered_json toJson() const override;
    QString typeName() const override { return QStringLiteral("PayloadData"); }
};

// The payload behind a pairing code, as fetched and as stored.
struct RootPayload {
    // Needs its initialiser: a plain integer would be indeterminate in a default-built
    // RootPayload, while the QString members start empty by themselves.
    qint64 secondsLeft = 0;
    PayloadData payload;

    static RootPayload fromJson(const ordered_json& j);
    ordered_json toJson() const;
};
