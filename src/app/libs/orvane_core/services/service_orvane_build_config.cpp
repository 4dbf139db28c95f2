/*
 * Loads the branding configuration, keeps the one in force and passes each change on to
 * ServiceOrvaneDesign. init() picks the source by m_isDevMode: the packaged file, or the endpoint
 * with debugConfig() as the fallback. Every route installs through setBuildConfig, which stores
 * first and notifies second. A file that cannot be read leaves the previous configuration in place
 * and its reason in m_fileError. switchToDevelopment and returnToPackaged change the source at run
 * time, and both set the mode and credentials before the new configuration goes in.
 */
#include "app/libs/orvane_core/services/service_orvane_build_config.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include "app/libs/orvane_core/models/orvane_events.h"
#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/libs/orvane_core/tools/fonts_loader.h"
#include "configs/config.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/records/bounded_json.h"
#include "support/tools/tools_event_bus.h"
#include "support/tools/tools_progress_indicator.h"
#include "support/tools/tools_storage.h"
#include "support/utils/delete_later.h"
#include "support/utils/packaged_assets.h"
#include "support/utils/run_detached.h"

namespace {
// Needs a non-null pointer, which callers get from std::current_exception inside a handler. The
// JSON handler must stand before std::exception, its base class, or it would not be reached.
QString describe(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const AppError& a) {
        return a.toString();
    } catch (const nlohmann::json::exception& j) {
        return QStringLiteral("JSON: ") + QString::fromUtf8(j.what());
    } catch (const std::exception& s) {
        return QString::fromUtf8(s.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
}  // namespace

// The later initialisers read m_config and not the parameter, which has been moved from by then.
// This relies on m_config being declared before them. A null config gives empty credentials.
ServiceOrvaneBuildConfig::ServiceOrvaneBuildConfig(std::shared_ptr<Config> config)
    : m_config(std::move(config)),
      m_debugUrl(m_config ? m_config->configEndpoint() : QString()),
      m_debugSecret(m_config ? m_config->configKey() : QString()) {}

QCoro::Task<void> ServiceOrvaneBuildConfig::init() {
    logI(QStringLiteral("вызван"));
    if (m_isDevMode) {
        co_await initDev();
        co_return;
    }
    logI(QStringLiteral("релизный режим"));
    co_await initFromFile();
}

// Reports failure through the result and m_fileError instead of throwing. init() ignores the
// result, so after a failed first load the error surfaces when getBuildConfig() throws.
QCoro::Task<bool> ServiceOrvaneBuildConfig::initFromFile() {
    logI(QStringLiteral("вызван"));
    std::exception_ptr failure;
    try {
        const QByteArray bytes = PackagedAssets::load(fileName);
        logI(QStringLiteral("текст файла[") + QString::fromUtf8(bytes) + u']');
        const auto json = bounded_json::parse(bytes);
        if (!json.is_object())
            throw DesignDecodeError(QStringLiteral("the file must hold a JSON object"));
        // Decoding finishes before setBuildConfig is entered, so a malformed file cannot disturb
        // the configuration already installed.
        setBuildConfig(BuildConfig::fromJson(json));
        m_fileError.clear();
        logI(QStringLiteral("завершен"));
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    m_fileError = fileName + QStringLiteral(": ") + describe(failure);
    logWithCaller(LogLevel::info, Q_FUNC_INFO, QStringLiteral("Ошибка"), m_fileError);
    co_return false;
}

QCoro::Task<void> ServiceOrvaneBuildConfig::initDev() {
    logI(QStringLiteral("вызван"));
    std::exception_ptr failure;
    try {
        // Covers the fonts as well as the configuration: an exception from either one leads to
        // debugConfig() below.
        co_await _initFromBackEnd();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    logWithCaller(LogLevel::info, Q_FUNC_INFO,
                  QStringLiteral("Ошибка загрузки, подстановка тестового конфига (in "
                                 "ServiceOrvaneBuildConfig._initFromBackEnd)"),
                  describe(failure));
    setBuildConfig(debugConfig());
}

QCoro::Task<void> ServiceOrvaneBuildConfig::_initFromBackEnd() {
    logI(QStringLiteral("вызван"));
    setBuildConfig(co_await fetchFromBackEnd(m_debugSecret, m_debugUrl));
    logI(QStringLiteral("Загрузка шрифтов"));
    co_await setupFonts(m_debugSecret, m_debugUrl);
    logI(QStringLiteral("завершен"));
}

// The reference points into this service, and the next setBuildConfig changes the object behind
// it. Copy what has to survive a co_await or a switch.
const BuildConfig& ServiceOrvaneBuildConfig::getBuildConfig() const {
    if (!m_buildConfig)
        throw AppError(QStringLiteral("The build configuration is not loaded (") + fileName + u')');
    return *m_buildConfig;
}

void ServiceOrvaneBuildConfig::setBuildConfig(BuildConfig config) {
    // Stored before the call below, so that getBuildConfig() already returns the new value while
    // the design service handles the update.
    m_buildConfig = std::move(config);
    sl<ServiceOrvaneDesign>()->onBuildConfigUpdate();
}

QString ServiceOrvaneBuildConfig::secureUrl(QString url) {
    return url.replace(QStringLiteral("http://"), QStringLiteral("https://"));
}

QCoro::Task<QByteArray> ServiceOrvaneBuildConfig::_get(QString secret, QString url) {
    // Declared before the reply so that it is destroyed after it; the coroutine frame keeps both
    // alive until the body has been read.
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(secureUrl(url))};
    request.setRawHeader("Authorization", secret.toUtf8());
    request.setTransferTimeout(30000);
    LaterPtr<QNetworkReply> reply(co_await nam.get(request));
    // Without an HTTP answer the attribute is empty and reads as 0, which the range test below
    // rejects.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        throw AppError(QStringLiteral("configuration endpoint answered [%1] %2")
                           .arg(QString::number(status), reply->errorString()));
    }
    co_return reply->readAll();
}

// Only fetches and decodes. Installing is left to the caller, which lets switchToDevelopment back
// out without having changed anything.
QCoro::Task<BuildConfig> ServiceOrvaneBuildConfig::fetchFromBackEnd(QString secret, QString url) {
    logI(QStringLiteral("вызван"));
    const QByteArray body = co_await _get(secret, url);
    logI(QStringLiteral("ответ[") + QString::fromUtf8(body) + u']');
    const auto json = bounded_json::parse(body);
    if (!json.is_object())
        throw DesignDecodeError(QStringLiteral("the configuration must be a JSON object"));
    co_return BuildConfig::fromJson(json);
}

QCoro::Task<void> ServiceOrvaneBuildConfig::setupFonts(QString secret, QString url) {
    const QByteArray body = co_await _get(secret, url);
    const auto json = bounded_json::parse(body);
    // The port stays with the host: an endpoint on its own port serves its fonts there too.
    const QUrl endpoint(secureUrl(m_debugUrl));
    // port() is -1 when the URL names no port, and then the host stands alone; port 8443 gives
    // "host:8443".
    const QString host = endpoint.port() < 0
                             ? endpoint.host()
                             : endpoint.host() + u':' + QString::number(endpoint.port());
    co_await FontsLoader::download(host, json);
}

QCoro::Task<bool> ServiceOrvaneBuildConfig::switchToDevelopment(QString url, QString secret) {
    auto progress = sl<ToolsProgressIndicator>();
    const QString progressKey = progress ? progress->show() : QString();
    bool progressShown = progress != nullptr;
    std::exception_ptr failure;
    try {
        // Comes before any change of state: if the fetch or the decoding throws, the old URL,
        // secret, mode and stored values all remain.
        BuildConfig fetched = co_await fetchFromBackEnd(secret, url);
        // Cleared before the wait so that an exception from here on does not hide the same
        // indicator a second time.
        progressShown = false;
        if (progress) co_await progress->hide(progressKey);
        m_debugUrl = url;
        m_debugSecret = secret;
        m_isDevMode = true;
        auto storage = sl<ToolsStorage>();
        storage->putString(keyDebugUrl, url);
        storage->putString(keyDebugSecret, secret);
        setBuildConfig(std::move(fetched));
        // Posted after the installation, because screens rebuild on this event and must find the
        // new configuration.
        sl<ToolsEventBus>()->post(EventDesignUpdate{});
        co_return true;
    } catch (...) {
        // co_await is not allowed inside a handler, so the exception is kept and the indicator is
        // hidden after the block.
        failure = std::current_exception();
    }
    if (progressShown) co_await progress->hide(progressKey);
    logWithCaller(LogLevel::error, Q_FUNC_INFO, QStringLiteral("Failed update build config"),
                  describe(failure));
    co_return false;
}

void ServiceOrvaneBuildConfig::returnToPackaged() {
    m_debugUrl = m_config ? m_config->configEndpoint() : QString();
    m_debugSecret = m_config ? m_config->configKey() : QString();
    auto storage = sl<ToolsStorage>();
    storage->remove(keyDebugUrl);
    storage->remove(keyDebugSecret);
    // Must precede init(), which would otherwise take the endpoint route again. The reload is
    // detached, so its outcome does not reach the caller; if the file fails, the endpoint's
    // configuration stays in force.
    m_isDevMode = false;
    runDetached(init());
}

BuildConfig ServiceOrvaneBuildConfig::debugConfig() const {
    BuildConfig c;
    c.generalConfig.deepLinkSchema = QStringLiteral("orvane://");
    // The nested braces build the object {"code_type": "qr"}, not an array.
    c.generalConfig.designConfig = DesignConfig::fromJson({{"code_type", "qr"}});
    Localization l;
    l.serverUrl = m_config ? m_config->configDevServerUrl() : QString();
    // Guarantees a closing slash; an empty address becomes "/".
    if (!l.serverUrl.endsWith(u'/')) l.serverUrl += u'/';
    Brand alpha;
    alpha.name = QStringLiteral("alpha");
    l.brands.push_back(alpha);
    c.localizations.push_back(l);
    return c;
}
