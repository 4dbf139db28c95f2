/*
 * Reads and writes text and boolean settings in an INI file through QSettings, and diverts the
 * text values of credential keys to the secret store when one was given. init() opens the file and
 * loads the secrets; it has to finish before the first read or write, since requireOpen() aborts
 * the program otherwise. Reads and writes are logged with key and value, except that a credential
 * key is logged without its value.
 */
#include "support/tools/tools_storage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"

namespace {
const QString kTag = QStringLiteral("ToolsStorage");

void storageLog(const QString& text) {
    // The store opens before the logger is wired and may close after it.
    auto& r = ServiceRegistry::instance();
    if (r.isRegistered<Logger>()) r.get<Logger>()->info(kTag, text);
}
}  // namespace

const QSet<QString>& ToolsStorage::credentialKeys() {
    static const QSet<QString> keys{
        QStringLiteral("ServiceAuth.keyStorageAuthData"),
        QStringLiteral("ServiceTerminals.keyStorage"),
        QStringLiteral("ServiceOrvaneAdapter.keyDebugSecret"),
    };
    return keys;
}

ToolsStorage::ToolsStorage(std::shared_ptr<SecretStore> secrets, QString filePath)
    : m_secrets(std::move(secrets)), m_filePath(std::move(filePath)) {}

QString ToolsStorage::filePath() const {
    if (!m_filePath.isEmpty()) return m_filePath;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/preferences.ini");
}

QCoro::Task<void> ToolsStorage::init() {
    // A repeated call returns at once: the file stays open and the secrets are not loaded again.
    if (m_settings) co_return;
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    if (m_settings->status() != QSettings::NoError) {
        // Keep the unreadable file for inspection and start from an empty store.
        const QString aside =
            path + QStringLiteral(".corrupt-") +
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
        // Destroyed before the rename, so the old object cannot hold the file or write to its path
        // afterwards.
        m_settings.reset();
        QFile::rename(path, aside);
        storageLog(
            QStringLiteral(
                "init: preference file [%1] could not be read, moved to [%2], starting empty")
                .arg(path, aside));
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
    // Without a secret store, credential keys are kept in the INI file like all others.
    if (m_secrets) co_await m_secrets->load(credentialKeys());
}

void ToolsStorage::requireOpen() const {
    Q_ASSERT_X(m_settings, "ToolsStorage", "init() must run before any other operation");
    // Q_ASSERT_X is compiled out of release builds; this stops the program there too, before the
    // null m_settings is dereferenced.
    if (!m_settings) qFatal("ToolsStorage used before init()");
}

void ToolsStorage::log(const QString& text, const QString& key, const QString& value) {
    // Asks the key set and not isSecret(), so credential values stay out of the log even when
    // there is no secret store.
    if (credentialKeys().contains(key)) {
        storageLog(text + u'[' + key + u']');
    } else {
        storageLog(text + u'[' + key + QStringLiteral("][") + value + u']');
    }
}

std::optional<QString> ToolsStorage::getStringNullable(const QString& key) {
    requireOpen();
    std::optional<QString> value;
    if (isSecret(key)) {
        value = m_secrets->read(key);
    } else {
        const QVariant v = m_settings->value(key);
        // An invalid variant means the key is absent, which stays distinct from a stored empty
        // text.
        if (v.isValid()) value = v.toString();
    }
    log(QStringLiteral("getString"), key, value ? *value : QStringLiteral("null"));
    return value;
}

QString ToolsStorage::getString(const QString& key) {
    // A missing key and a stored empty text look the same here; getStringNullable() tells them
    // apart.
    return getStringNullable(key).value_or(QString());
}

void ToolsStorage::putString(const QString& key, const QString& value) {
    requireOpen();
    log(QStringLiteral("putString"), key, value);
    if (isSecret(key)) {
        m_secrets->write(key, value);
        // A plain copy left by an earlier version must not linger next to the secret.
        m_settings->remove(key);
    } else {
        m_settings->setValue(key, value);
    }
}

bool ToolsStorage::getBool(const QString& key, bool withLogs) {
    requireOpen();
    const QVariant v = m_settings->value(key);
    if (withLogs)
        log(QStringLiteral("getString"), key, v.isValid() ? v.toString() : QStringLiteral("null"));
    if (!v.isValid()) return false;
    // Only the exact text "true" counts: "1" and "TRUE" read as false, just like a missing key.
    return v.toString() == QStringLiteral("true");
}

void ToolsStorage::putBool(const QString& key, bool value) {
    requireOpen();
    const QString text = value ? QStringLiteral("true") : QStringLiteral("false");
    log(QStringLiteral("putString"), key, text);
    m_settings->setValue(key, text);
}

void ToolsStorage::remove(const QString& key) {
    requireOpen();
    if (isSecret(key)) m_secrets->remove(key);
    // Runs for secrets as well, so a plain copy in the INI file goes with them.
    m_settings->remove(key);
    storageLog(QStringLiteral("remove[") + key + u']');
}
