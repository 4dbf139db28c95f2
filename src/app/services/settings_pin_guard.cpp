/*
 * Compares typed PINs, counts the misses and turns a run of them into a timed lock. check() is the
 * way in: a miss ends in store() or in lock(), which sets the end time, saves it and arms the
 * timer that later runs unlock(). The constructor reads the saved state back, so a running lock
 * continues after a restart. Whether entry is locked is decided by the scheduler's clock; the
 * timer only tidies up and tells the listener.
 */
#include "app/services/settings_pin_guard.h"

#include "support/libs/logger/logger.h"
#include "support/tools/tools_storage.h"

namespace {
// Anything longer is not what store() writes.
constexpr qsizetype kLongestStoredState = 64;
// Keeps the counter bounded without changing any lock, since the doubling reaches the longest lock
// after 12 steps.
constexpr int kMostLocksInRow = 64;
}  // namespace

// A missing defaultPin is replaced by a function giving an empty text, because calling an empty
// std::function throws. settingsPin gets no such replacement and must be callable.
SettingsPinGuard::SettingsPinGuard(std::shared_ptr<Scheduler> scheduler,
                                   std::function<QString()> settingsPin,
                                   std::function<QString()> defaultPin,
                                   std::shared_ptr<ToolsStorage> storage)
    : m_scheduler(std::move(scheduler)),
      m_settingsPin(std::move(settingsPin)),
      m_defaultPin(defaultPin ? std::move(defaultPin) : [] { return QString(); }),
      m_storage(std::move(storage)) {
    // No listener can be set yet, so a lock restored here is not announced; the owner has to ask
    // isLocked().
    restore();
}

SettingsPinGuard::~SettingsPinGuard() {
    // The timer callback holds a bare this, so it must not fire once the guard is gone.
    m_unlockTimer.cancel();
}

QString SettingsPinGuard::pinInForce() const {
    // Both PINs are fetched at each call and not cached, so a changed configuration counts from
    // the next check.
    const QString configured = m_settingsPin();
    return configured.isEmpty() ? m_defaultPin() : configured;
}

void SettingsPinGuard::reportIfNoPin() {
    if (m_noPinReported || !noPinConfigured()) return;
    m_noPinReported = true;
    logE(m_defaultPin().isEmpty()
             ? QStringLiteral("PIN настроек не задан ни конфигурацией, ни по умолчанию: "
                              "настройки и экран отладки открыты без PIN")
             : QStringLiteral("PIN настроек не задан конфигурацией: настройки открыты без PIN, "
                              "экран отладки просит PIN по умолчанию"));
}

bool SettingsPinGuard::asksAt(Door door) {
    reportIfNoPin();
    switch (door) {
        case Door::settings:
            return !m_settingsPin().isEmpty();
        case Door::debug:
            break;
    }
    return !pinInForce().isEmpty();
}

SettingsPinGuard::Result SettingsPinGuard::check(const QString& entered) {
    if (isLocked()) {
        logD(QStringLiteral("Ввод PIN настроек заблокирован, попытка пропущена осталосьМс[%1]")
                 .arg(lockRemaining().count()));
        return Result::locked;
    }
    // An empty entry is no guess: refused, but not counted against the staff member.
    if (entered.isEmpty()) return Result::rejected;

    // An empty entry has already returned, so with no PIN in force nothing can match and typed
    // text counts as wrong. Ask asksAt() before asking for a PIN.
    if (sameText(entered, pinInForce())) {
        if (m_wrongInRow > 0 || m_locksInRow > 0) {
            logI(
                QStringLiteral("PIN настроек принят после неверных попыток[%1]").arg(m_wrongInRow));
            m_wrongInRow = 0;
            m_locksInRow = 0;
            store();
        }
        return Result::accepted;
    }

    ++m_wrongInRow;
    // The fifth miss starts the lock but still returns rejected; locked is returned from the next
    // call on.
    if (m_wrongInRow >= maxWrongInRow) {
        lock();
    } else {
        store();
    }
    return Result::rejected;
}

bool SettingsPinGuard::isLocked() const {
    return m_lockedUntil && m_scheduler->now() < *m_lockedUntil;
}

Millis SettingsPinGuard::lockRemaining() const {
    if (!isLocked()) return Millis(0);
    return Millis(m_scheduler->now().msecsTo(*m_lockedUntil));
}

void SettingsPinGuard::lock() {
    Millis duration = firstLock;
    // With 0, 1 and 2 earlier locks this gives 30, 60 and 120 seconds. After 12 it reaches 122880
    // seconds, which the next line cuts to 86400.
    for (int i = 0; i < m_locksInRow && duration < longestLock; ++i) duration *= 2;
    duration = std::min(duration, longestLock);

    // Raised only after the duration is worked out, so the first lock is not doubled.
    m_locksInRow = std::min(m_locksInRow + 1, kMostLocksInRow);
    logI(QStringLiteral("Ввод PIN настроек заблокирован секунд[%1] неверныхПодряд[%2] "
                        "блокировкаПодряд[%3]")
             .arg(duration.count() / 1000)
             .arg(m_wrongInRow)
             .arg(m_locksInRow));
    m_wrongInRow = 0;
    m_lockedUntil = m_scheduler->now().addMSecs(duration.count());
    // Saved after the end time is set, or a restart would forget the lock. The listener is called
    // last and so sees the guard already locked.
    store();
    armUnlock(duration);
    if (m_onLockChanged) m_onLockChanged(true);
}

void SettingsPinGuard::armUnlock(Millis after) {
    m_unlockTimer.cancel();
    m_unlockTimer = m_scheduler->singleShot(after, [this] { unlock(); });
}

void SettingsPinGuard::unlock() {
    // m_locksInRow stays as it is, which makes the next lock longer; only the end time goes.
    m_lockedUntil.reset();
    store();
    logI(QStringLiteral("Ввод PIN настроек разблокирован"));
    if (m_onLockChanged) m_onLockChanged(false);
}

// "wrong,locks,lock end in ms since the epoch (empty when not locked)".
void SettingsPinGuard::store() {
    if (!m_storage || !m_storage->isOpen()) return;
    m_storage->putString(
        keyLockState,
        QStringLiteral("%1,%2,%3")
            .arg(m_wrongInRow)
            .arg(m_locksInRow)
            .arg(m_lockedUntil ? QString::number(m_lockedUntil->toMSecsSinceEpoch()) : QString()));
}

void SettingsPinGuard::restore() {
    if (!m_storage || !m_storage->isOpen()) return;
    const auto stored = m_storage->getStringNullable(keyLockState);
    if (!stored || stored->isEmpty()) return;
    // Text that is too long becomes an empty list and so fails the check below like any other
    // malformed state.
    const QStringList parts =
        stored->size() <= kLongestStoredState ? stored->split(u',') : QStringList();
    // untilOk starts true because an empty third field is valid: "3,1," means three misses, one
    // earlier lock and no lock running.
    bool wrongOk = false, locksOk = false, untilOk = true;
    const int wrong = parts.size() == 3 ? parts[0].toInt(&wrongOk) : 0;
    const int locks = parts.size() == 3 ? parts[1].toInt(&locksOk) : 0;
    const qint64 until =
        parts.size() == 3 && !parts[2].isEmpty() ? parts[2].toLongLong(&untilOk) : 0;
    if (!wrongOk || !locksOk || !untilOk || wrong < 0 || locks < 0) {
        // Unreadable state counts as a lock just earned rather than as a clean slate.
        logE(QStringLiteral("Состояние блокировки PIN настроек не прочитано, блокировка заново"));
        // Gives the shortest lock, and lock() also writes readable state over the bad text.
        m_locksInRow = 0;
        lock();
        return;
    }
    // At most four misses are taken over, so the next wrong PIN locks.
    m_wrongInRow = std::min(wrong, maxWrongInRow - 1);
    m_locksInRow = std::min(locks, kMostLocksInRow);
    if (until == 0) return;

    const QDateTime now = m_scheduler->now();
    const qint64 left = now.msecsTo(QDateTime::fromMSecsSinceEpoch(until, Qt::UTC));
    // The lock ran out while the program was off; the count of locks is kept all the same.
    if (left <= 0) return;
    Millis remaining(left);
    if (remaining > longestLock) {
        // A lock end further off than any lock lasts: the clock was wrong when it was set.
        logE(QStringLiteral("Конец блокировки PIN настроек дальше самой долгой блокировки, "
                            "сокращен до секунд[%1]")
                 .arg(longestLock.count() / 1000));
        remaining = longestLock;
    }
    logI(QStringLiteral("Блокировка ввода PIN настроек восстановлена секунд[%1]")
             .arg((remaining.count() + 999) / 1000));
    m_lockedUntil = now.addMSecs(remaining.count());
    // Without this the far-off end would stay stored, and each restart would begin a full longest
    // lock again.
    if (remaining.count() != left) store();
    armUnlock(remaining);
}

QString SettingsPinGuard::maskFor(const QString& pin) {
    return QString(std::max<qsizetype>(shortestMask, pin.size()), u'#');
}

bool SettingsPinGuard::sameText(const QString& a, const QString& b) {
    // Every character is looked at, so the time taken does not tell how much was right.
    if (a.size() != b.size()) return false;
    // Collects differing bits by XOR and OR; one unequal character leaves it non-zero. The equal
    // sizes checked above keep b[i] in range.
    char16_t diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= a[i].unicode() ^ b[i].unicode();
    return diff == 0;
}
