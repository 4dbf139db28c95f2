/*
 * Takes a typed code through the whole pairing. submit() starts the pair() coroutine, which gets
 * an auth token if there is none, fetches the payload for the code, asks for confirmation, stores
 * the payload, connects to the terminals and hands over to ConnectDialogs::onPaired(). The dialog
 * can be destroyed while any of these steps waits, so the coroutine tests a weak_ptr before it
 * touches the object again.
 */
#include "views/connect/dialog_connect_state.h"

#include "app/api/payloads_rest_client.h"
#include "app/api/request.h"
#include "app/libs/orvane_core/translate/app_translates.h"
#include "app/services/service_auth.h"
#include "app/services/service_payloads.h"
#include "app/services/service_terminals.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/reporting/error_reporting_client.h"
#include "support/libs/rest/credential_mask.h"
#include "support/libs/rest/request_exception.h"
#include "support/utils/run_detached.h"
#include "views/connect/connect_dialogs.h"
#include "views/widgets/dialogs.h"

DialogConnectState::DialogConnectState(QObject* parent) : QObject(parent) {}

DialogConnectState::~DialogConnectState() = default;

void DialogConnectState::setCode(const QString& code) {
    // Setting the same text again changes nothing, so it also leaves a shown code error in place.
    if (code == m_code) return;
    m_code = code;
    // The error belongs to the previous code; it goes before codeChanged is emitted, so handlers
    // of that signal no longer see it.
    setCodeError(false);
    Q_EMIT codeChanged();
}

void DialogConnectState::setCodeError(bool error) {
    if (error == m_isCodeError) return;
    m_isCodeError = error;
    Q_EMIT isCodeErrorChanged();
}

void DialogConnectState::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void DialogConnectState::submit() {
    // pair() sets m_busy ahead of its first await, so a second press during a running pairing ends
    // here.
    if (m_code.isEmpty() || m_busy) return;
    runDetached(pair(m_code));
}

// The code is taken by value: the coroutine frame keeps its own copy, whatever is typed into
// m_code during the waits.
QCoro::Task<void> DialogConnectState::pair(QString code) {
    // A local copy, because after an await `this` may be gone and m_alive could no longer be read.
    std::weak_ptr<bool> alive = m_alive;
    setBusy(true);
    // Whatever way the flow ends, a dialog still open takes presses again.
    struct Idle {
        std::weak_ptr<bool> alive;
        DialogConnectState* self;
        // Runs on every co_return and also when an exception leaves the coroutine, so no exit path
        // has to reset the flag itself.
        ~Idle() {
            if (alive.lock()) self->setBusy(false);
        }
    } idle{alive, this};

    auto auth = sl<ServiceAuth>();
    if (!auth->isContainsToken()) {
        std::exception_ptr failure;
        try {
            co_await auth->getNewToken(true);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            const ErrorValue value = ErrorValue::fromException(failure);
            logE(QStringLiteral("Failed get new token"), value.toString());
            sl<ErrorReportingClient>()->captureException(value);
            co_return;
        }
        if (!alive.lock()) co_return;
    }

    logI(QStringLiteral("pairing code[") + CredentialMask::maskText(code) + u']');
    auto client = sl<PayloadsRestClient>();
    auto request = std::make_shared<Request<RootPayload>>(
        [client, code]() { return client->getPayload(code); }, false, true);
    request->withProgressDialog();
    auto unknownCode = std::make_shared<bool>(false);
    // The handler captures the shared flag and not `this`, so it stays valid even if the dialog
    // closes during the request.
    request->onErrorApi([unknownCode](const RequestException&) { *unknownCode = true; }, 404);
    const ResponseDetails<RootPayload> details = co_await request->send();
    if (!alive.lock()) co_return;
    if (details.isError || !details.data) {
        // Only a 404 marks the code as wrong; other failures leave the field unmarked.
        if (*unknownCode) setCodeError(true);
        co_return;
    }
    const RootPayload payload = *details.data;

    AlertParams confirm;
    confirm.title = toString(AppTranslates::connectConfirmTitle);
    confirm.message = ConnectDialogs::fillFirst(toString(AppTranslates::connectConfirmMessage),
                                                payload.payload.terminalInfo.restaurant.name)
                          .trimmed();
    confirm.buttonText = toString(AppTranslates::connectConfirmAccept);
    confirm.secondaryButtonText = toString(AppTranslates::buttonCancel);
    confirm.onButtonTapResult = ConnectDialogs::resultTrue;
    const QVariant answer = co_await Dialogs::instance()->showAlert(std::move(confirm));
    // Cancelling or dismissing the alert ends the flow here, before anything has been stored.
    if (!alive.lock() || !ConnectDialogs::isResultTrue(answer)) co_return;

    sl<ServicePayloads>()->setData(payload);
    std::exception_ptr failure;
    try {
        co_await sl<ServiceTerminals>()->sendConnect();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Shown by the request framework; the stored payload lets the next start retry.
        logE(QStringLiteral("Failed connect to terminals"),
             ErrorValue::fromException(failure).toString());
        co_return;
    }
    if (!alive.lock()) co_return;
    ConnectDialogs::instance()->onPaired();
}
