/*
 * Loads the settings into memory once, at construction, and answers lookups from there. The
 * constructor settles the file path, walks the list from keys() and fills m_values from the
 * environment or the INI file. A setting absent from that list is never read, so value() stays
 * empty for it even when the file has it.
 */
#include "configs/config_product.h"

#include <QSettings>
#include <QStandardPaths>

QStringList ConfigProduct::keys() {
    QStringList all = {
        QStringLiteral("backend/auth_base_url"),
        QStringLiteral("backend/terminals_base_url"),
        QStringLiteral("backend/payloads_base_url"),
        QStringLiteral("backend/client_id"),
        QStringLiteral("backend/service_username"),
        QStringLiteral("backend/service_password"),
        QStringLiteral("log_server/base_url"),
        QStringLiteral("log_server/username"),
        QStringLiteral("log_server/password"),
        QStringLiteral("error_reporting/dsn"),
        QStringLiteral("build_config/endpoint"),
        QStringLiteral("build_config/key"),
        QStringLiteral("build_config/dev_server_url"),
        QStringLiteral("layout_overlay/token"),
        QStringLiteral("device/default_settings_pin"),
        QStringLiteral("log/console"),
        QStringLiteral("secrets/plaintext_fallback"),
        QStringLiteral("demo/screenshot_dir"),
        QStringLiteral("link/stale_order_after_seconds"),
        QStringLiteral("link/stale_order_state"),
        QStringLiteral("link/broker_probe_interval_ms"),
        QStringLiteral("layout_overlay/api_base_url"),
    };
    // Kiosk settings: the texts' language, the guest-facing monitor, screen care.
    all << QStringLiteral("ui/language") << QStringLiteral("display/screen")
        << QStringLiteral("screen_care/night_start") << QStringLiteral("screen_care/night_end")
        << QStringLiteral("screen_care/night_brightness")
        << QStringLiteral("screen_care/shift_pixels");
    return all;
}

QString ConfigProduct::environmentName(const QString& key) {
    QString name = key.toUpper();
    // backend/client_id ends up as GS_BACKEND_CLIENT_ID; a slash would not be accepted in a shell
    // variable name.
    name.replace(u'/', u'_');
    return QStringLiteral("GS_") + name;
}

ConfigProduct::ConfigProduct(const QString& path) {
    m_path = path;
    if (m_path.isEmpty()) m_path = qEnvironmentVariable("GS_CONFIG_FILE");
    if (m_path.isEmpty()) {
        m_path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 QStringLiteral("/guest-screen/guest-screen.ini");
    }
    // A missing file is not an error here: QSettings then just holds no keys.
    QSettings file(m_path, QSettings::IniFormat);
    for (const auto& key : keys()) {
        const QString env = environmentName(key);
        // A variable that is set but empty still counts, so it blanks the file's value instead of
        // falling back to it.
        if (qEnvironmentVariableIsSet(env.toLatin1().constData())) {
            m_values.insert(key, qEnvironmentVariable(env.toLatin1().constData()));
        } else {
            // A key the file lacks is stored as an empty string, which is what an invalid QVariant
            // converts to.
            m_values.insert(key, file.value(key).toString());
        }
    }
}

QString ConfigProduct::value(const QString& key) const {
    // An unknown key gives an empty string too, the same answer as for a setting left blank.
    return m_values.value(key);
}
