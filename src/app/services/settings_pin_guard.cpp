#include "app/services/settings_pin_guard.h"

#include "support/libs/logger/logger.h"

SettingsPinGuard::SettingsPinGuard(std::shared_ptr<Scheduler> scheduler,
                                   std::function<QString()> settingsPin)
    : m_scheduler(std::move(scheduler)), m_settingsPin(std::move(settingsPin)) {}

SettingsPinGuard::~SettingsPinGuard() {
    m_unlockTimer.cancel();
}

SettingsPinGuard::Result SettingsPinGuard::check(const QString& entered) {
    if (isLocked()) {
        logD(QStringLiteral("Ввод PIN настроек заблокирован, попытка пропущена осталосьМс[%1]")
                 .arg(lockRemaining().count()));
        return Result::locked;
    }
    // An empty entry is no guess: refused, but not counted against the staff member.
    if (entered.isEmpty()) return Result::rejected;

    if (sameText(entered, m_settingsPin())) {
        if (m_wrongInRow > 0 || m_locksInRow > 0)
            logI(
                QStringLiteral("PIN настроек принят после неверных попыток[%1]").arg(m_wrongInRow));
        m_wrongInRow = 0;
        m_locksInRow = 0;
        return Result::accepted;
    }

    ++m_wrongInRow;
    if (m_wrongInRow >= maxWrongInRow) lock();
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
    for (int i = 0; i < m_locksInRow && duration < longestLock; ++i) duration *= 2;
    duration = std::min(duration, longestLock);

    ++m_locksInRow;
    logI(QStringLiteral("Ввод PIN настроек заблокирован секунд[%1] неверныхПодряд[%2] "
                        "блокировкаПодряд[%3]")
             .arg(duration.count() / 1000)
             .arg(m_wrongInRow)
             .arg(m_locksInRow));
    m_wrongInRow = 0;
    m_lockedUntil = m_scheduler->now().addMSecs(duration.count());
    m_unlockTimer.cancel();
    m_unlockTimer = m_scheduler->singleShot(duration, [this] { unlock(); });
    if (m_onLockChanged) m_onLockChanged(true);
}

void SettingsPinGuard::unlock() {
    m_lockedUntil.reset();
    logI(QStringLiteral("Ввод PIN настроек разблокирован"));
    if (m_onLockChanged) m_onLockChanged(false);
}

QString SettingsPinGuard::maskFor(const QString& pin) {
    return QString(std::max<qsizetype>(shortestMask, pin.size()), u'#');
}

bool SettingsPinGuard::sameText(const QString& a, const QString& b) {
    // Every character is looked at, so the time taken does not tell how much was right.
    if (a.size() != b.size()) return false;
    char16_t diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= a[i].unicode() ^ b[i].unicode();
    return diff == 0;
}
