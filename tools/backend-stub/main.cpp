// Stand-in back end: token server, payloads and terminals services, error ingest.
// Credentials it accepts come from the command line or GS_STUB_* environment variables.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <cstdio>

#include "stub_server.h"

namespace {
// Looks a setting up in a fixed order: command line, then environment, then the fallback. The
// variable name is the option name in capitals with dashes turned into underscores, so
// pos-rabbit-port is read from GS_STUB_POS_RABBIT_PORT. A source counts as soon as it is set, even
// to an empty string, so an explicit empty value still beats the later sources.
QString option(const QCommandLineParser& p, const QString& name, const QString& fallback = {}) {
    if (p.isSet(name)) return p.value(name);
    const QByteArray env = "GS_STUB_" + name.toUpper().replace(u'-', u'_').toLatin1();
    if (qEnvironmentVariableIsSet(env.constData())) return qEnvironmentVariable(env.constData());
    return fallback;
}
}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("guest-screen stand-in back end (listens on 127.0.0.1)"));
    p.addHelpOption();
    // The names here must match the ones passed to option() below, since the parser only knows
    // what is declared in this table. Round brackets in a help text give the default, or the
    // option whose value is used instead.
    const QList<QPair<QString, QString>> options{
        {"port", "port to listen on; 0 picks one and prints it"},
        {"realm", "OpenID Connect realm (master)"},
        {"client-id", "accepted client id"},
        {"username", "accepted service account user name"},
        {"password", "accepted service account password"},
        {"token-lifetime", "access token lifetime in seconds (300)"},
        {"rabbit-host", "broker host given in connect answers"},
        {"rabbit-port", "broker port given in connect answers"},
        {"rabbit-user", "broker user given in connect answers"},
        {"rabbit-password", "broker password given in connect answers"},
        {"rabbit-vhost", "broker virtual host given in connect answers"},
        {"pos-rabbit-host", "broker host the POS simulator publishes to (rabbit-host)"},
        {"pos-rabbit-port", "broker port the POS simulator publishes to (rabbit-port)"},
        {"settings-pin", "settings PIN given in connect answers"},
        {"session-timeout", "session time-out in minutes given in connect answers (60)"},
        {"ingest-key", "public key the error-ingest endpoint accepts (any when empty)"},
        {"loki-user", "basic-auth user name the log push endpoint accepts"},
        {"loki-password", "basic-auth password the log push endpoint accepts"},
        {"loki-max-behind", "seconds an entry may lag its stream's newest one (3600)"},
        {"figma-token", "the only token the design tool's image API accepts (none when empty)"},
        {"payloads", "JSON file: object of pairing code -> start payload"},
        {"context", "JSON file: the app context a subscribe task answers"},
    };
    // Giving a value name is what makes an option take an argument; without it the parser would
    // treat it as a plain switch.
    for (const auto& [name, help] : options)
        p.addOption(QCommandLineOption(name, help, QStringLiteral("value")));
    // Ends the process itself on an unknown option or a help request, so nothing below runs in
    // those cases.
    p.process(app);

    StubSettings s;
    // Passing the member's own value as the fallback keeps the default from StubSettings when
    // neither source sets the option.
    s.realm = option(p, "realm", s.realm);
    s.clientId = option(p, "client-id");
    s.username = option(p, "username");
    s.password = option(p, "password");
    s.tokenLifetimeSeconds = option(p, "token-lifetime", "300").toInt();
    s.rabbitHost = option(p, "rabbit-host", s.rabbitHost);
    s.rabbitPort = option(p, "rabbit-port", s.rabbitPort);
    s.rabbitUser = option(p, "rabbit-user");
    s.rabbitPassword = option(p, "rabbit-password");
    s.rabbitVhost = option(p, "rabbit-vhost", s.rabbitVhost);
    // Must stay below the rabbit-host and rabbit-port lines, because it falls back to their
    // resolved values. With only rabbit-host given, the simulator publishes to that same host;
    // setting both lets displays and simulator reach one broker under different addresses.
    s.posRabbitHost = option(p, "pos-rabbit-host", s.rabbitHost);
    s.posRabbitPort = option(p, "pos-rabbit-port", s.rabbitPort);
    s.settingsPin = option(p, "settings-pin");
    s.sessionTimeoutMinutes = option(p, "session-timeout", "60").toInt();
    s.ingestKey = option(p, "ingest-key");
    s.lokiUser = option(p, "loki-user");
    s.lokiPassword = option(p, "loki-password");
    s.lokiMaxBehindSeconds = option(p, "loki-max-behind", "3600").toInt();
    s.figmaToken = option(p, "figma-token");

    StubServer server(s);
    // The simulator goes first because its handle only notes the display id of a connect request
    // and then returns nullopt. Behind a module that answers that route it could miss the request
    // and never learn where to publish.
    server.addModule(makePosSimulatorModule());
    server.addModule(makeControlModule());
    server.addModule(makeOidcModule());
    server.addModule(makePayloadsModule());
    server.addModule(makeTerminalsModule());
    server.addModule(makeIngestModule());
    server.addModule(makePhotosModule());
    server.addModule(makeDishImagesModule());
    server.addModule(makeLokiModule());
    server.addModule(makeFigmaModule());

    // An unreadable file ends the process with code 2, before the server listens. Text that does
    // not parse, or whose top level is not an object, comes back as an empty object instead.
    auto readJson = [](const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "backend-stub: cannot read %s\n", qPrintable(path));
            std::exit(2);
        }
        return QJsonDocument::fromJson(f.readAll()).object();
    };
    if (const QString file = option(p, "payloads"); !file.isEmpty()) {
        const QJsonObject all = readJson(file);
        // Each key is a pairing code. A value that is not an object is stored as an empty payload,
        // so its code is still found.
        for (auto it = all.begin(); it != all.end(); ++it)
            server.state().payloads.insert(it.key(), it->toObject());
    }
    if (const QString file = option(p, "context"); !file.isEmpty())
        server.state().context = readJson(file);

    // toUShort gives 0 for text that is not a number or does not fit 16 bits, so 70000 acts like 0
    // and the system picks a free port. The returned port is the one really in use, and 0 there
    // means that listening failed.
    const quint16 port = server.listen(QHostAddress::LocalHost, option(p, "port", "0").toUShort());
    if (port == 0) {
        std::fprintf(stderr, "backend-stub: cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::printf("backend-stub listening on 127.0.0.1:%u\n", port);
    // Needed when stdout is a pipe: the line would otherwise sit in the buffer while exec() runs,
    // and a script waiting for the port number would hang.
    std::fflush(stdout);
    return app.exec();
}
