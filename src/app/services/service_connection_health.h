#pragma once

#include <QDateTime>
#include <QString>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "support/utils/scheduler.h"

// Counts what happens on the terminal link and writes one summary line every 30 minutes, for
// reading in shipped logs. It never acts on the link.
class ServiceStaleOrder;

class ServiceConnectionHealth {
public:
    static constexpr Millis kSummaryPeriod{30 * 60 * 1000};

    // Insertion-ordered counts; small enough that a vector beats a map.
    class CountMap {
    public:
        void add(const QString& key);
        qint64 count(const QString& key) const;
        bool isEmpty() const { return m_entries.empty(); }
        void clear() { m_entries.clear(); }
        QString format() const;
        const std::vector<std::pair<QString, qint64>>& entries() const { return m_entries; }

    private:
        std::vector<std::pair<QString, qint64>> m_entries;
    };

    ServiceConnectionHealth();
    ~ServiceConnectionHealth();

    void init();
    void logWindowSummary();
    void onDispose();

    void markRabbitConnected();
    void markRabbitDisconnected();
    void markRabbitError(const QString& error);
    void markRabbitMessageReceived();
    void markRabbitDecodeError(const QString& error);
    void markRabbitIgnored(const QString& reason);
    void markContextUpdated(const std::optional<QDateTime>& createdAt);
    void markSubscribeSuccess(const QString& source);
    void markSubscribeError(const QString& error, const QString& source);
    // The listener took a message the time rules kept dropping as its new reference.
    void markClockStep(qint64 skewMs, const QString& reason);

    bool isRabbitConnectedNow() const { return m_isRabbitConnectedNow; }
    qint64 rabbitConnects() const { return m_rabbitConnects; }
    qint64 rabbitDisconnects() const { return m_rabbitDisconnects; }
    qint64 rabbitErrors() const { return m_rabbitErrors; }
    qint64 rabbitMessages() const { return m_rabbitMessages; }
    qint64 rabbitDecodeErrors() const { return m_rabbitDecodeErrors; }
    qint64 contextUpdates() const { return m_contextUpdates; }
    const CountMap& ignoredByReason() const { return m_ignoredByReason; }

    // For the link-health panel: since the start, not per summary window.
    std::optional<QDateTime> rabbitStateSince() const;
    std::optional<QDateTime> lastContextUpdatedAt() const { return m_lastContextUpdatedAt; }
    // From the context's creation at the POS to its arrival here; the two clocks differ, so
    // it can come out negative.
    std::optional<qint64> lastApplyDelayMs() const { return m_lastApplyDelayMs; }
    qint64 totalReconnects() const { return m_totalReconnects; }
    const CountMap& totalIgnoredByReason() const { return m_totalIgnoredByReason; }
    qint64 totalDecodeErrors() const { return m_totalDecodeErrors; }
    // Publish-to-apply delays since the last call, the newest kMaxApplySamples of them.
    static constexpr std::size_t kMaxApplySamples = 4096;
    std::vector<qint64> takeApplyDelays();
    struct ClockStep {
        QDateTime at;
        qint64 skewMs = 0;  // POS clock minus ours
        QString reason;     // the time rule that kept dropping
    };
    const std::optional<ClockStep>& lastClockStep() const { return m_lastClockStep; }

    // Told of every loss and return of the broker link; for the link-health panel it also
    // says whether, and why, the order on screen is no longer current.
    void setStaleOrder(const std::shared_ptr<ServiceStaleOrder>& staleOrder);
    std::shared_ptr<ServiceStaleOrder> staleOrder() const { return m_staleOrder.lock(); }

private:
    void resetWindow();

    std::shared_ptr<Scheduler> m_scheduler;
    TimerHandle m_summaryTimer;
    bool m_disposed = false;
    QDateTime m_windowStart;
    bool m_isRabbitConnectedNow = false;
    std::optional<QDateTime> m_lastRabbitConnectedAt, m_lastRabbitDisconnectedAt,
        m_lastRabbitErrorAt, m_lastContextUpdatedAt, m_lastSubscribeSuccessAt,
        m_lastSubscribeErrorAt;
    qint64 m_rabbitConnects = 0, m_rabbitDisconnects = 0, m_rabbitErrors = 0, m_rabbitMessages = 0,
           m_contextUpdates = 0, m_rabbitDecodeErrors = 0, m_subscribeSuccesses = 0,
           m_subscribeErrors = 0;
    CountMap m_ignoredByReason, m_subscribeSuccessBySource, m_subscribeErrorsBySource;
    std::optional<qint64> m_lastApplyDelayMs;
    qint64 m_totalConnects = 0, m_totalReconnects = 0;
    CountMap m_totalIgnoredByReason;
    qint64 m_totalDecodeErrors = 0;
    std::deque<qint64> m_applyDelaysMs;
    std::optional<ClockStep> m_lastClockStep;
    std::weak_ptr<ServiceStaleOrder> m_staleOrder;
};
