/*
 * Turns the state of several services into ready Russian text and alert flags. Each refresh builds
 * a complete View from scratch, compares it with the one held and replaces it, with a signal, only
 * if something differs. The getters just read that held View, so the values seen between two
 * refreshes belong to the same moment. Services are looked up anew on each read, and an absent one
 * yields a "no data" or "off" line instead of stopping the rest.
 */
#include "views/health/link_health_state.h"

#include "app/services/service_connection_health.h"
#include "app/services/service_log_sender.h"
#include "app/services/service_stale_order.h"
#include "app/services/settings_pin_guard.h"
#include "support/app/service_registry.h"
#include "support/libs/reporting/error_reporting_client.h"
#include "support/utils/run_detached.h"

namespace {
// The returned pointer keeps the service alive while one read uses it. Callers here test it for
// null before use.
template <class T>
std::shared_ptr<T> service() {
    return sl<T>();
}

// Picks the unit by size and puts the sign in front: 250 gives "250 мс", -1500 gives "−1.5 с" and
// 90000 gives "1 мин 30 с". The magnitude is what goes to durationText, because a negative value
// there would fall into the seconds branch whatever its size.
QString delayText(qint64 ms) {
    const qint64 magnitude = ms < 0 ? -ms : ms;
    const QString sign = ms < 0 ? QStringLiteral("−") : QString();
    if (magnitude < 1000) return sign + QString::number(magnitude) + QStringLiteral(" мс");
    if (magnitude < 60000)
        return sign + QString::number(double(magnitude) / 1000.0, 'f', 1) + QStringLiteral(" с");
    return sign + LinkHealthState::durationText(magnitude);
}
}  // namespace

LinkHealthState::LinkHealthState(QObject* parent) : QObject(parent) {
    // Read once before the timer starts, so the panel has its texts at once and not a period
    // later.
    refresh();
    // Without a scheduler there is no periodic reading; the texts then change only when refresh is
    // called.
    if (auto scheduler = service<Scheduler>()) {
        m_timer = scheduler->periodic(refreshPeriod,
                                      guarded("LinkHealthState.refresh", [this] { refresh(); }));
    }
}

LinkHealthState::~LinkHealthState() {
    // The periodic callback holds a bare this, so it must not run once the object is gone.
    m_timer.cancel();
}

// Cuts off fractions and never shows more than two units. 185000 ms is 185 s, so 3 min and 185 %
// 60 = 5 s. 7800000 ms is 7800 s, so 2 h, and 7800 / 60 % 60 = 10 min; from an hour up the seconds
// are dropped.
QString LinkHealthState::durationText(qint64 ms) {
    const qint64 s = ms / 1000;
    if (s < 60) return QString::number(s) + QStringLiteral(" с");
    if (s < 3600)
        return QString::number(s / 60) + QStringLiteral(" мин ") + QString::number(s % 60) +
               QStringLiteral(" с");
    return QString::number(s / 3600) + QStringLiteral(" ч ") + QString::number(s / 60 % 60) +
           QStringLiteral(" мин");
}

QString LinkHealthState::clockText(const QDateTime& t) {
    return t.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

void LinkHealthState::refresh() {
    View view = read();
    // An unchanged View sends no signal, so bindings are not evaluated again for nothing. A new
    // text field must be part of View to be noticed by this comparison.
    if (view == m_view) return;
    m_view = std::move(view);
    Q_EMIT changed();
}

LinkHealthState::View LinkHealthState::read() const {
    View v;
    const auto scheduler = service<Scheduler>();
    // Ages are measured by the scheduler's clock where there is one, with the system's UTC time as
    // the fallback. Mixing UTC and local times is harmless here, since msecsTo compares instants;
    // clockText converts to local time for display alone.
    const QDateTime now = scheduler ? scheduler->now() : QDateTime::currentDateTimeUtc();
    const auto health = service<ServiceConnectionHealth>();
    if (!health) {
        v.broker = QStringLiteral("Брокер: нет данных");
        v.contextAge = QStringLiteral("Последний контекст: нет данных");
        v.applyDelay = QStringLiteral("Задержка доставки: нет данных");
        v.reconnects = QStringLiteral("Переподключения: нет данных");
        v.ignored = QStringLiteral("Игнорировано: нет данных");
    } else {
        v.brokerConnected = health->isRabbitConnectedNow();
        const auto since = health->rabbitStateSince();
        if (v.brokerConnected) {
            v.broker = QStringLiteral("Брокер: подключен с ") + clockText(*since) +
                       QStringLiteral(" (") + durationText(since->msecsTo(now)) + u')';
        } else if (since) {
            v.broker = QStringLiteral("Брокер: отключен с ") + clockText(*since) +
                       QStringLiteral(" (") + durationText(since->msecsTo(now)) + u')';
        } else {
            // No connection and no recorded time of a state change: the link has not been up yet.
            v.broker = QStringLiteral("Брокер: ещё не подключался");
        }
        if (const auto at = health->lastContextUpdatedAt()) {
            v.contextAge = QStringLiteral("Последний контекст: ") + durationText(at->msecsTo(now)) +
                           QStringLiteral(" назад");
        } else {
            v.contextAge = QStringLiteral("Последний контекст: ещё не получен");
        }
        if (const auto delay = health->lastApplyDelayMs()) {
            // A negative delay means the message seems to arrive before it was sent, which clocks
            // in step cannot give. The upper limit itself still passes: 300000 ms is a delay,
            // 300001 ms is a clock difference.
            v.clockSkew = *delay < 0 || *delay > plausibleDelayMs;
            v.applyDelay = v.clockSkew
                               ? QStringLiteral("Задержка доставки: расхождение часов с кассой (") +
                                     delayText(*delay) + u')'
                               : QStringLiteral("Задержка доставки: ") + delayText(*delay);
        } else {
            v.applyDelay = QStringLiteral("Задержка доставки: ещё не измерена");
        }
        // An accepted clock step is added to the delay text, whichever text was chosen above, and
        // raises the flag even when the last delay was plausible.
        if (const auto& step = health->lastClockStep()) {
            v.clockSkew = true;
            v.applyDelay += QStringLiteral("; шаг часов кассы принят в ") + clockText(step->at) +
                            QStringLiteral(" (") + delayText(step->skewMs) + QStringLiteral(", ") +
                            step->reason + u')';
        }
        v.reconnects =
            QStringLiteral("Переподключения: ") + QString::number(health->totalReconnects());
        QStringList reasons;
        // Gives one "reason: count" piece for each entry; an empty list reads "нет" below.
        for (const auto& [reason, count] : health->totalIgnoredByReason().entries())
            reasons << reason + QStringLiteral(": ") + QString::number(count);
        v.ignored =
            QStringLiteral("Игнорировано: ") +
            (reasons.isEmpty() ? QStringLiteral("нет") : reasons.join(QStringLiteral(", ")));
    }

    const auto stale = service<ServiceStaleOrder>();
    if (!stale) {
        v.staleOrder = QStringLiteral("Актуальность заказа: нет данных");
    } else if (!stale->isEnabled()) {
        v.staleOrder = QStringLiteral("Актуальность заказа: проверка выключена");
    } else if (stale->isOverdue()) {
        // Overdue is tested before link down. If both hold, the other order would show the waiting
        // text and leave orderStale unset.
        v.orderStale = true;
        v.staleOrder = QStringLiteral("Актуальность заказа: не подтверждена с ") +
                       (stale->notFreshSince() ? clockText(*stale->notFreshSince()) : QString()) +
                       QStringLiteral(" (") + stale->cause() + u')';
    } else if (stale->isLinkDown()) {
        // This is the whole waiting time the service uses, with no elapsed time taken off.
        v.staleOrder = QStringLiteral("Актуальность заказа: связь потеряна, ожидание ") +
                       durationText(stale->delay().count());
    } else {
        v.staleOrder = QStringLiteral("Актуальность заказа: актуален");
    }

    const auto reporting = service<ErrorReportingClient>();
    // A missing client and a disabled one read the same, as in both cases no reports go out.
    if (!reporting || !reporting->isEnabled()) {
        v.errorReport = QStringLiteral("Отчёты об ошибках: выключены");
    } else {
        v.errorReport = QStringLiteral("Отчёты об ошибках: отправлено ") +
                        QString::number(reporting->sentCount()) + QStringLiteral(", потеряно ") +
                        QString::number(reporting->droppedCount()) +
                        QStringLiteral(", в очереди ") + QString::number(reporting->pendingCount());
    }

    const auto sender = service<ServiceLogSender>();
    if (!sender) {
        v.logPush = QStringLiteral("Отправка логов: нет данных");
    } else {
        const auto& last = sender->lastResult();
        QString text = QStringLiteral("Отправка логов: ");
        // No result yet is a state of its own, and does not raise logPushFailed.
        if (!last) {
            text += QStringLiteral("ещё не было");
        } else if (last->success) {
            text += clockText(last->at) + QStringLiteral(" успешно (код ") +
                    QString::number(last->statusCode) + QStringLiteral(", строк ") +
                    QString::number(last->sent) + u')';
        } else {
            // A status code of zero or less is shown as no answer, so a failed connection can be
            // told from a refusal by the server.
            v.logPushFailed = true;
            text +=
                clockText(last->at) + QStringLiteral(" ошибка (") +
                (last->statusCode > 0 ? QStringLiteral("код ") + QString::number(last->statusCode)
                                      : QStringLiteral("нет ответа")) +
                u')';
        }
        // The buffer size is added in every case, while losses appear only once there are some.
        text += QStringLiteral("; в буфере ") + QString::number(sender->buffer().size());
        if (sender->droppedTotal() > 0)
            text += QStringLiteral(", потеряно ") + QString::number(sender->droppedTotal());
        v.logPush = text;
    }

    const auto guard = service<SettingsPinGuard>();
    if (!guard) {
        v.settingsPin = QStringLiteral("PIN настроек: нет данных");
    } else if (guard->noPinConfigured()) {
        // The flag is raised in both cases below. The text depends on whether a PIN is in force
        // all the same: an empty one means the service screens open without asking.
        v.settingsPinMissing = true;
        v.settingsPin = guard->pinInForce().isEmpty()
                            ? QStringLiteral("PIN настроек: не задан, служебные экраны открыты")
                            : QStringLiteral(
                                  "PIN настроек: не задан, экран отладки просит "
                                  "PIN по умолчанию");
    } else if (guard->isLocked()) {
        v.settingsPin = QStringLiteral("PIN настроек: задан, ввод заблокирован ещё ") +
                        durationText(guard->lockRemaining().count());
    } else {
        v.settingsPin = QStringLiteral("PIN настроек: задан");
    }
    return v;
}
