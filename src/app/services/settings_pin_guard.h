#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "support/utils/scheduler.h"

// Checks the settings PIN typed at the screen and slows down guessing: after five wrong PINs in
// a row the entry locks for 30 seconds, each further lock twice as long, until a right PIN.
// Lives as long as the process, so closing and reopening the dialog does not reset it.
class SettingsPinGuard {
public:
    enum class Result { accepted, rejected, locked };

    static constexpr int maxWrongInRow = 5;
    static constexpr Millis firstLock{30 * 1000};
    // Doubling stops here, so the lock stays a lock and never overflows.
    static constexpr Millis longestLock{24 * 60 * 60 * 1000};
    static constexpr int shortestMask = 4;

    // `settingsPin` gives the PIN in force when asked (the configured one or the default).
    SettingsPinGuard(std::shared_ptr<Scheduler> scheduler, std::function<QString()> settingsPin);
    ~SettingsPinGuard();
    SettingsPinGuard(const SettingsPinGuard&) = delete;
    SettingsPinGuard& operator=(const SettingsPinGuard&) = delete;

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
    QString inputMask() const { return maskFor(m_settingsPin()); }

private:
    void lock();
    void unlock();
    static bool sameText(const QString& a, const QString& b);

    std::shared_ptr<Scheduler> m_scheduler;
    std::function<QString()> m_settingsPin;
    int m_wrongInRow = 0;
    int m_locksInRow = 0;
    std::optional<QDateTime> m_lockedUntil;
    TimerHandle m_unlockTimer;
    std::function<void(bool)> m_onLockChanged;
};
