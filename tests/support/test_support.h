#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <type_traits>

#include "app/app.h"
#include "configs/config.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/tools/tools_storage.h"
#include "support/utils/scheduler.h"

// Settings from a plain map.
class MapConfig : public Config {
public:
    QHash<QString, QString> values;
    QString value(const QString& key) const override { return values.value(key); }
};

// Secrets kept in memory, outliving a restart of the program like the OS credential store.
class MemorySecretStore : public SecretStore {
public:
    QCoro::Task<void> load(const QSet<QString>&) override { co_return; }
    std::optional<QString> read(const QString& key) const override {
        if (!m_values.contains(key)) return std::nullopt;
        return m_values.value(key);
    }
    void write(const QString& key, const QString& value) override { m_values.insert(key, value); }
    void remove(const QString& key) override { m_values.remove(key); }

private:
    QHash<QString, QString> m_values;
};

// The program's registry, wired as `main` wires it, with a fake clock, an isolated preference
// store, secrets in memory, a private picture cache and a logger whose cache tests can read.
// Everything goes when the fixture goes.
class TestServices {
public:
    explicit TestServices(std::shared_ptr<Config> config = nullptr, AppOverrides extra = {});
    ~TestServices();
    // The registry wired again, as a new process would find it, over the same preference
    // store, secrets and clock.
    void restart();
    // Wired again with these settings and swaps (the clock, files and secrets stay).
    void rewire(std::shared_ptr<Config> config, AppOverrides extra = {});
    // What the fixture swaps: the clock, the files and the secrets, plus `extra`'s swaps.
    AppOverrides overrides() const;
    std::shared_ptr<Config> config() const { return m_config; }

    FakeScheduler& scheduler() { return *m_scheduler; }
    std::shared_ptr<FakeScheduler> schedulerPtr() { return m_scheduler; }
    QString dir() const { return m_dir.path(); }
    // Every cached log line so far, as printed.
    QStringList logLines() const;
    bool logContains(const QString& text) const;

private:
    QTemporaryDir m_dir;
    std::shared_ptr<FakeScheduler> m_scheduler;
    std::shared_ptr<MemorySecretStore> m_secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<Config> m_config;
    AppOverrides m_extra;
};

// Whether a log line shows a secret number (a PIN) as a number of its own. Time stamps, random
// ids and UUIDs hold arbitrary digits, so a bare substring check fails now and then for nothing.
bool lineShowsNumber(const QString& line, const QString& number);

// Drives a task to its end: the real event loop for I/O, the fake clock (when given) for
// timers. With `clockSpeed` the fake clock also runs that many times faster than the real one,
// so waits inside a flow pass while HTTP time-outs stay far away. Rethrows what the task threw;
// throws when it does not finish in time.
template <class T>
T awaitTask(QCoro::Task<T> task, FakeScheduler* scheduler = nullptr, int timeoutMs = 15000,
            int clockSpeed = 0) {
    struct State {
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        std::exception_ptr error;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    auto wrapper = [](QCoro::Task<T> t, std::shared_ptr<State> st) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                st->value = true;
            } else {
                st->value = co_await std::move(t);
            }
        } catch (...) {
            st->error = std::current_exception();
        }
        st->done = true;
    };
    auto running = wrapper(std::move(task), state);
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 last = 0;
    while (!state->done && elapsed.elapsed() < timeoutMs) {
        if (scheduler) scheduler->runDue();
        if (!state->done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 now = elapsed.elapsed();
        if (scheduler && clockSpeed > 0 && !state->done)
            scheduler->advance(Millis((now - last) * clockSpeed));
        last = now;
    }
    if (!state->done) throw std::runtime_error("task did not finish in time");
    if (state->error) std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>) return std::move(*state->value);
}
