#pragma once

#include <QHash>
#include <QSettings>
#include <coroutine>
#include <deque>
#include <memory>
#include <vector>

#include "support/tools/tools_storage.h"

// Credentials in the OS credential store (Secret Service, Windows Credential Manager).
// When that store cannot be reached the values stay in memory only, or, if the deployment
// allows it, go to a plain file; either way every start and every plain write says so in
// the log at error level.
class SecretStoreKeychain : public SecretStore,
                            public std::enable_shared_from_this<SecretStoreKeychain> {
public:
    enum class Fallback { memoryOnly, plainFile };

    explicit SecretStoreKeychain(QString service, Fallback fallback = Fallback::memoryOnly,
                                 QString fallbackFile = {});

    QCoro::Task<void> load(const QSet<QString>& keys) override;
    std::optional<QString> read(const QString& key) const override;
    void write(const QString& key, const QString& value) override;
    void remove(const QString& key) override;

    // False once the credential store has refused to answer.
    bool isAvailable() const { return m_available; }
    // Waits until every write and removal has reached the credential store.
    QCoro::Task<void> flush();

private:
    struct Op {
        QString key;
        std::optional<QString> value;  // none: remove
    };
    void enqueue(Op op);
    QCoro::Task<void> drain();
    void writePlain(const Op& op);

    QString m_service;
    Fallback m_fallback;
    QString m_fallbackFile;
    std::unique_ptr<QSettings> m_plain;
    QHash<QString, QString> m_values;
    std::deque<Op> m_ops;
    std::vector<std::coroutine_handle<>> m_flushWaiters;
    bool m_draining = false;
    bool m_available = true;
};
