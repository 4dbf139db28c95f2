/*
 * Serves credentials from an in-memory map that load() fills from the OS credential store, so
 * reads are synchronous. A write or removal changes the map at once and then queues an operation,
 * which drain() carries out one job at a time. If load() meets a backend failure, the store is
 * marked unavailable and later changes go to the plain file or stay in memory. load() should
 * finish before values are read, and flush() lets a caller wait for the queue to empty.
 */
#include "support/tools/secret_store_keychain.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QCoro/QCoroSignal>

#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/utils/delete_later.h"
#include "support/utils/private_file.h"

namespace {
// These errors mean that the store as a whole cannot be used. Others, such as EntryNotFound,
// concern a single key and do not trigger the fallback.
bool isBackendFailure(QKeychain::Error e) {
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented ||
           e == QKeychain::AccessDenied || e == QKeychain::AccessDeniedByUser ||
           e == QKeychain::OtherError;
}

template <class J>
LaterPtr<J> makeJob(const QString& service, const QString& key) {
    LaterPtr<J> job(new J(service));
    // The error and text are read after the job has finished, so it must not delete itself on
    // completion.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);  // our own fallback is explicit and logged
    job->setKey(key);
    return job;
}

QCoro::Task<void> run(QKeychain::Job* job) {
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}
}  // namespace

SecretStoreKeychain::SecretStoreKeychain(QString service, Fallback fallback, QString fallbackFile)
    : m_service(std::move(service)), m_fallback(fallback), m_fallbackFile(std::move(fallbackFile)) {
    // A plain-file fallback without a path has nowhere to write, so it becomes memory only.
    if (m_fallbackFile.isEmpty()) m_fallback = Fallback::memoryOnly;
}

QCoro::Task<void> SecretStoreKeychain::load(const QSet<QString>& keys) {
    // Every read is in flight at once: the start waits for one round trip to the store, not
    // one per key. `run` starts its job before it first suspends.
    std::vector<std::pair<QString, LaterPtr<QKeychain::ReadPasswordJob>>> jobs;
    std::vector<QCoro::Task<void>> running;
    for (const QString& key : keys) {
        jobs.emplace_back(key, makeJob<QKeychain::ReadPasswordJob>(m_service, key));
        running.push_back(run(jobs.back().second.get()));
    }
    QString failure;
    for (size_t i = 0; i < jobs.size(); ++i) {
        // Each read is awaited, even after a failure, so none is left suspended.
        co_await std::move(running[i]);
        // The first backend failure decides the outcome, and later results are ignored. A key that
        // is simply not in the store leaves no entry, so read() returns nullopt for it.
        if (!failure.isEmpty()) continue;
        const auto& [key, job] = jobs[i];
        if (job->error() == QKeychain::NoError) {
            m_values.insert(key, job->textData());
        } else if (isBackendFailure(job->error())) {
            failure = job->errorString();
        }
    }
    if (failure.isEmpty()) co_return;

    // Nothing sets this back to true: from here on enqueue() bypasses the credential store for the
    // life of the object.
    m_available = false;
    if (m_fallback == Fallback::plainFile) {
        makePrivateFile(m_fallbackFile);
        m_plain = std::make_unique<QSettings>(m_fallbackFile, QSettings::IniFormat);
        for (const QString& key : keys) {
            const QVariant v = m_plain->value(key);
            // Values from the file replace those the credential store returned before the failure.
            if (v.isValid()) m_values.insert(key, v.toString());
        }
        logE(QStringLiteral("credential store unavailable [") + failure +
             QStringLiteral("]: credentials are kept IN PLAIN TEXT in [") + m_fallbackFile + u']');
    } else {
        logE(QStringLiteral("credential store unavailable [") + failure +
             QStringLiteral("]: credentials are kept in memory only and are lost at exit"));
    }
}

std::optional<QString> SecretStoreKeychain::read(const QString& key) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return it.value();
}

void SecretStoreKeychain::write(const QString& key, const QString& value) {
    // The map is updated before the job runs, so a read() right after a write() already sees the
    // new value.
    m_values.insert(key, value);
    enqueue(Op{key, value});
}

void SecretStoreKeychain::remove(const QString& key) {
    m_values.remove(key);
    enqueue(Op{key, std::nullopt});
}

void SecretStoreKeychain::writePlain(const Op& op) {
    if (!m_plain) return;  // memory only
    if (op.value) {
        m_plain->setValue(op.key, *op.value);
        logE(QStringLiteral("credential [") + op.key +
             QStringLiteral("] written IN PLAIN TEXT to [") + m_fallbackFile + u']');
    } else {
        m_plain->remove(op.key);
    }
    // Written out at once, rather than left to QSettings to save later.
    m_plain->sync();
}

void SecretStoreKeychain::enqueue(Op op) {
    if (!m_available) {
        writePlain(op);
        return;
    }
    // One job at a time, so a removal can never overtake the write before it.
    m_ops.push_back(std::move(op));
    if (!m_draining) {
        // Set before the call because drain() runs synchronously up to its first suspension; an
        // operation queued meanwhile must join the running loop instead of starting a second one.
        m_draining = true;
        drain();
    }
}

QCoro::Task<void> SecretStoreKeychain::drain() {
    // Holds the object, when a shared_ptr owns it, until the queue is empty, even if its last
    // outside owner lets go during a job.
    auto keepAlive = weak_from_this().lock();
    while (!m_ops.empty()) {
        // Copied and popped before any co_await, because write() and remove() may push to the
        // deque while the job runs.
        const Op op = m_ops.front();
        m_ops.pop_front();
        QKeychain::Error error = QKeychain::NoError;
        QString errorString;
        if (op.value) {
            auto job = makeJob<QKeychain::WritePasswordJob>(m_service, op.key);
            job->setTextData(*op.value);
            co_await run(job.get());
            error = job->error();
            errorString = job->errorString();
        } else {
            auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, op.key);
            co_await run(job.get());
            error = job->error();
            errorString = job->errorString();
            // Removing an entry that does not exist already has the wanted result, so it is not
            // logged as an error.
            if (error == QKeychain::EntryNotFound) error = QKeychain::NoError;
        }
        // A failed operation is logged and not queued again; the loop goes on with the next, and
        // the map keeps its value.
        if (error != QKeychain::NoError) {
            logE(QStringLiteral("credential [") + op.key +
                 QStringLiteral("] not saved in the credential store [") + errorString + u']');
        }
    }
    m_draining = false;
    // The waiters are taken out of the member first and resumed from the event loop, so their code
    // does not run inside drain() and a new flush() can register in an empty list.
    for (auto h : std::exchange(m_flushWaiters, {})) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
}

QCoro::Task<void> SecretStoreKeychain::flush() {
    struct Awaiter {
        SecretStoreKeychain* store;
        // With no drain running the queue is empty, so flush() returns without suspending.
        bool await_ready() const { return !store->m_draining; }
        void await_suspend(std::coroutine_handle<> h) { store->m_flushWaiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    co_await Awaiter{this};
}
