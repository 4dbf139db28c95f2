#pragma once

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

#include "app/libs/orvane_core/models/build_config.h"

class Config;

// Obtains the branding package once at start: from the packaged file, or (technicians only)
// from the configuration endpoint.
class ServiceOrvaneBuildConfig {
public:
    static inline const QString keyDebugUrl = QStringLiteral("ServiceOrvaneAdapter.keyDebugUrl");
    static inline const QString keyDebugSecret =
        QStringLiteral("ServiceOrvaneAdapter.keyDebugSecret");
    static inline const QString fileName = QStringLiteral("assets/build_config.json");

    explicit ServiceOrvaneBuildConfig(std::shared_ptr<Config> config);

    QCoro::Task<void> init();
    QCoro::Task<bool> initFromFile();
    QCoro::Task<void> initDev();

    bool hasBuildConfig() const { return m_buildConfig.has_value(); }
    // Throws when nothing is installed yet.
    const BuildConfig& getBuildConfig() const;
    void setBuildConfig(BuildConfig config);

    QCoro::Task<BuildConfig> fetchFromBackEnd(QString secret, QString url);
    QCoro::Task<void> setupFonts(QString secret, QString url);

    // The debug screen's switch to an endpoint; true when the configuration was installed.
    QCoro::Task<bool> switchToDevelopment(QString url, QString secret);
    // Back to the packaged file (the debug screen closes the window afterwards).
    void returnToPackaged();

    BuildConfig debugConfig() const;
    bool isDevMode() const { return m_isDevMode; }
    QString debugUrl() const { return m_debugUrl; }
    QString debugSecret() const { return m_debugSecret; }
    // Why the last start-up read of the packaged file failed, empty when it did not.
    QString fileError() const { return m_fileError; }

    // "http://" upgraded to "https://": the key never travels in the clear.
    static QString secureUrl(QString url);

private:
    QCoro::Task<void> _initFromBackEnd();
    QCoro::Task<QByteArray> _get(QString secret, QString url);

    std::shared_ptr<Config> m_config;
    std::optional<BuildConfig> m_buildConfig;
    bool m_isDevMode = false;
    QString m_debugUrl;
    QString m_debugSecret;
    QString m_fileError;
};
