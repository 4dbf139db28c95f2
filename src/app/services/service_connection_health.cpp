/*
 * Collects link events through the mark methods at two scales: window counters, zeroed after each
 * summary line, and totals with last-event times, which live as long as the object. A periodic
 * timer started by init() writes the summary, and disposal writes a final one. Connects,
 * disconnects and errors are also passed on to the stale-order service, which is held weakly and
 * may be absent.
 */
#include "app/services/service_connection_health.h"

#include "app/services/service_stale_order.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"

namespace {
QString iso(const std::optional<QDateTime>& t) {
    return t ? t->toString(Qt::ISODateWithMs) : QStringLiteral("null");
}
QString num(qint64 v) {
    return QString::number(v);
}
}  // namespace

// A linear search; a new key goes to the end, so the summary lists keys in the order they were
// first seen.
void ServiceConnectionHealth::CountMap::add(const QString& key) {
    for (auto& [k, n] : m_entries) {
        if (k == key) {
            ++n;
            return;
        }
    }
    m_entries.emplace_back(key, 1);
}

qint64 ServiceConnectionHealth::CountMap::count(const QString& key) const {
    for (const auto& [k, n] : m_entries) {
        if (k == key) return n;
    }
    return 0;
}

// Adding a, b, a gives "a:2,b:1"; an empty map gives "-".
QString ServiceConnectionHealth::CountMap::format() const {
    if (m_entries.empty()) return QStringLiteral("-");
    QStringList parts;
    for (const auto& [k, n] : m_entries) parts << k + u':' + QString::number(n);
    return parts.join(u',');
}

// The window start is set here too, so a summary written without init() still has a valid
// beginning. It reads m_scheduler, which must stay declared before it in the class.
ServiceConnectionHealth::ServiceConnectionHealth()
    : m_scheduler(sl<Scheduler>()), m_windowStart(m_scheduler->now()) {}

ServiceConnectionHealth::~ServiceConnectionHealth() {
    // The registry drops services without asking; the last window is still worth a line.
    if (!m_disposed) onDispose();
}

void ServiceConnectionHealth::init() {
    // A repeated init() replaces the timer; two of them would cut each window short.
    m_summaryTimer.cancel();
    m_windowStart = m_scheduler->now();
    m_summaryTimer = m_scheduler->periodic(kSummaryPeriod, [this] { logWindowSummary(); });
    logI(QStringLiteral("Мониторинг подключения запущен периодМинут[30]"));
}

void ServiceConnectionHealth::onDispose() {
    // Tells the destructor that the final line is already written, so it is not written twice.
    m_disposed = true;
    // The timer's callback holds a bare `this`, so it must be cancelled before the object goes.
    m_summaryTimer.cancel();
    m_summaryTimer = TimerHandle();
    logWindowSummary();
}

void ServiceConnectionHealth::logWindowSummary() {
    // Whole minutes, rounded down: a window of 90 seconds is shown as 1.
    const qint64 minutes = m_windowStart.msecsTo(m_scheduler->now()) / 60000;
    logI(QStringLiteral("Сводка состояния подключения окноМинут[") + num(minutes) +
         QStringLiteral("] rabbitПодключенСейчас[") +
         (m_isRabbitConnectedNow ? QStringLiteral("true") : QStringLiteral("false")) +
         QStringLiteral("] rabbitПодключения[") + num(m_rabbitConnects) +
         QStringLiteral("] rabbitОтключения[") + num(m_rabbitDisconnects) +
         QStringLiteral("] rabbitОшибки[") + num(m_rabbitErrors) +
         QStringLiteral("] rabbitСообщения[") + num(m_rabbitMessages) +
         QStringLiteral("] обновленияКонтекста[") + num(m_contextUpdates) +
         QStringLiteral("] ошибкиДекодированияRabbit[") + num(m_rabbitDecodeErrors) +
         QStringLiteral("] subscribeУспех[") + num(m_subscribeSuccesses) +
         QStringLiteral("] subscribeОшибки[") + num(m_subscribeErrors) +
         QStringLiteral("] игнорыПоПричинам[") + m_ignoredByReason.format() +
         QStringLiteral("] subscribeУспехПоИсточнику[") + m_subscribeSuccessBySource.format() +
         QStringLiteral("] subscribeОшибкиПоИсточнику[") + m_subscribeErrorsBySource.format() +
         QStringLiteral("] последнееПодключениеRabbit[") + iso(m_lastRabbitConnectedAt) +
         QStringLiteral("] последнееОтключениеRabbit[") + iso(m_lastRabbitDisconnectedAt) +
         QStringLiteral("] последняяОшибкаRabbit[") + iso(m_lastRabbitErrorAt) +
         QStringLiteral("] последнееОбновлениеКонтекста[") + iso(m_lastContextUpdatedAt) +
         QStringLiteral("] последнийУспехSubscribe[") + iso(m_lastSubscribeSuccessAt) +
         QStringLiteral("] последняяОшибкаSubscribe[") + iso(m_lastSubscribeErrorAt) + u']');
    // Reset only after the line is built, so each event is counted in one window. The "last" times
    // survive, and a line may show one from before its window.
    resetWindow();
}

// Leaves alone the connected flag, the last-event times, the totals and the apply-delay samples,
// which takeApplyDelays() empties at its own pace.
void ServiceConnectionHealth::resetWindow() {
    m_windowStart = m_scheduler->now();
    m_rabbitConnects = m_rabbitDisconnects = m_rabbitErrors = m_rabbitMessages = 0;
    m_contextUpdates = m_rabbitDecodeErrors = m_subscribeSuccesses = m_subscribeErrors = 0;
    m_ignoredByReason.clear();
    m_subscribeSuccessBySource.clear();
    m_subscribeErrorsBySource.clear();
}

void ServiceConnectionHealth::setStaleOrder(const std::shared_ptr<ServiceStaleOrder>& staleOrder) {
    m_staleOrder = staleOrder;
}

// While connected, this is the time of the latest connect. While down, it is the later of the last
// disconnect and the last error: a disconnect at 10:00 and an error at 10:05 give 10:05. Before
// any of these events it is empty.
std::optional<QDateTime> ServiceConnectionHealth::rabbitStateSince() const {
    if (m_isRabbitConnectedNow) return m_lastRabbitConnectedAt;
    std::optional<QDateTime> since = m_lastRabbitDisconnectedAt;
    if (m_lastRabbitErrorAt && (!since || *m_lastRabbitErrorAt > *since))
        since = m_lastRabbitErrorAt;
    return since;
}

void ServiceConnectionHealth::markRabbitConnected() {
    // The old value is compared, so the first connect is not a reconnect: three connects leave
    // m_totalConnects at 3 and m_totalReconnects at 2.
    if (m_totalConnects++ > 0) ++m_totalReconnects;
    m_isRabbitConnectedNow = true;
    ++m_rabbitConnects;
    m_lastRabbitConnectedAt = m_scheduler->now();
    // Told last, when the flag and the time already show the new state.
    if (auto stale = m_staleOrder.lock()) stale->linkRestored();
}

void ServiceConnectionHealth::markRabbitDisconnected() {
    m_isRabbitConnectedNow = false;
    ++m_rabbitDisconnects;
    m_lastRabbitDisconnectedAt = m_scheduler->now();
    if (auto stale = m_staleOrder.lock()) stale->linkLost();
}

void ServiceConnectionHealth::markRabbitError(const QString& error) {
    ++m_rabbitErrors;
    m_lastRabbitErrorAt = m_scheduler->now();
    logE(QStringLiteral("Мониторинг подключения: ошибка Rabbit [") + error + u']');
    // An error counts as a lost link for the order on screen, even when no disconnect has been
    // marked.
    if (auto stale = m_staleOrder.lock()) stale->linkLost();
}

void ServiceConnectionHealth::markRabbitMessageReceived() {
    ++m_rabbitMessages;
}

// Hands over the samples oldest first and empties the store, so a second reader would get only
// what arrived since the first one's call.
std::vector<qint64> ServiceConnectionHealth::takeApplyDelays() {
    std::vector<qint64> out(m_applyDelaysMs.begin(), m_applyDelaysMs.end());
    m_applyDelaysMs.clear();
    return out;
}

void ServiceConnectionHealth::markRabbitDecodeError(const QString& error) {
    ++m_rabbitDecodeErrors;
    ++m_totalDecodeErrors;
    logE(QStringLiteral("Мониторинг подключения: ошибка декодирования Rabbit [") + error + u']');
}

void ServiceConnectionHealth::markRabbitIgnored(const QString& reason) {
    // Counted twice on purpose of scale: the first map is cleared with the window, the second
    // keeps growing for readers that compare totals.
    m_ignoredByReason.add(reason);
    m_totalIgnoredByReason.add(reason);
}

void ServiceConnectionHealth::markClockStep(qint64 skewMs, const QString& reason) {
    // Only the latest step is kept; an earlier one is overwritten.
    m_lastClockStep = ClockStep{m_scheduler->now(), skewMs, reason};
}

void ServiceConnectionHealth::markContextUpdated(const std::optional<QDateTime>& createdAt) {
    ++m_contextUpdates;
    m_lastContextUpdatedAt = m_scheduler->now();
    // Without a creation time the update is still counted, but no sample is added and the last
    // delay keeps its earlier value.
    if (createdAt) {
        // Created at 12:00:00.000 and applied at 12:00:00.250 gives 250; a creation time two
        // seconds ahead of our clock gives -2000.
        m_lastApplyDelayMs = createdAt->msecsTo(*m_lastContextUpdatedAt);
        // At the limit the oldest sample makes room, so the store stays bounded even if nobody
        // collects it.
        if (m_applyDelaysMs.size() >= kMaxApplySamples) m_applyDelaysMs.pop_front();
        m_applyDelaysMs.push_back(*m_lastApplyDelayMs);
    }
    if (createdAt) {
        logI(QStringLiteral("Мониторинг подключения: контекст обновлен createdAt[") +
             createdAt->toString(Qt::ISODateWithMs) + u']');
    }
}

void ServiceConnectionHealth::markSubscribeSuccess(const QString& source) {
    ++m_subscribeSuccesses;
    m_lastSubscribeSuccessAt = m_scheduler->now();
    m_subscribeSuccessBySource.add(source);
}

void ServiceConnectionHealth::markSubscribeError(const QString& error, const QString& source) {
    ++m_subscribeErrors;
    m_lastSubscribeErrorAt = m_scheduler->now();
    // The same failure raises the overall count and its source's count, so within a window the
    // per-source numbers add up to the overall one.
    m_subscribeErrorsBySource.add(source);
    logE(QStringLiteral("Мониторинг подключения: ошибка subscribe источник[") + source +
         QStringLiteral("] ошибка[") + error + u']');
}
