/*
 * Helpers for tests that need files on disk, a design configuration or the service registry.
 * BrandingServices wires the registry and prepares the storage in its constructor; a test then
 * hands JSON to install() and looks at the outcome through design().
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtTest>

#include "app/libs/orvane_core/services/service_orvane_base_url.h"
#include "app/libs/orvane_core/services/service_orvane_build_config.h"
#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/libs/orvane_core/translate/translate.h"
#include "app/services/service_assets.h"
#include "app/services/service_display_scale.h"
#include "configs/config.h"
#include "support/libs/translator/translator_service.h"
#include "support/tools/tools_event_bus.h"
#include "support/tools/tools_navigator.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"

// A file with those bytes, its folders created.
inline void writeTestFile(const QString& path, const QByteArray& bytes) {
    // Missing parent folders are made first, since open() does not create them. An existing file
    // is truncated.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A build configuration whose design configuration is `config` (JSON text).
inline std::string generalConfig(const QString& config) {
    // The text goes in unquoted, so it must be a complete JSON value such as {} or {"a": 1}.
    return "{\"general_config\": {\"config\": " + config.toStdString() + "}}";
}

using FakeConfig = MapConfig;

// The program's registry over a blank configuration that tests fill in.
struct BrandingServices : TestServices {
    std::shared_ptr<FakeConfig> config = std::make_shared<FakeConfig>();

    BrandingServices() {
        rewire(config);
        // Blocks until the storage is ready, so a test body can use it straight away.
        QCoro::waitFor(sl<ToolsStorage>()->init());
    }

    void install(const char* json) {
        sl<ServiceOrvaneBuildConfig>()->setBuildConfig(
            BuildConfig::fromJson(ordered_json::parse(json)));
    }
    const ServiceOrvaneDesign& design() { return *sl<ServiceOrvaneDesign>(); }
};
