/*
 * Reads the list of packaged files, tries to open each one, and then does the same for the
 * preloader picture named by the build configuration. Only the outcome of each attempt is kept, in
 * `loaded` under the file's path, and isAssetExists() answers from there. A bad list is logged and
 * reported but does not stop the later steps.
 */
#include "app/services/service_assets.h"

#include "app/libs/orvane_core/services/service_orvane_build_config.h"
#include "app/libs/orvane_core/tools/fonts_loader.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/records/bounded_json.h"
#include "support/libs/reporting/error_reporting_client.h"
#include "support/libs/rest/request_exception.h"
#include "support/tools/tools_event_bus.h"
#include "support/utils/packaged_assets.h"
#include "support/utils/run_detached.h"

QCoro::Task<void> ServiceAssets::init() {
    if (isInit) {
        logT(QStringLiteral("Skip - already init"));
        co_return;
    }
    // Set before the work, so a run whose list failed is not repeated by a later call either.
    isInit = true;

    try {
        const QByteArray text = PackagedAssets::load(listFileName);
        // A blank file counts as having no list: no error is set and `assets` stays as it was.
        if (!text.trimmed().isEmpty()) {
            const auto json = bounded_json::parse(text);
            if (!json.is_object())
                throw AppError(listFileName + QStringLiteral(": a JSON object is expected"));
            std::vector<std::pair<QString, QString>> list;
            for (const auto& [name, path] : json.items()) {
                if (!path.is_string())
                    throw AppError(
                        listFileName +
                        QStringLiteral(": [%1] is not a text").arg(QString::fromStdString(name)));
                list.emplace_back(QString::fromStdString(name),
                                  QString::fromStdString(path.get<std::string>()));
            }
            assets = std::move(list);
        }
        listError.clear();
    } catch (const std::exception& e) {
        // One entry of the wrong type voids the whole list, since entries are collected aside and
        // moved into `assets` only after the loop.
        assets.clear();
        listError = errorText(e);
        logE(QStringLiteral("Failed load assets"), e);
        auto& r = ServiceRegistry::instance();
        r.get<ErrorReportingClient>()->captureException(
            ErrorValue::fromException(std::current_exception()));
    }
    // Packaged files are read synchronously; there is nothing to wait for in parallel.
    for (const auto& [name, path] : assets) _loadAsset(path);

    buildConfig = sl<ServiceOrvaneBuildConfig>()->getBuildConfig();

    const QString preloader =
        buildConfig->generalConfig.designConfig.text("preloader_file").value_or(QString());
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole text. For "x/y/logo.png" the
    // last slash is at 3 and mid(4) gives "logo.png". A text ending in a slash gives an empty name
    // and is skipped.
    const QString fileName = preloader.mid(preloader.lastIndexOf(u'/') + 1);
    if (!fileName.isEmpty()) _loadAsset(QStringLiteral("assets/images/") + fileName);

    // Detached, so init() does not wait for the fonts to finish.
    runDetached(FontsLoader::loadFonts(*buildConfig));
}

// A failure is an ordinary result here: it is recorded as false and the caller goes on. init()
// drops the returned bytes.
std::optional<QByteArray> ServiceAssets::_loadAsset(const QString& path) {
    logI(QStringLiteral("Попытка загрузить файл: ") + path);
    try {
        QByteArray bytes = PackagedAssets::load(path);
        loaded.insert(path, true);
        logI(QStringLiteral("Файл ") + path + QStringLiteral(" успешно загружен"));
        return bytes;
    } catch (const AppError&) {
        loaded.insert(path, false);
        logI(QStringLiteral("Ошибка при загрузке файла: ") + path +
             QStringLiteral(". Файл не существует или недоступен."));
        return std::nullopt;
    }
}

bool ServiceAssets::isAssetExists(const QString& name) const {
    // The argument may be a path that was tried or a name from the list. A path match answers at
    // once, even with false; otherwise the first entry of that name decides through its path.
    if (auto it = loaded.find(name); it != loaded.end()) return *it;
    for (const auto& [n, path] : assets) {
        if (n == name) return loaded.value(path, false);
    }
    return false;
}

void ServiceAssets::onDispose() {
    if (m_subscription) m_subscription->unsubscribe();
    m_subscription.reset();
}
