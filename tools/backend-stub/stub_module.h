#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <memory>
#include <optional>
#include <vector>

struct StubRequest {
    QString method;
    QString path;
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    QJsonObject jsonBody() const { return QJsonDocument::fromJson(body).object(); }
    // Form fields, with '+' read as a blank the way forms encode it.
    QString formField(const QString& name) const;
};

struct StubReply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    bool abort = false;  // drop the connection without an answer

    static StubReply json(int status, const QJsonValue& value);
    static StubReply empty(int status) { return StubReply{status, {}, {}}; }
};

// A scripted failure for requests whose path contains `pathContains`.
struct StubFault {
    QString pathContains;
    QString kind;  // "refuse", "delay", "status", "malformed", "text_plain"
    int status = 500;
    int delayMs = 0;
    int times = -1;   // -1: until cleared
    QByteArray body;  // for "status": the answer body instead of the default one
};

struct StubSettings {
    QString realm = QStringLiteral("master");
    QString clientId;
    QString username;
    QString password;
    int tokenLifetimeSeconds = 300;
    QString rabbitHost = QStringLiteral("127.0.0.1");
    QString rabbitPort = QStringLiteral("5672");
    // Where the POS simulator itself publishes, when the display is sent elsewhere (its TLS
    // listener, another node of the cluster); empty: the same host and port.
    QString posRabbitHost, posRabbitPort;
    QString rabbitUser;
    QString rabbitPassword;
    QString rabbitVhost = QStringLiteral("/");
    QString settingsPin;
    int sessionTimeoutMinutes = 60;
    QString ingestKey;
    QString lokiUser;
    QString lokiPassword;
    // An entry this much older than the newest one of its stream is refused, as Loki does.
    int lokiMaxBehindSeconds = 3600;
    QString figmaToken;
};

// Everything the services share and the control endpoint reads or changes.
struct StubState {
    StubSettings settings;
    QHash<QString, QDateTime> tokens;  // access token -> expiry
    QStringList issued;                // every access and refresh token handed out
    int logins = 0;
    int refusedLogins = 0;
    QJsonArray requests;
    QJsonArray envelopes;
    std::vector<StubFault> faults;
    QHash<QString, QJsonObject> payloads;  // pairing code -> RootPayload
    QJsonObject context;                   // result of the subscribe task
    // Log server: every accepted stream in arrival order, the newest time per stream, and a
    // switch that takes it down ("status" answers lokiDownStatus, "refuse" drops the connection).
    QJsonArray lokiStreams;
    QJsonArray lokiBodies;
    QHash<QString, qint64> lokiNewest;
    QString lokiDown;
    int lokiDownStatus = 500;
    int lokiRefused = 0;
    // Every fleet health line pushed, as a dashboard would read it: its fields, and what is
    // wrong with its shape ("" when nothing).
    QJsonArray fleetHealth;

    bool isAuthorized(const StubRequest& r) const;
};

class StubModule {
public:
    virtual ~StubModule() = default;
    // The answer, or none when the path is not this module's.
    virtual std::optional<StubReply> handle(const StubRequest& request, StubState& state) = 0;
};

std::unique_ptr<StubModule> makeOidcModule();
std::unique_ptr<StubModule> makePayloadsModule();
std::unique_ptr<StubModule> makeTerminalsModule();
std::unique_ptr<StubModule> makeIngestModule();
std::unique_ptr<StubModule> makeControlModule();
std::unique_ptr<StubModule> makePosSimulatorModule();
std::unique_ptr<StubModule> makePhotosModule();
std::unique_ptr<StubModule> makeDishImagesModule();
std::unique_ptr<StubModule> makeLokiModule();
std::unique_ptr<StubModule> makeFigmaModule();
