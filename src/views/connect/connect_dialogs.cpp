/*
 * Opens the connect, status, PIN and debug screens and runs the flows around them as coroutines
 * that wait for each dialog's result. The methods that return void start these flows detached, so
 * signal handlers need not wait. The stored payload decides where the settings entry leads: to the
 * status dialog when there is one, to the connect dialog when not. Flows that go on after a dialog
 * check hasLayer() again, because the layer may have gone during the wait.
 */
#include "views/connect/connect_dialogs.h"

#include <QCoreApplication>
#include <QQmlEngine>

#include "app/libs/orvane_core/translate/app_translates.h"
#include "app/services/service_app_context.h"
#include "app/services/service_payloads.h"
#include "app/services/service_terminals.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/rest/request_exception.h"
#include "support/tools/tools_navigator.h"
#include "support/utils/run_detached.h"
#include "views/connect/dialog_settings_pin_state.h"
#include "views/design.h"
#include "views/texts.h"
#include "views/widgets/dialogs.h"

namespace {
// Drops the dialog's result, because runDetached() takes only a task without a value.
QCoro::Task<void> ignoreResult(QCoro::Task<QVariant> task) {
    co_await std::move(task);
}

QCoro::Task<void> subscribeAfterPairing() {
    // Caught here so that a failure is logged under its own message and not reported as an
    // unhandled error.
    try {
        co_await sl<ServiceTerminals>()->sendSubscribe(ServiceTerminals::sourceManual, true, true);
    } catch (...) {
        // The request framework has shown it; the subscription timer tries again.
        logE(QStringLiteral("Failed subscribe after pairing"),
             ErrorValue::fromException(std::current_exception()).toString());
    }
}

void clearBackStack() {
    sl<ToolsNavigator>()->clearBackStack();
}

std::optional<RootPayload> storedPayload() {
    return sl<ServicePayloads>()->payload();
}
}  // namespace

ConnectDialogs::ConnectDialogs()
    : m_pinDigitStyle(TextStyleToken::following(&DialogSettingsPinState::digitStyle, this)),
      m_pinErrorStyle(TextStyleToken::following(&DialogSettingsPinState::errorStyle, this)) {
    connect(Texts::instance(), &Texts::textsChanged, this, &ConnectDialogs::changed);
    connect(Design::instance(), &Design::designChanged, this, &ConnectDialogs::changed);
}

QColor ConnectDialogs::pinDigitColor() const {
    return DialogSettingsPinState::digitColor();
}

QColor ConnectDialogs::pinErrorColor() const {
    return DialogSettingsPinState::errorColor();
}

ConnectDialogs* ConnectDialogs::instance() {
    static ConnectDialogs* dialogs = [] {
        auto* d = new ConnectDialogs();
        // The application then owns the instance and deletes it at its end; without one it lives
        // until the process exits.
        if (QCoreApplication::instance()) d->setParent(QCoreApplication::instance());
        return d;
    }();
    return dialogs;
}

ConnectDialogs* ConnectDialogs::create(QQmlEngine*, QJSEngine*) {
    ConnectDialogs* d = instance();
    // The same instance is used from C++, so the QML engine must not delete it.
    QQmlEngine::setObjectOwnership(d, QQmlEngine::CppOwnership);
    return d;
}

QUrl ConnectDialogs::dialogUrl(const QString& file) {
    return QUrl(QStringLiteral("qrc:/qt-project.org/imports/GuestScreen/connect/") + file);
}

// Replaces only the first "%s" and returns the text unchanged when there is none. Nested calls
// therefore fill the placeholders in order: "%s at %s" with "7" and then "Cafe" gives "7 at Cafe".
QString ConnectDialogs::fillFirst(QString text, const QString& value) {
    const qsizetype at = text.indexOf(QStringLiteral("%s"));
    if (at >= 0) text.replace(at, 2, value);
    return text;
}

QString ConnectDialogs::statusMessage() const {
    const auto payload = storedPayload();
    // Without a payload both values are empty, and the final trim removes the spaces they leave at
    // the ends.
    const QString terminal = payload ? payload->payload.terminalInfo.terminal.id : QString();
    const QString restaurant = payload ? payload->payload.terminalInfo.restaurant.name : QString();
    return fillFirst(fillFirst(toString(AppTranslates::connectSuccessMessage), terminal),
                     restaurant)
        .trimmed();
}

// The strings are taken by value, so the coroutine owns them while it is suspended.
QCoro::Task<QVariant> ConnectDialogs::open(QString name, QString file, bool isCancelable) {
    // The payload may have changed since the last build of the status message.
    Q_EMIT changed();
    co_return co_await Dialogs::instance()->show(name, QVariant(dialogUrl(file)), {}, isCancelable);
}

QCoro::Task<QVariant> ConnectDialogs::showConnect(bool isCancelable) {
    return open(nameConnect, QStringLiteral("DialogConnect.qml"), isCancelable);
}

QCoro::Task<QVariant> ConnectDialogs::showStatus() {
    return open(nameStatus, QStringLiteral("DialogStatus.qml"), true);
}

QCoro::Task<QVariant> ConnectDialogs::showSettingsPin() {
    return open(nameSettingsPin, QStringLiteral("DialogSettingsPin.qml"), true);
}

// Calls open at once when the guard does not ask at this door, otherwise only after the PIN dialog
// gave the true result. Any other result ends here with no sign to the caller, which is why
// settingsEntry() sets a flag in its callback.
QCoro::Task<void> ConnectDialogs::throughPin(SettingsPinGuard::Door door,
                                             std::function<void()> open) {
    if (sl<SettingsPinGuard>()->asksAt(door)) {
        const QVariant result = co_await showSettingsPin();
        if (!isResultTrue(result)) co_return;
    }
    open();
}

QCoro::Task<void> ConnectDialogs::settingsEntry() {
    bool passed = false;
    // The reference to passed stays valid, as this coroutine is suspended until throughPin() has
    // finished.
    co_await throughPin(SettingsPinGuard::Door::settings, [&passed] { passed = true; });
    if (!passed || !Dialogs::instance()->hasLayer()) co_return;
    if (storedPayload()) {
        co_await showStatus();
    } else {
        co_await showConnect(true);
    }
}

void ConnectDialogs::onPaired() {
    // Detached, so the status dialog does not wait for the server's answer.
    runDetached(subscribeAfterPairing());
    // Has to come before the status dialog opens, because clearing the stack pops dialogs as well
    // as pages.
    clearBackStack();
    if (Dialogs::instance()->hasLayer()) runDetached(ignoreResult(showStatus()));
}

QCoro::Task<void> ConnectDialogs::unpair() {
    Dialogs* dialogs = Dialogs::instance();
    if (!dialogs->hasLayer()) co_return;
    const auto payload = storedPayload();
    AlertParams alert;
    alert.title = toString(AppTranslates::disconnectTitle);
    alert.message = fillFirst(toString(AppTranslates::disconnectMessage),
                              payload ? payload->payload.terminalInfo.restaurant.name : QString())
                        .trimmed();
    alert.buttonText = toString(AppTranslates::disconnectAccept);
    alert.secondaryButtonText = toString(AppTranslates::buttonCancel);
    // The accept button gives resultTrue; a result that is not true leaves the pairing as it is.
    alert.onButtonTapResult = resultTrue;
    const QVariant result = co_await dialogs->showAlert(std::move(alert));
    // If the layer went away during the wait, nothing is cleared, even when the user accepted.
    if (!dialogs->hasLayer() || !isResultTrue(result)) co_return;

    logI(QStringLiteral("unpairing: the payload, the connect answer and the context are cleared"));
    sl<ServicePayloads>()->clear();
    sl<ServiceTerminals>()->clear();
    sl<ServiceAppContext>()->clear();
    clearBackStack();
    // Not cancelable, unlike in settingsEntry(): the pairing data has just been cleared.
    co_await showConnect(false);
}

void ConnectDialogs::openConnect(bool isCancelable) {
    runDetached(ignoreResult(showConnect(isCancelable)));
}

void ConnectDialogs::openSettings() {
    runDetached(settingsEntry());
}

void ConnectDialogs::openDebug(bool cupertino) {
    // May run long after openDebug() has returned, when the PIN is asked, so it captures the flag
    // by value and looks up the navigator only then.
    runDetached(throughPin(SettingsPinGuard::Door::debug, [cupertino] {
        const QString screen = QStringLiteral("ScreenDebug");
        auto navigator = sl<ToolsNavigator>();
        // Both branches ask for the slide; the first waits for the route's result and discards it,
        // the second drops the handle at once.
        if (cupertino) {
            runDetached(ignoreResult(navigator->pushCupertino(screen)));
        } else {
            (void)navigator->open(screen, true);
        }
    }));
}

void ConnectDialogs::startUnpair() {
    runDetached(unpair());
}
