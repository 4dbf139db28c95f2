#pragma once

#include <QString>

// Deployment values of this build. Nothing here is written in code: every value comes from
// the settings file or the environment (see config/guest-screen.example.ini).
class Config {
public:
    virtual ~Config() = default;
    virtual QString value(const QString& key) const = 0;

    QString authBaseUrl() const { return value(QStringLiteral("backend/auth_base_url")); }
    QString terminalsBaseUrl() const { return value(QStringLiteral("backend/terminals_base_url")); }
    QString payloadsBaseUrl() const { return value(QStringLiteral("backend/payloads_base_url")); }
    QString clientId() const { return value(QStringLiteral("backend/client_id")); }
    QString serviceUsername() const { return value(QStringLiteral("backend/service_username")); }
    QString servicePassword() const { return value(QStringLiteral("backend/service_password")); }
    QString logServerBaseUrl() const { return value(QStringLiteral("log_server/base_url")); }
    QString logServerUsername() const { return value(QStringLiteral("log_server/username")); }
    QString logServerPassword() const { return value(QStringLiteral("log_server/password")); }
    QString errorReportingDsn() const { return value(QStringLiteral("error_reporting/dsn")); }
    QString configEndpoint() const { return value(QStringLiteral("build_config/endpoint")); }
    QString configKey() const { return value(QStringLiteral("build_config/key")); }
    QString configDevServerUrl() const {
        return value(QStringLiteral("build_config/dev_server_url"));
    }
    QString overlayToken() const { return value(QStringLiteral("layout_overlay/token")); }
    QString defaultSettingsPin() const {
        return value(QStringLiteral("device/default_settings_pin"));
    }
    // Only for machines without a credential store: keep credentials in a plain file (logged).
    bool allowPlaintextSecrets() const {
        return value(QStringLiteral("secrets/plaintext_fallback")) == u"true";
    }
    bool logToConsole() const { return value(QStringLiteral("log/console")) == u"true"; }
    // The column of the translation table the texts come from; "ru" when not set.
    QString uiLanguage() const {
        const QString language = value(QStringLiteral("ui/language")).trimmed();
        return language.isEmpty() ? QStringLiteral("ru") : language;
    }
    // The guest-facing monitor, by name or index; empty: the first one that is not primary.
    QString displayScreen() const { return value(QStringLiteral("display/screen")).trimmed(); }
    // Night dimming: "HH:mm" local times and the brightness (0.1 to 1) between them.
    QString nightStart() const { return value(QStringLiteral("screen_care/night_start")); }
    QString nightEnd() const { return value(QStringLiteral("screen_care/night_end")); }
    QString nightBrightness() const {
        return value(QStringLiteral("screen_care/night_brightness"));
    }
    // Largest pixel shift of the idle carousel's slow drift; empty: the built-in amount.
    QString shiftPixels() const { return value(QStringLiteral("screen_care/shift_pixels")); }
    // Demo runs only: a folder that receives a picture of the screen after each change.
    QString screenshotDir() const { return value(QStringLiteral("demo/screenshot_dir")); }
};
