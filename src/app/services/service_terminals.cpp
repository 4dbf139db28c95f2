/*
 * Connects the display to the server and keeps its subscription alive. A connect stores the answer
 * and passes its broker settings to the listener; a subscribe sends a task to the paired terminal
 * and applies the context that comes back. One single-shot timer drives renewal: each firing
 * subscribes again if the last success is too old, then re-arms on the normal interval, or on the
 * recovery delay after a failure. Failures that last past the limit lead to a popup whose button
 * runs the same check again. init must come first, because the requests carry the terminal id it
 * loads.
 */
#include "app/services/service_terminals.h"

#include <QElapsedTimer>
#include <QUuid>
#include <cmath>

#include "app/api/request.h"
#include "app/api/terminals_rest_client.h"
#include "app/libs/orvane_core/translate/app_translates.h"
#include "app/models/app_context.h"
#include "app/models/errors.h"
#include "app/services/alert_presenter.h"
#include "app/services/service_app_context.h"
#include "app/services/service_connection_health.h"
#include "app/services/service_device.h"
#include "app/services/service_payloads.h"
#include "app/services/service_rabbit.h"
#include "configs/config.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/records/bounded_json.h"
#include "support/libs/rest/credential_mask.h"
#include "support/tools/tools_storage.h"
#include "support/utils/run_detached.h"

namespace {
QString isoOrNull(const std::optional<QDateTime>& t) {
    return t ? t->toString(Qt::ISODateWithMs) : QStringLiteral("null");
}

// Fails with the first error the outcome carries, else with a fixed unknown error.
template <class T>
[[noreturn]] void failWith(const ResponseDetails<T>& details) {
    // An API error wins over a network error, and that over an internal one, when several are set.
    if (details.apiError) throw *details.apiError;
    for (const auto* e : {&details.networkError, &details.internalError}) {
        if (*e) {
            // Rethrowing the original exception keeps its type for callers that catch by type; the
            // text form is used only when there is none.
            if ((*e)->error) std::rethrow_exception((*e)->error);
            throw AppError((*e)->toString());
        }
    }
    throw ApiUnknownError(QStringLiteral("Failed terminals connect"));
}

template <class T>
QString detailsText(const ResponseDetails<T>& d) {
    // No text form of its own: the generic object form with what it holds.
    QStringList parts;
    if (d.apiError) parts << QStringLiteral("apiError: ") + d.apiError->toString();
    if (d.networkError) parts << QStringLiteral("networkError: ") + d.networkError->toString();
    if (d.internalError) parts << QStringLiteral("internalError: ") + d.internalError->toString();
    return QStringLiteral("Instance of 'ResponseDetails'{") + parts.join(QStringLiteral(", ")) +
           u'}';
}

QString jsonValueText(const ordered_json& j) {
    // A JSON string is returned without its quotes; other values are returned as JSON text.
    return j.is_string() ? QString::fromStdString(j.get<std::string>()) : jsonText(j);
}

std::shared_ptr<ServiceConnectionHealth> health() {
    return sl<ServiceConnectionHealth>();
}
}  // namespace

ServiceTerminals::ServiceTerminals(std::shared_ptr<Scheduler> scheduler)
    : m_scheduler(std::move(scheduler)) {}

ServiceTerminals::~ServiceTerminals() {
    onDispose();
}

void ServiceTerminals::init() {
    auto storage = sl<ToolsStorage>();
    if (const auto stored = storage->getStringNullable(keyStorage)) {
        try {
            m_connectData = ConnectResponse::fromJson(bounded_json::parse(*stored));
        } catch (const std::exception& e) {
            // A broken stored answer is as good as none: the next connect writes a fresh one.
            logE(QStringLiteral("stored connect answer cannot be read, ignored"), e);
            m_connectData.reset();
        }
    }
    m_terminalId = storage->getString(keyTerminalId);
    // The id is generated once and then read back from storage, so the terminal keeps the same
    // identity across restarts.
    if (m_terminalId.isEmpty()) {
        m_terminalId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        storage->putString(keyTerminalId, m_terminalId);
    }
}

void ServiceTerminals::setData(std::optional<ConnectResponse> data) {
    // Only the logged copy goes through the credential mask; the full answer is what gets stored,
    // since init has to rebuild it from there.
    logI(QStringLiteral("Вызван ") +
         (data ? jsonText(CredentialMask::maskJson(data->toJson())) : QStringLiteral("null")));
    m_connectData = std::move(data);
    auto storage = sl<ToolsStorage>();
    if (m_connectData) {
        storage->putString(keyStorage, jsonText(m_connectData->toJson()));
    } else {
        // Removing the key makes the next init start without a connect answer, rather than
        // bringing the old one back.
        storage->remove(keyStorage);
    }
}

QString ServiceTerminals::getSettingsPin() const {
    // Both the config data and the PIN inside it are optional; if either is absent, the PIN from
    // the application config applies.
    if (m_connectData && m_connectData->config.data && m_connectData->config.data->settingsPin) {
        return *m_connectData->config.data->settingsPin;
    }
    return sl<Config>()->defaultSettingsPin();
}

QCoro::Task<ConnectResponse> ServiceTerminals::sendConnect(bool isShowDefaultErrors) {
    const QString deviceName = co_await sl<ServiceDevice>()->getDeviceName();
    ConnectData body;
    body.attributes.append(Attribute{QStringLiteral("Device.os"), QStringLiteral("windows")});
    if (!deviceName.isEmpty())
        body.attributes.append(Attribute{QStringLiteral("Device.name"), deviceName});

    auto client = sl<TerminalsRestClient>();
    // The request callback gets its own copies of the id, the body and the client, so it does not
    // reach into this service when it runs.
    const QString terminalId = m_terminalId;
    auto request = std::make_shared<Request<ConnectResponse>>(
        [client, body, terminalId]() {
            return client->sendConnect(componentKey, body, terminalId);
        },
        true, isShowDefaultErrors);
    request->withProgressDialog();
    const ResponseDetails<ConnectResponse> details = co_await request->send();
    // A reply without data counts as a failure even when no error is flagged, so the dereferences
    // below always have a value.
    if (details.isError || !details.data) failWith(details);

    // The answer is saved before the listener starts. If startListen throws, the caller sees a
    // failure, yet the stored answer is already the new one.
    setData(*details.data);
    co_await sl<ServiceRabbit>()->startListen(details.data->rabbitMqConfig);
    co_return *details.data;
}

QCoro::Task<std::optional<TaskResponse>> ServiceTerminals::sendSubscribe(QString source,
                                                                         bool restartTimerOnSuccess,
                                                                         bool withProgressDialog,
                                                                         bool isShowDefaultErrors) {
    const QString deviceName = co_await sl<ServiceDevice>()->getDeviceName();
    const auto& payload = sl<ServicePayloads>()->payload();
    // Without a pairing there is nobody to send the task to. This is the one case that returns
    // nullopt; request and status failures throw instead.
    if (!payload) {
        logE(QStringLiteral("sendSubscribe[") + source +
             QStringLiteral("] пропущен: pluginConnectionData == null"));
        if (auto h = health())
            h->markSubscribeError(QStringLiteral("pluginConnectionData == null"), source);
        co_return std::nullopt;
    }
    // Copied because payload is a reference into another service, whose value may change while the
    // request below is awaited.
    const Connection connection = payload->payload.connection;

    QElapsedTimer started;
    started.start();
    logI(QStringLiteral("sendSubscribe[") + source + QStringLiteral("] старт terminalIdПлагина[") +
         connection.terminalId + QStringLiteral("] componentПлагина[") + connection.componentName +
         QStringLiteral("] terminalIdЛокальный[") + m_terminalId + u']');

    TaskData task;
    task.method = QStringLiteral("guest_screen_subscribe");
    task.relativeExpiration = 60;
    task.payload = TaskPayload{m_terminalId, deviceName, componentKey};

    // A context from the broker that lands while this request is out is newer than its answer.
    const quint64 brokerContextsBefore = sl<ServiceAppContext>()->brokerContextCount();
    auto client = sl<TerminalsRestClient>();
    auto request = std::make_shared<Request<TaskResponse>>(
        [client, task, connection]() {
            // The task is addressed with the paired side's component and terminal id, while its
            // payload carries this display's own id, so the other side knows who is subscribing.
            return client->sendTask(connection.componentName, task, true, connection.terminalId);
        },
        true, isShowDefaultErrors);
    if (withProgressDialog) request->withProgressDialog();
    const ResponseDetails<TaskResponse> details = co_await request->send();
    const QString elapsed = QString::number(started.elapsed());

    if (details.isError || !details.data) {
        const QString text = detailsText(details);
        logE(QStringLiteral("sendSubscribe[") + source +
             QStringLiteral("] ошибка запроса elapsedMs[") + elapsed +
             QStringLiteral("] details[") + text + u']');
        // The health monitor is told before failWith throws, because nothing after that call runs.
        if (auto h = health()) h->markSubscribeError(text, source);
        failWith(details);
    }

    const TaskResponse& answer = *details.data;
    logI(QStringLiteral("sendSubscribe[") + source + QStringLiteral("] ответ status[") +
         QString::number(answer.status) + QStringLiteral("] elapsedMs[") + elapsed + u']');
    // A request that went through can still carry a failed task: any status other than 3 is
    // handled as an error.
    if (answer.status != 3) {
        QString reason = QStringLiteral("null");
        if (answer.result) {
            const auto& r = *answer.result;
            // A result of {"message":"busy"} gives busy, an object without that key is shown
            // whole, and a missing result leaves the word null for the log.
            reason = r.is_object() && r.contains("message") ? jsonValueText(r["message"])
                                                            : jsonValueText(r);
        }
        logE(QStringLiteral("sendSubscribe[") + source +
             QStringLiteral("] завершился неуспешно по статусу status[") +
             QString::number(answer.status) + QStringLiteral("] result[") + reason + u']');
        if (auto h = health()) {
            h->markSubscribeError(QStringLiteral("status[") + QString::number(answer.status) +
                                      QStringLiteral("] result[") + reason + u']',
                                  source);
        }
        // The error gets no reason at all when there was no result, so the placeholder word null
        // stays in the log and the health record.
        throw FailedSubscribeError(answer.result ? std::optional<QString>(reason) : std::nullopt);
    }

    // Any success ends the failure period, so a later timer error starts counting towards the
    // popup from zero.
    m_errorSince.reset();
    if (auto h = health()) h->markSubscribeSuccess(source);
    updateSubscribedAt();
    // The timer callback passes false here because it re-arms itself after the call; other callers
    // pass true to count the full interval from this success.
    if (restartTimerOnSuccess) startSubscriptionTimer();
    if (answer.result && !answer.result->is_null()) {
        const AppContext context = AppContext::fromJson(*answer.result);
        auto appContext = sl<ServiceAppContext>();
        // The count was taken before the request. If it was 7 then and is 8 now, a broker context
        // landed in between, and applying this answer would put older data over it. The
        // subscription itself still counts as renewed.
        if (appContext->brokerContextCount() != brokerContextsBefore) {
            logI(QStringLiteral("sendSubscribe[") + source +
                 QStringLiteral("] контекст не применен: за время запроса применен более новый "
                                "контекст от брокера terminalIdКонтекста[") +
                 context.terminalId.value_or(QStringLiteral("null")) + u']');
            co_return answer;
        }
        appContext->setContext(context);
        logI(QStringLiteral("sendSubscribe[") + source +
             QStringLiteral("] контекст применен terminalIdКонтекста[") +
             context.terminalId.value_or(QStringLiteral("null")) +
             QStringLiteral("] currentIikoScreen[") +
             context.currentIikoScreen.value_or(QStringLiteral("null")) +
             QStringLiteral("] orderOpened[") +
             (context.orderOpened
                  ? (*context.orderOpened ? QStringLiteral("true") : QStringLiteral("false"))
                  : QStringLiteral("null")) +
             u']');
    }
    co_return answer;
}

void ServiceTerminals::updateSubscribedAt() {
    m_subscribedAt = m_scheduler->now();
}

void ServiceTerminals::armTimer(Millis delay) {
    // At most one firing is pending: the normal interval, the recovery delay and the retry without
    // a screen context share this handle, and the latest call wins.
    m_subscriptionTimer.cancel();
    std::weak_ptr<bool> alive = m_alive;
    m_subscriptionTimer = m_scheduler->singleShot(delay, [this, alive] {
        // The weak token is checked before the service is touched, so a callback that outlives it
        // does nothing.
        if (alive.lock()) runDetached(_onSubscriptionTimerFire());
    });
}

void ServiceTerminals::startSubscriptionTimer() {
    logI(QStringLiteral("Запуск таймера подписки через [%1] сек последнееОбновление[%2]")
             .arg(subscriptionTimerSeconds)
             .arg(isoOrNull(m_subscribedAt)));
    armTimer(std::chrono::seconds(subscriptionTimerSeconds));
}

qint64 ServiceTerminals::subscriptionWindowMinutes(std::optional<qint64> sessionTimeoutMinutes) {
    // A session timeout the server did not send is replaced by the default before the fraction is
    // applied. The result is shorter than the session as long as the fraction stays below one,
    // which leaves time to renew before expiry.
    const double minutes = double(sessionTimeoutMinutes.value_or(defaultSessionTimeoutMinutes));
    return qint64(std::round(minutes * resubscribeFraction));  // half away from zero
}

QCoro::Task<void> ServiceTerminals::_onSubscriptionTimerFire() {
    // Returns without re-arming, so the renewal cycle stops here until a later subscribe starts
    // the timer again.
    if (!m_connectData) {
        logE(QStringLiteral("_onSubscriptionTimerFire пропущен: connectData == null"));
        co_return;
    }
    // The exception is carried out of the try block because co_await is not allowed inside a catch
    // handler, and the recovery below has to await.
    std::exception_ptr failure;
    try {
        // This reference points into m_connectData and is used only before the co_await, during
        // which a new connect could replace that object.
        const auto& data = m_connectData->config.data;
        const qint64 window =
            subscriptionWindowMinutes(data ? data->sessionTimeoutMinutes : std::nullopt);
        const QDateTime threshold = m_scheduler->now().addSecs(-window * 60);
        logI(QStringLiteral("_onSubscriptionTimerFire таймаутСессииМинут[%1] порогВремени[%2] "
                            "последнееОбновление[%3]")
                 .arg(window)
                 .arg(threshold.toString(Qt::ISODateWithMs), isoOrNull(m_subscribedAt)));
        // With a window of 45 minutes and a success at 12:00, a firing at 12:44 has the threshold
        // 11:59 and skips; one at 12:46 has 12:01 and subscribes. With no success recorded yet it
        // subscribes at once.
        if (m_subscribedAt && *m_subscribedAt >= threshold) {
            logI(QStringLiteral(
                "_onSubscriptionTimerFire пропуск sendSubscribe: подписка еще актуальна"));
        } else {
            co_await sendSubscribe(sourceTimer, false, false, false);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // Reached after a skip, a success and a subscribe passed over for lack of pairing alike,
        // so each of them is checked again after the normal interval.
        startSubscriptionTimer();
        co_return;
    }
    const QString text = errorText(failure);
    if (auto h = health())
        h->markSubscribeError(text, QStringLiteral("исключение_колбэка_таймера"));
    logE(QStringLiteral("_onSubscriptionTimerFire завершился с ошибкой, включаем восстановление"),
         text);
    // Kept in a member because the recovery step takes no argument and shows this text in the
    // popup's debug message.
    m_lastTimerError = text;
    co_await _handleSubscriptionTimerError();
}

QCoro::Task<void> ServiceTerminals::_handleSubscriptionTimerError() {
    const QDateTime now = m_scheduler->now();
    // Only the first failure sets the start, so repeated ones add up. With a limit of 10 minutes,
    // a first failure at 12:00 and another at 12:10 give 600000 ms, which reaches it.
    if (!m_errorSince) m_errorSince = now;
    const qint64 elapsedMs = m_errorSince->msecsTo(now);
    if (elapsedMs >= qint64(errorLimitMinutes) * 60 * 1000) {
        logE(QStringLiteral(
                 "Ошибка _onSubscriptionTimerFire не устранена за [%1] минут, показываем popup")
                 .arg(errorLimitMinutes));
        co_await _showSubscriptionErrorPopup(m_lastTimerError);
        // No timer is armed on this path: once the popup is up, its button is what starts the next
        // attempt. The start of the failure period is kept, so a failed attempt comes straight
        // back here.
        co_return;
    }
    logI(QStringLiteral("Восстановление _onSubscriptionTimerFire: повтор через [%1] минут "
                        "elapsedМинут[%2] лимитМинут[%3]")
             .arg(recoveryDelaySeconds / 60)
             .arg(elapsedMs / 60000)
             .arg(errorLimitMinutes));
    armTimer(std::chrono::seconds(recoveryDelaySeconds));
}

QCoro::Task<void> ServiceTerminals::_showSubscriptionErrorPopup(QString errorText) {
    if (m_isErrorPopupShown) co_return;
    auto presenter = sl<AlertPresenter>();
    // With nowhere to show the popup there would be no button to press, so the timer takes over
    // the retry and this step is reached again if the failure persists.
    if (!presenter->hasContext()) {
        logE(QStringLiteral("Не удалось показать popup: отсутствует контекст"));
        armTimer(std::chrono::seconds(recoveryDelaySeconds));
        co_return;
    }
    m_isErrorPopupShown = true;
    std::weak_ptr<bool> alive = m_alive;
    AlertRequest alert;
    alert.title = toString(AppTranslates::errorUnknown);
    alert.buttonText = toString(AppTranslates::alertRepeat);
    alert.isError = true;
    alert.debugMessage = errorText;
    // The popup cannot be dismissed by a tap outside it, which would otherwise close it without
    // starting a retry.
    alert.barrierDismissible = false;
    alert.onButton = [this, alive] {
        if (alive.lock()) runDetached(_onSubscriptionTimerFire());
    };
    try {
        co_await presenter->show(std::move(alert));
    } catch (...) {
        // The service may have been destroyed while the popup was open, so the flag is touched
        // only if the token still exists. It is cleared on the error path too, or no later popup
        // could appear.
        if (alive.lock()) m_isErrorPopupShown = false;
        throw;
    }
    if (alive.lock()) m_isErrorPopupShown = false;
}

void ServiceTerminals::updateConfig(const TerminalConfigData& data) {
    logI(QStringLiteral("data [") + jsonText(CredentialMask::maskJson(data.toJson())) + u']');
    // Changes the copy in memory only, and only after a connect; the stored answer stays as
    // setData last wrote it. The PIN and the session timeout are read from this copy, so new
    // values apply from their next use.
    if (m_connectData)
        m_connectData = m_connectData->copyWith(m_connectData->config.copyWith(data));
}

void ServiceTerminals::clear() {
    // Forgets the connect answer in memory and in storage but keeps the terminal id, so a later
    // connect uses the same identity.
    setData(std::nullopt);
    m_subscriptionTimer.cancel();
    m_errorSince.reset();
}

void ServiceTerminals::onDispose() {
    // The destructor calls this as well, so it has to stay harmless when run twice.
    m_subscriptionTimer.cancel();
    m_errorSince.reset();
    m_isErrorPopupShown = false;
}
