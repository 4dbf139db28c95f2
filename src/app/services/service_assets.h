#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "app/libs/orvane_core/models/build_config.h"

class EventBusSubscriber;

// Preloads the packaged files listed in "assets/build_assets.json" and the preloader
// picture, remembers which could be opened, and starts the font loader.
class ServiceAssets {
public:
    static inline const QString listFileName = QStringLiteral("assets/build_assets.json");

    QCoro::Task<void> init();
    bool isAssetExists(const QString& name) const;
    void onDispose();

    QHash<QString, bool> loaded;
    std::vector<std::pair<QString, QString>> assets;  // name -> path, in file order
    std::optional<BuildConfig> buildConfig;
    bool isInit = false;
    // Why the list could not be read, empty when it could.
    QString listError;

private:
    std::optional<QByteArray> _loadAsset(const QString& path);
    std::shared_ptr<EventBusSubscriber> m_subscription;
};
