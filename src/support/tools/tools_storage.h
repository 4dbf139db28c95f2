#pragma once

#include <QCoro/QCoroTask>
#include <QSet>
#include <QSettings>
#include <QString>
#include <memory>
#include <optional>

// Where credential values live instead of the plain preference file. Values are loaded
// once at init and kept in memory; writes go through without being awaited.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual QCoro::Task<void> load(const QSet<QString>& keys) = 0;
    virtual std::optional<QString> read(const QString& key) const = 0;
    virtual void write(const QString& key, const QString& value) = 0;
    virtual void remove(const QString& key) = 0;
};

// Logged key-value store over the platform preference store.
class ToolsStorage {
public:
    // Keys whose values never reach a log line (and never the plain preference file when a
    // secret store is set).
    static const QSet<QString>& credentialKeys();

    explicit ToolsStorage(std::shared_ptr<SecretStore> secrets = nullptr, QString filePath = {});

    QCoro::Task<void> init();
    bool isOpen() const { return m_settings != nullptr; }

    std::optional<QString> getStringNullable(const QString& key);
    QString getString(const QString& key);
    void putString(const QString& key, const QString& value);
    bool getBool(const QString& key, bool withLogs = true);
    void putBool(const QString& key, bool value);
    void remove(const QString& key);

    QString filePath() const;

private:
    void requireOpen() const;
    void log(const QString& text, const QString& key, const QString& value);
    bool isSecret(const QString& key) const { return m_secrets && credentialKeys().contains(key); }

    std::shared_ptr<SecretStore> m_secrets;
    QString m_filePath;
    std::unique_ptr<QSettings> m_settings;
};
