#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "support/utils/scheduler.h"

class ToolsStorage;

// Checks the settings PIN typed at the screen and slows down guessing: after five wrong PINs in
// a row the entry locks for 30 seconds, each further lock twice as long, until a right PIN.
// One guard stands at every staff door (the settings entry and the debug screen), so a lock
// earned at one holds at the other. The count and the lock end are kept with the preferences:
// a restart does not hand out five fresh guesses.
class SettingsPinGuard {
public:
    enum class Result { accepted, rejected, locked };
    enum class Door { settings, debug };

    static constexpr int maxWrongInRow = 5;
    static constexpr Millis firstLock{30 * 1000};
    // Doubling stops here, so the lock stays a lock and never overflows.
    static constexpr Millis longestLock{24 * 60 * 60 * 1000};
    static constexpr int shortestMask = 4;
    static inline const QString keyLockState = QStringLiteral("SettingsPinGuard.keyLockState");

    // `settingsPin` gives the PIN of the terminal configuration (or the default when there is
    // none); `defaultPin` the deployment's default PIN. `storage` keeps the lock across starts.
    SettingsPinGuard(std::shared_ptr<Scheduler> scheduler, std::function<QString()> settingsPin,
                     std::function<QString()> defaultPin = {},
                     std::shared_ptr<ToolsStorage> storage = nullptr);
    ~SettingsPinGuard();
    SettingsPinGuard(const SettingsPinGuard&) = delete;
    SettingsPinGuard& operator=(const SettingsPinGuard&) = delete;

    // Whether `door` asks for a PIN. The settings entry asks for the configured PIN; the
    // debug screen, which can unpair and rebrand the display, falls back to the default PIN
    // when the configured one is empty. Without any PIN both open, and that is logged once.
    bool asksAt(Door door);
    // The PIN the dialog compares with: the configured one, else the default.
    QString pinInForce() const;
    // No PIN at all from the back end or the deployment.
    bool noPinConfigured() const { return m_settingsPin().isEmpty(); }
    // Logs an error, once per start, when there is no PIN at all.
    void reportIfNoPin();

    // The whole PIN must match, whatever its length. While locked nothing is compared and
    // nothing is counted.
    Result check(const QString& entered);

    bool isLocked() const;
    Millis lockRemaining() const;
    int wrongInRow() const { return m_wrongInRow; }
    // Called with true when a lock begins and false when it ends (on the scheduler).
    void setOnLockChanged(std::function<void(bool locked)> callback) {
        m_onLockChanged = std::move(callback);
    }

    // The entry mask for a PIN: one "#" per character, never fewer than four.
    static QString maskFor(const QString& pin);
    QString inputMask() const { return maskFor(pinInForce()); }

private:
    void lock();
    void unlock();
    void restore();
    void store();
    void armUnlock(Millis after);
    static bool sameText(const QString& a, const QString& b);

    std::shared_ptr<Scheduler> m_scheduler;
    std::function<QString()> m_settingsPin;
    std::function<QString()> m_defaultPin;
    std::shared_ptr<ToolsStorage> m_storage;
    int m_wrongInRow = 0;
    int m_locksInRow = 0;
    std::optional<QDateTime> m_lockedUntil;
    TimerHandle m_unlockTimer;
    std::function<void(bool)> m_onLockChanged;
    bool m_noPinReported = false;
};
