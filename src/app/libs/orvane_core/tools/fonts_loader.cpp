/*
 * Finds the font families named in the branding, registers those the font manifest does not
 * declare, and fetches font files into a local directory. loadFonts works on the parsed build
 * config and tries packaged assets before that directory; download works on the raw JSON answer
 * and writes into it. Both default to documentsDir(), so a caller that passes another directory
 * has to pass the same one to both. applySubstitutions stands apart and copies the manifest's
 * substitute lists into QFont. Where it logs a bad manifest and carries on, loadFonts lets the
 * exception reach its awaiter.
 */
#include "app/libs/orvane_core/tools/fonts_loader.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QNetworkAccessManager>
#include <QStandardPaths>

#include "app/libs/orvane_core/tools/tools.h"
#include "app/libs/orvane_core/tools/tools_links.h"
#include "support/libs/logger/logger.h"
#include "support/libs/records/bounded_json.h"
#include "support/utils/packaged_assets.h"

namespace {
const char* const presetKeys[] = {"design_config_basic", "design_config_classic",
                                  "design_config_modern"};

void addPresets(QStringList& list, const DesignConfig& config) {
    // The typed config is turned back into JSON so that one recursive search serves both this and
    // addRawPresets.
    const ordered_json j = config.toJson();
    for (const char* key : presetKeys) {
        if (const auto& preset = jsonField(j, key); preset.is_object())
            FontsLoader::extractFontFamilies(list, preset);
    }
}

void addRawPresets(QStringList& list, const ordered_json& config) {
    for (const char* key : presetKeys) {
        if (const auto& preset = jsonField(config, key); preset.is_object())
            FontsLoader::extractFontFamilies(list, preset);
    }
}

ordered_json readManifest() {
    const QByteArray bytes = PackagedAssets::load(FontsLoader::manifestName);
    auto manifest = bounded_json::parse(bytes);
    // A manifest of another shape throws here, so callers can loop over the entries without
    // checking again.
    if (!manifest.is_array())
        throw AppError(FontsLoader::manifestName + QStringLiteral(": a JSON list is expected"));
    return manifest;
}
}  // namespace

QString FontsLoader::documentsDir() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void FontsLoader::extractFontFamilies(QStringList& list, const ordered_json& object) {
    if (!object.is_object()) return;
    for (const auto& [key, value] : object.items()) {
        // A family is added once, in the order first met. A "font_family" that is not a string is
        // not taken as a name.
        if (key == "font_family" && value.is_string()) {
            const QString family = QString::fromStdString(value.get<std::string>());
            if (!list.contains(family)) list << family;
        } else if (value.is_object()) {
            extractFontFamilies(list, value);
        }
    }
}

QStringList FontsLoader::collectFamilies(const BuildConfig& buildConfig) {
    QStringList list;
    addPresets(list, buildConfig.generalConfig.designConfig);
    // Brands are walked as well as localizations, so the list covers brands that are not in use at
    // the moment.
    for (const auto& localization : buildConfig.localizations) {
        addPresets(list, localization.config);
        for (const auto& brand : localization.brands) addPresets(list, brand.config);
    }
    logI(QStringLiteral("Founded fonts ") + list.join(QStringLiteral(", ")));
    return list;
}

void FontsLoader::applySubstitutions() {
    try {
        for (const auto& entry : readManifest()) {
            const auto& family = jsonField(entry, "family");
            const auto& substitutes = jsonField(entry, "substitutes");
            // An incomplete entry is passed over without stopping the rest.
            if (!family.is_string() || !substitutes.is_array()) continue;
            QStringList names;
            for (const auto& s : substitutes) {
                if (s.is_string()) names << QString::fromStdString(s.get<std::string>());
            }
            QFont::insertSubstitutions(QString::fromStdString(family.get<std::string>()), names);
        }
    } catch (const std::exception& e) {
        // Substitutions are treated as optional: the failure is logged and start-up goes on.
        // Entries handled before it stay in effect.
        logE(QStringLiteral("Font substitutions not applied"), e);
    }
}

// The parameters are taken by value because a coroutine may outlive the caller's arguments;
// references could dangle.
QCoro::Task<void> FontsLoader::loadFonts(BuildConfig buildConfig, QString documentsDir) {
    if (documentsDir.isEmpty()) documentsDir = FontsLoader::documentsDir();
    const QStringList families = collectFamilies(buildConfig);
    QStringList packaged;
    for (const auto& path : PackagedAssets::list()) {
        if (path.startsWith(QStringLiteral("assets/fonts"))) packaged << path;
    }
    const ordered_json manifest = readManifest();

    // Lists the files directly in the directory; subdirectories are not searched.
    const QFileInfoList files = QDir(documentsDir).entryInfoList(QDir::Files);
    logI(QStringLiteral("Found ") + QString::number(files.size()) +
         QStringLiteral(" files in local dir"));
    QFileInfoList fonts;
    for (const auto& file : files) {
        const QStringList parts = file.fileName().split(u'.');
        // The extension is the piece after the first dot and is compared with case: "Name.ttf"
        // passes, while "Name.TTF" and "Name.v2.ttf" do not. The lookup below cuts the name at the
        // same dot.
        if (parts.size() > 1 && (parts[1] == u"ttf" || parts[1] == u"otf")) {
            logI(QStringLiteral("Found font ") + file.fileName() +
                 QStringLiteral(" files in local dir"));
            fonts << file;
        }
    }

    for (const QString& family : families) {
        bool declared = false;
        for (const auto& entry : manifest) {
            const auto& name = jsonField(entry, "family");
            // The manifest name has to contain the family text, so "Sans" counts as declared when
            // the manifest lists "Sans Condensed".
            if (name.is_string() &&
                QString::fromStdString(name.get<std::string>()).contains(family))
                declared = true;
        }
        if (declared) {
            logT(QStringLiteral("Skip font family ") + family +
                 QStringLiteral(" from FontManifest"));
            continue;
        }
        QByteArray bytes;
        const QString prefix = QStringLiteral("assets/fonts/") + family;
        // The match is by prefix and the first listed asset wins: the family "Sans" takes
        // "assets/fonts/Sans-Regular.ttf" if that comes first.
        auto asset = std::find_if(packaged.begin(), packaged.end(),
                                  [&](const QString& p) { return p.startsWith(prefix); });
        if (asset != packaged.end()) {
            bytes = PackagedAssets::load(*asset);
        } else {
            logW(QStringLiteral("Not found asset for font family ") + family +
                 QStringLiteral(" trying load in local"));
            auto local = std::find_if(fonts.begin(), fonts.end(), [&](const QFileInfo& f) {
                return f.fileName().section(u'.', 0, 0) == family;
            });
            // A font found in neither place is skipped after the warning above, so one missing
            // file does not stop the others.
            if (local == fonts.end()) continue;
            logI(QStringLiteral("Found local file for font family ") + local->fileName());
            QFile file(local->filePath());
            // A file that exists but cannot be read throws, and the families after it are not
            // registered.
            if (!file.open(QIODevice::ReadOnly))
                throw AppError(QStringLiteral("cannot read ") + local->filePath());
            bytes = file.readAll();
        }
        const int id = QFontDatabase::addApplicationFontFromData(bytes);
        // Qt returns -1 for data it cannot use as a font. The exception ends the loop, while
        // families registered earlier stay available.
        if (id < 0) throw AppError(QStringLiteral("font registration failed for family ") + family);
        // The file names its own family; make the branding's name reach it.
        const QStringList registered = QFontDatabase::applicationFontFamilies(id);
        logI(QStringLiteral("Registered font family ") + family + QStringLiteral(" as [") +
             registered.join(QStringLiteral(", ")) + u']');
        // If the branding says "Brand" and the file calls itself "Brand Sans", a request for
        // "Brand" is sent on to "Brand Sans". When the names already agree, no substitution is
        // added.
        if (!registered.isEmpty() && !registered.contains(family))
            QFont::insertSubstitutions(family, registered);
    }
    // Nothing above is awaited, so this co_return is what makes the function a coroutine.
    co_return;
}

QCoro::Task<void> FontsLoader::download(QString host, ordered_json response, QString documentsDir) {
    if (documentsDir.isEmpty()) documentsDir = FontsLoader::documentsDir();
    QStringList values;
    const auto& general = jsonField(jsonField(response, "general_config"), "config");
    // The general config may be absent, unlike "brands", whose absence throws.
    if (general.is_object()) addRawPresets(values, general);
    const auto& brands = jsonField(response, "brands");
    if (!brands.is_array())
        throw AppError(QStringLiteral("FontsLoader: the answer holds no list \"brands\""));
    for (const auto& brand : brands) {
        const auto& localizations = jsonField(brand, "localizations");
        // The whole answer is checked and its families gathered before the first request, so a
        // malformed brand stops the download with no file written.
        if (!brand.is_object() || !brand.contains("config") || !localizations.is_array()) {
            throw AppError(
                QStringLiteral("FontsLoader: a brand without \"config\" or \"localizations\""));
        }
        addRawPresets(values, jsonField(brand, "config"));
        for (const auto& localization : localizations) {
            // A localization may lack a config of its own; it is then passed over.
            if (const auto& config = jsonField(localization, "config"); config.is_object())
                addRawPresets(values, config);
        }
    }
    OrvaneTools::log(QStringLiteral("FontsLoader. Founded fonts ") +
                     values.join(QStringLiteral(", ")));

    // Lives in the coroutine's frame, so it survives each co_await and serves the downloads one
    // after another.
    QNetworkAccessManager nam;
    QDir().mkpath(documentsDir);
    for (const QString& value : values) {
        // A value needs both a slash and a dot to count as a file link: "fonts/Brand.ttf" is
        // fetched, a plain name such as "Brand" is not.
        if (!value.contains(u'/') || !value.contains(u'.')) continue;
        OrvaneTools::log(QStringLiteral("Trying load font ") + value);
        QByteArray bytes;
        std::exception_ptr failure;
        try {
            // Fonts come from the same host as the configuration, over TLS as it does; the
            // joining slash is added so a relative path without one still names a file there.
            bytes = co_await OrvaneTools::loadFile(
                &nam, QString(),
                useGlobalLinkIfNeedDesign(value, QStringLiteral("https://") + host + u'/'));
        } catch (...) {
            failure = std::current_exception();
        }
        // The exception is kept and passed on outside the handler, together with the name of the
        // font that failed.
        if (failure)
            OrvaneTools::throwError(QStringLiteral("Failed load font: [") + value + u']', failure);
        OrvaneTools::log(QStringLiteral("Saving font ") + value + QStringLiteral(" to assets"));
        // The last path segment becomes the file name: "fonts/Brand.ttf" is saved as "Brand.ttf"
        // in documentsDir. Links that end in the same segment therefore share one path.
        co_await OrvaneTools::saveFile(bytes, documentsDir + u'/' + value.section(u'/', -1));
    }
}
