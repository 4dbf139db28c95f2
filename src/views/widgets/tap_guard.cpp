/*
 * Runs one JS action at a time for a button and refuses new ones meanwhile. run() sets the busy
 * mark and calls the action; a plain result clears the mark at once, while a thenable leaves it
 * set until its callbacks reach _settle(). A run number ties each callback to the run that it
 * belongs to.
 */
#include "views/widgets/tap_guard.h"

#include <QJSEngine>

#include "support/libs/logger/logger.h"

void TapGuard::setOwner(const QString& owner) {
    if (owner == m_owner) return;
    m_owner = owner;
    Q_EMIT ownerChanged();
}

void TapGuard::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

bool TapGuard::run(const QJSValue& action) {
    if (m_busy) return false;
    if (!action.isCallable()) return true;
    QJSEngine* engine = qjsEngine(this);
    const int run = ++m_run;
    // Set before the call, so a tap raised from inside the action is already refused.
    setBusy(true);
    const QJSValue result = QJSValue(action).call();
    if (result.isError()) {
        logE(m_owner + QStringLiteral(": действие завершилось ошибкой"), result.toString());
        setBusy(false);
        return true;
    }
    const QJSValue then = result.isObject() ? result.property(QStringLiteral("then")) : QJSValue();
    // Nothing will call back without a `then`, so the run ends here.
    if (!engine || !then.isCallable()) {
        setBusy(false);
        return true;
    }
    // Both outcomes clear the mark; a rejection is logged, not rethrown into nowhere.
    static const QString attach = QStringLiteral(
        "(function (thenable, guard, run) {"
        "  thenable.then(function () { guard._settle(run, ''); },"
        "                function (e) { guard._settle(run, String(e)); });"
        "})");
    const QJSValue attachFn = engine->evaluate(attach);
    const QJSValue attached = attachFn.call({result, engine->newQObject(this), run});
    if (attached.isError()) {
        logE(m_owner + QStringLiteral(": действие вернуло неверный ответ"), attached.toString());
        setBusy(false);
    }
    return true;
}

void TapGuard::_settle(int run, const QString& error) {
    // A late or repeated callback must not free a newer run: with run 2 active, _settle(1) is
    // dropped.
    if (run != m_run) return;
    if (!error.isEmpty()) logE(m_owner + QStringLiteral(": действие завершилось ошибкой"), error);
    setBusy(false);
}
