#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include "app/libs/orvane_core/models/build_config.h"

// Makes the font families the branding names available to text drawing.
class FontsLoader {
public:
    static inline const QString manifestName = QStringLiteral("assets/FontManifest.json");

    // Registers the families of the configuration from packaged fonts or saved files.
    static QCoro::Task<void> loadFonts(BuildConfig buildConfig, QString documentsDir = {});
    // Saves the font files a configuration endpoint answer names (development mode).
    static QCoro::Task<void> download(QString host, ordered_json response,
                                      QString documentsDir = {});

    static void extractFontFamilies(QStringList& list, const ordered_json& object);
    static QStringList collectFamilies(const BuildConfig& buildConfig);
    // Families the manifest maps to installed open fonts (the brand's own faces are not shipped).
    static void applySubstitutions();
    static QString documentsDir();
};
