/*
 * Declares a service that keeps its terminal id, connect response, subscription time and error
 * state in memory and does its longer work in coroutines. Callers enter through the send methods,
 * while the delayed path goes through armTimer() and the single m_subscriptionTimer handle. The
 * static constants hold the delays and limits, in seconds or minutes as their names say. The const
 * accessors expose the state without changing it.
 */
#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <optional>

#include "app/models/connect.h"
#include "app/models/tasks.h"
#include "support/utils/scheduler.h"

// The display's own terminal id, its registration with the terminals service, the subscription
// to the POS plug-in and the timer that keeps that subscription fresh.
class ServiceTerminals {
public:
    static inline const QString keyTerminalId = QStringLiteral("ServiceTerminals.keyTerminalId");
    static inline const QString keyStorage = QStringLiteral("ServiceTerminals.keyStorage");
    static inline const QString componentKey = QStringLiteral("guest-screen-app");
    static inline const QString sourceManual = QStringLiteral("ручной");
    static inline const QString sourceTimer = QStringLiteral("таймер");
    static inline const QString sourceRabbitReconnect = QStringLiteral("rabbit_reconnect");
    static constexpr int subscriptionTimerSeconds = 60;
    static constexpr int defaultSessionTimeoutMinutes = 240;
    // A share of the session time-out, not a length of time: 0.75 of the 240 default minutes is
    // 180 minutes.
    static constexpr double resubscribeFraction = 0.75;
    static constexpr int recoveryDelaySeconds = 300;
    static constexpr int errorLimitMinutes = 60;

    explicit ServiceTerminals(std::shared_ptr<Scheduler> scheduler);
    ~ServiceTerminals();

    void init();
    void setData(std::optional<ConnectResponse> data);
    QString getSettingsPin() const;
    QCoro::Task<ConnectResponse> sendConnect(bool isShowDefaultErrors = true);
    // The source text is taken by value because a coroutine may outlive the caller's temporary; a
    // reference parameter could dangle after the first suspension.
    QCoro::Task<std::optional<TaskResponse>> sendSubscribe(QString source = sourceManual,
                                                           bool restartTimerOnSuccess = true,
                                                           bool withProgressDialog = false,
                                                           bool isShowDefaultErrors = true);
    void startSubscriptionTimer();
    void updateSubscribedAt();
    void updateConfig(const TerminalConfigData& data);
    void clear();
    void onDispose();

    QCoro::Task<void> _onSubscriptionTimerFire();
    QCoro::Task<void> _handleSubscriptionTimerError();
    QCoro::Task<void> _showSubscriptionErrorPopup(QString errorText);

    // Whole minutes of the re-subscribe window for a session time-out.
    static qint64 subscriptionWindowMinutes(std::optional<qint64> sessionTimeoutMinutes);

    // This accessor and the three below return references into the service, so a caller that
    // suspends or keeps the value for later should copy it.
    const QString& terminalId() const { return m_terminalId; }
    const std::optional<ConnectResponse>& connectData() const { return m_connectData; }
    const std::optional<QDateTime>& subscribedAt() const { return m_subscribedAt; }
    const std::optional<QDateTime>& errorSince() const { return m_errorSince; }
    bool isErrorPopupShown() const { return m_isErrorPopupShown; }
    bool isSubscriptionTimerPending() const { return m_subscriptionTimer.isActive(); }

private:
    // Takes milliseconds, while the constants above count seconds and minutes: 60 seconds must
    // arrive here as 60000.
    void armTimer(Millis delay);

    std::shared_ptr<Scheduler> m_scheduler;
    QString m_terminalId;
    std::optional<ConnectResponse> m_connectData;
    TimerHandle m_subscriptionTimer;
    std::optional<QDateTime> m_subscribedAt;
    std::optional<QDateTime> m_errorSince;
    bool m_isErrorPopupShown = false;
    QString m_lastTimerError;
    // Timer callbacks hold this weakly: a disposed service is not called back.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
