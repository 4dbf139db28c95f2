/*
 * Runs the branding start-up as a whole: from packaged files, from a configuration fetched from a
 * TLS server inside this process, and with a switch from one to the other and back. The server is
 * set up once, and the process is told to accept its certificate. Each test then creates its
 * BrandingServices before asking the service locator for anything, awaits the start-up, and checks
 * the resulting design, the reported problems and the log. The asset root, the start-up problems
 * and the recorded headers outlive a test, so cleanup resets them.
 */
#include <fcntl.h>
#include <unistd.h>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QtTest>
#include <cstdio>

#include "app/app.h"
#include "app/libs/orvane_core/models/orvane_events.h"
#include "app/libs/orvane_core/tools/designed_rules.h"
#include "app/libs/orvane_core/tools/fonts_loader.h"
#include "app/libs/orvane_core/translate/app_translates.h"
#include "app/startup_status.h"
#include "branding_fixture.h"
#include "support/utils/packaged_assets.h"

namespace {
// The complete header value, scheme included: the server compares the Authorization header with it
// as a whole, and the tests give the client the same string.
const QByteArray goodKey = "Api-Key 12345678.abcdefghabcdefghabcdefghabcdefgh";

// Credentials a branding package may carry, at several depths and spellings.
const QStringList secrets = {QStringLiteral("ch-pass-5521"), QStringLiteral("intercom-key-7781"),
                             QStringLiteral("tok-9911"), QStringLiteral("4242-pin")};

// Plants each entry of secrets in a different place: in the design object, beside it, among the
// texts, and inside a text that is itself JSON. Masking by the keys of the parsed document alone
// would not reach the last one.
QByteArray configWithSecrets(const char* title) {
    // The user name is there to be seen: the log test requires it, so leaving the whole design out
    // of the log would not pass.
    ordered_json design = {{"preset", "basic"},
                           {"click_house_user_name", "reporter"},
                           {"click_house_password", "ch-pass-5521"}};
    ordered_json j = ordered_json::object();
    j["general_config"] = {
        {"title", title}, {"intercom_ios_api_key", "intercom-key-7781"}, {"config", design}};
    j["texts_model"] = {{"orderTitle", "Чек"},
                        {"settingsPin", "4242-pin"},
                        {"promo_payload", "{\"access_token\":\"tok-9911\"}"}};
    // The indented form has a space after each colon, while the log test looks for the compact
    // form. It therefore matches JSON that was written anew for the log, not a raw copy of this
    // text.
    return QByteArray::fromStdString(j.dump(2));
}

// Everything written to standard output while it lives, read back from a file.
class ConsoleCapture {
public:
    // Works on the file descriptor, so whatever the process writes to descriptor 1 is caught,
    // through whichever stream. The flush comes first, or text buffered earlier would end up in
    // the file.
    ConsoleCapture() : m_file(m_dir.filePath(QStringLiteral("stdout.txt"))) {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int fd = ::open(qPrintable(m_file), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    // Call it once: it puts the real output back and closes the saved descriptor. The flush has to
    // come before the switch, otherwise text still in the buffer would go to the real output and
    // be absent from the result.
    QString stop() {
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
        QFile f(m_file);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

private:
    // Declared before m_file, because members are initialised in this order and the file's path is
    // built from the directory.
    QTemporaryDir m_dir;
    QString m_file;
    int m_saved = -1;
};

// Without brands the answer is still valid JSON with a title and a design, so a test that uses it
// shows that the absence of brands alone is enough for the fallback.
QByteArray endpointAnswer(bool withBrands) {
    // A font family given as a file path makes the client fetch that font as well as the
    // configuration.
    ordered_json small = {{"font_family", "fonts/Brand.ttf"}, {"size", 12}};
    ordered_json design = {{"preset", "modern"}, {"design_config_basic", {{"small", small}}}};
    ordered_json j = ordered_json::object();
    j["general_config"] = {{"title", "From endpoint"}, {"config", design}};
    j["texts_model"] = {{"orderTitle", "Чек"}};
    if (withBrands) {
        ordered_json brand = {{"config", ordered_json::object()},
                              {"localizations", ordered_json::array()}};
        j["brands"] = ordered_json::array({brand});
    }
    return QByteArray::fromStdString(j.dump());
}
}  // namespace

class TestBrandingStartup : public QObject {
    Q_OBJECT
    QTemporaryDir m_certDir;
    // Lives in the same thread as the tests, so it answers only while the event loop runs. The
    // tests wait with QCoro::waitFor or awaitTask for that reason; a blocking wait would leave the
    // request unanswered.
    QHttpServer m_server;
    quint16 m_port = 0;
    QStringList m_authorizations;

    QString url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path));
    }

private Q_SLOTS:
    void initTestCase() {
        // A throw-away certificate: the endpoint is only ever reached over TLS.
        const QString cert = m_certDir.filePath(QStringLiteral("cert.pem"));
        const QString key = m_certDir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        // The key is written without a passphrase, so QSslKey can read it as it is. The
        // alternative name holds the IP address because the client checks the address it connects
        // to against the certificate.
        openssl.start(
            QStringLiteral("openssl"),
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days",
             "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        // This also covers a program that can't be started, as waitForFinished then returns false.
        // A skip in initTestCase skips the tests of the whole class.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            QSKIP("openssl is not available");
        QFile certFile(cert), keyFile(key);
        QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        const QSslCertificate certificate(&certFile, QSsl::Pem);
        const QSslKey privateKey(&keyFile, QSsl::Rsa, QSsl::Pem);
        // The default configuration is process-wide and has to be in place before the first
        // request. The certificate is added to the existing authorities rather than replacing
        // them.
        auto client = QSslConfiguration::defaultConfiguration();
        client.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(client);
        m_server.sslSetup(certificate, privateKey);

        // Notes the header before checking it, so refused attempts are recorded too. The other
        // routes record nothing.
        auto answer = [this](const QHttpServerRequest& request, bool brands) {
            m_authorizations << QString::fromUtf8(request.value("Authorization"));
            if (request.value("Authorization") != goodKey)
                return QHttpServerResponse(QHttpServerResponder::StatusCode::Unauthorized);
            return QHttpServerResponse("application/json", endpointAnswer(brands));
        };
        m_server.route("/config/",
                       [answer](const QHttpServerRequest& r) { return answer(r, true); });
        m_server.route("/nobrands/",
                       [answer](const QHttpServerRequest& r) { return answer(r, false); });
        m_server.route("/secrets/", [](const QHttpServerRequest& request) {
            if (request.value("Authorization") != goodKey)
                return QHttpServerResponse(QHttpServerResponder::StatusCode::Unauthorized);
            return QHttpServerResponse("application/json", configWithSecrets("From endpoint"));
        });
        m_server.route("/fonts/Brand.ttf", [] {
            QFile f(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
            f.open(QIODevice::ReadOnly);
            return QHttpServerResponse("font/ttf", f.readAll());
        });
        // Without a port number the system picks a free one, which keeps parallel runs apart; 0
        // means that listening failed.
        m_port = m_server.listen(QHostAddress::LocalHost);
        QVERIFY(m_port != 0);
    }

    // QtTest calls this after a failed test as well. By then a test's temporary directory is
    // already deleted, so an asset root left in place would point to nothing.
    void cleanup() {
        PackagedAssets::setRoot({});
        StartupStatus::clear();
        m_authorizations.clear();
    }

    void developmentModeFetchesOverTlsAndSavesFonts() {
        BrandingServices s;
        s.config->values.insert(QStringLiteral("build_config/endpoint"), url("/config/"));
        s.config->values.insert(QStringLiteral("build_config/key"), QString::fromUtf8(goodKey));
        // Removes what an earlier run may have saved; only then does the check below prove that
        // this run wrote the font.
        QFile::remove(FontsLoader::documentsDir() + QStringLiteral("/Brand.ttf"));
        auto service = sl<ServiceOrvaneBuildConfig>();
        QCoro::waitFor(service->initDev());
        QCOMPARE(service->getBuildConfig().generalConfig.title, QStringLiteral("From endpoint"));
        QVERIFY(DesignSwitch::isModern());
        QVERIFY(QFile::exists(FontsLoader::documentsDir() + QStringLiteral("/Brand.ttf")));
        // Two entries mean two requests for the configuration: the font route doesn't record its
        // header.
        QCOMPARE(m_authorizations,
                 (QStringList{QString::fromUtf8(goodKey), QString::fromUtf8(goodKey)}));
        QVERIFY(!s.logContains(QString::fromUtf8(goodKey)));
        QVERIFY(
            s.logContains(QStringLiteral("[ServiceOrvaneBuildConfig._initFromBackEnd] завершен")));
    }

    void developmentFailuresInstallTheFallback_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("rejected key") << "/config/" << QByteArray("Api-Key wrong");
        QTest::newRow("answer without brands") << "/nobrands/" << goodKey;
        // No route serves this path, so the row gets the server's own not-found answer.
        QTest::newRow("unreachable") << "/missing/" << goodKey;
    }
    void developmentFailuresInstallTheFallback() {
        QFETCH(QString, path);
        QFETCH(QByteArray, key);
        BrandingServices s;
        s.config->values.insert(QStringLiteral("build_config/endpoint"),
                                url(path.toLatin1().constData()));
        s.config->values.insert(QStringLiteral("build_config/key"), QString::fromUtf8(key));
        // Given without a closing slash, while the check below expects one: the address is
        // completed on its way into the configuration.
        s.config->values.insert(QStringLiteral("build_config/dev_server_url"),
                                QStringLiteral("https://dev.example"));
        auto service = sl<ServiceOrvaneBuildConfig>();
        QCoro::waitFor(service->initDev());
        const auto& c = service->getBuildConfig();
        // These values occur in none of the server's answers, so finding them proves that the
        // fallback was installed and not part of a rejected answer.
        QCOMPARE(c.generalConfig.deepLinkSchema, QStringLiteral("orvane://"));
        QCOMPARE(c.generalConfig.designConfig.text("code_type"), QStringLiteral("qr"));
        QCOMPARE(c.localizations.at(0).serverUrl, QStringLiteral("https://dev.example/"));
        QCOMPARE(c.localizations.at(0).brands.at(0).name, QStringLiteral("alpha"));
        QVERIFY(
            s.logContains(QStringLiteral("[ServiceOrvaneBuildConfig.initDev] Ошибка загрузки, "
                                         "подстановка тестового конфига (in ")));
        QVERIFY(!s.logContains(QString::fromUtf8(key)));
    }

    void developmentSwitchAndReturn() {
        BrandingServices s;
        auto service = sl<ServiceOrvaneBuildConfig>();
        QCoro::waitFor(service->init());
        QVERIFY(DesignSwitch::isBasic());
        // Counts over both attempts: it has to be 0 after the refused key and 1 after the accepted
        // one, so a failed switch must not announce a new design.
        int events = 0;
        auto sub = sl<ToolsEventBus>()->subscribe<EventDesignUpdate>(
            [&](const EventDesignUpdate&) { ++events; });

        // The progress overlay's hide delay runs on the clock.
        QVERIFY(!awaitTask(
            service->switchToDevelopment(url("/config/"), QStringLiteral("Api-Key wrong")),
            &s.scheduler(), 15000, 10));
        QVERIFY(!service->isDevMode());
        QVERIFY(s.logContains(QStringLiteral("Failed update build config")));
        QCOMPARE(events, 0);

        QVERIFY(awaitTask(service->switchToDevelopment(url("/config/"), QString::fromUtf8(goodKey)),
                          &s.scheduler(), 15000, 10));
        QVERIFY(service->isDevMode());
        QVERIFY(DesignSwitch::isModern());
        QCOMPARE(events, 1);
        auto storage = sl<ToolsStorage>();
        QCOMPARE(storage->getString(ServiceOrvaneBuildConfig::keyDebugUrl), url("/config/"));

        // Not awaited: development mode and the stored address and key have to be gone on return,
        // while the design may follow later, hence the polling check at the end.
        service->returnToPackaged();
        QVERIFY(!service->isDevMode());
        QVERIFY(!storage->getStringNullable(ServiceOrvaneBuildConfig::keyDebugUrl));
        QVERIFY(!storage->getStringNullable(ServiceOrvaneBuildConfig::keyDebugSecret));
        QTRY_VERIFY(DesignSwitch::isBasic());
    }

    void packagedStartHasNoProblems() {
        BrandingServices s;
        QCoro::waitFor(App::initBranding());
        QVERIFY2(StartupStatus::problems().isEmpty(),
                 qPrintable(StartupStatus::problems().join(u'\n')));
        QVERIFY(sl<ServiceOrvaneBuildConfig>()->hasBuildConfig());
        QVERIFY(sl<ServiceAssets>()->isAssetExists(QStringLiteral("promo_modern")));
        QVERIFY(sl<ServiceAssets>()->isAssetExists(QStringLiteral("assets/images/dish_stub.svg")));
        // The packaged preloader is the turning dots, not a still picture.
        QVERIFY(DesignedRules::preloader().kind == DesignedRules::PreloaderKind::dots);
    }

    // The packaged build configuration, the endpoint's answer and the design computed from
    // each are all logged; no credential in them reaches the log file or the console.
    void noSecretInFileLogOrConsole() {
        // A full copy of the packaged assets in which only the build configuration is replaced, so
        // the rest of the start-up finds its files.
        QTemporaryDir root;
        for (const QString& asset : PackagedAssets::list())
            writeTestFile(root.filePath(asset), PackagedAssets::load(asset));
        writeTestFile(root.filePath(QStringLiteral("assets/build_config.json")),
                      configWithSecrets("Packaged"));
        PackagedAssets::setRoot(root.path());

        BrandingServices s;
        const QString logFile =
            LimitedFileOutput::defaultDirectory() + QStringLiteral("/app_logs.txt");
        // Old lines would count as well, both for the required texts and for the credentials.
        QFile::remove(logFile);
        registerLogger(true, {std::make_shared<StdoutLogOutput>()});
        ConsoleCapture capture;
        QCoro::waitFor(App::initBranding());
        auto service = sl<ServiceOrvaneBuildConfig>();
        const BuildConfig fetched =
            QCoro::waitFor(service->fetchFromBackEnd(QString::fromUtf8(goodKey), url("/secrets/")));
        service->setBuildConfig(fetched);
        // Ends the capture before the first check, because a failing check returns from the
        // function and would leave standard output redirected.
        const QString console = capture.stop();
        // Lines still held in memory have to reach the file before it is read, or the search for
        // credentials would not cover them.
        sl<LimitedFileOutput>()->flush();
        QFile file(logFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());

        QCOMPARE(service->getBuildConfig().generalConfig.title, QStringLiteral("From endpoint"));
        for (const QString* log : {&written, &console}) {
            // The lines are there, with the rest of their content ...
            QVERIFY(log->contains(QStringLiteral("текст файла[")));
            QVERIFY(log->contains(QStringLiteral("ответ[")));
            QVERIFY(log->contains(QStringLiteral("\"click_house_user_name\":\"reporter\"")));
            // ... and no credential.
            for (const QString& secret : secrets)
                QVERIFY2(!log->contains(secret), qPrintable(secret));
            // Skips the eight characters of the scheme and its space, so the bare key is found
            // even where it is logged without them.
            QVERIFY(!log->contains(QString::fromUtf8(goodKey).mid(8)));
        }
    }

    void brokenPackagedFileIsReported_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("config not JSON")
            << "assets/build_config.json" << QByteArray("{\"general_config\": ") << "JSON";
        QTest::newRow("config wrong type")
            << "assets/build_config.json" << QByteArray("{\"general_config\": {\"title\": 1}}")
            << "text expected";
        // Empty content stands for no file at all: the test deletes the copy and writes nothing
        // back.
        QTest::newRow("config missing")
            << "assets/build_config.json" << QByteArray() << "Unable to load asset";
    }
    // Texts never hold up the start: every key has its built-in text to fall back on.
    void brokenTranslationTableIsLoggedOnly_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        // The byte 0xff can't occur in UTF-8, so decoding fails although the lines before it are
        // well formed.
        QTest::newRow("not UTF-8") << QByteArray("Ключ\tru\nx\t\xff\n") << "UTF-8";
        QTest::newRow("data line before the header")
            << QByteArray("orderTitle\tЧек\nКлюч\tru\n") << "Неверный формат [orderTitle\tЧек]";
        QTest::newRow("line without a text")
            << QByteArray("Ключ\tru\norderTitle\n") << "Неверный формат [orderTitle]";
        QTest::newRow("no ru column") << QByteArray("Ключ\ten\norderTitle\tBill\n") << "no \"ru\"";
        QTest::newRow("missing") << QByteArray() << "Unable to load asset";
    }
    void brokenTranslationTableIsLoggedOnly() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir root;
        for (const QString& asset : PackagedAssets::list()) {
            writeTestFile(root.filePath(asset), PackagedAssets::load(asset));
        }
        const QString file = QStringLiteral("assets/translate.txt");
        QFile::remove(root.filePath(file));
        if (!content.isEmpty()) writeTestFile(root.filePath(file), content);
        PackagedAssets::setRoot(root.path());

        BrandingServices s;
        QCoro::waitFor(App::initBranding());
        // The same kind of damage to the build configuration counts as a start-up problem; here
        // the list has to stay empty.
        QVERIFY2(StartupStatus::problems().isEmpty(),
                 qPrintable(StartupStatus::problems().join(u'\n')));
        QVERIFY(sl<ServiceOrvaneBuildConfig>()->hasBuildConfig());
        // The built-in text, not the one in the broken tables: a table that fails must not be
        // applied in part.
        QCOMPARE(toString(AppTranslates::orderTitle), QStringLiteral("Заказ"));
        // File, reason and error level have to be on the same line; spread over several lines they
        // would not count.
        bool logged = false;
        for (const auto& line : s.logLines())
            logged =
                logged || (line.contains(file) && line.contains(reason) && line.contains("[E]"));
        QVERIFY(logged);
    }

    void brokenPackagedFileIsReported() {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir root;
        for (const QString& asset : PackagedAssets::list()) {
            writeTestFile(root.filePath(asset), PackagedAssets::load(asset));
        }
        QFile::remove(root.filePath(file));
        if (!content.isEmpty()) writeTestFile(root.filePath(file), content);
        PackagedAssets::setRoot(root.path());

        BrandingServices s;
        QCoro::waitFor(App::initBranding());
        // Exactly one: the damaged file must not set off further problems, and the entry has to
        // start with the file's name.
        QCOMPARE(StartupStatus::problems().size(), 1);
        QVERIFY2(StartupStatus::problems().first().startsWith(file),
                 qPrintable(StartupStatus::problems().first()));
        QVERIFY2(StartupStatus::problems().first().contains(reason),
                 qPrintable(StartupStatus::problems().first()));
        QVERIFY(StartupStatus::message().contains(file));
        bool logged = false;
        for (const auto& line : s.logLines())
            logged = logged || (line.contains(file) && line.contains(reason));
        QVERIFY(logged);
    }
};

QTEST_MAIN(TestBrandingStartup)
#include "test_branding_startup.moc"
