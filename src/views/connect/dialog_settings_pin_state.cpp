/*
 * Turns field edits and keypad presses into a masked PIN and derives from it the cells, bars and
 * error text. Both inputs meet in apply(), which runs the formatter and emits the change signals;
 * submit() passes the unmasked digits to SettingsPinGuard. The guard owns the lock and reports it
 * through onLockChanged(), which empties the entry and starts a countdown that reschedules itself
 * while the lock lasts.
 */
#include "views/connect/dialog_settings_pin_state.h"

#include <algorithm>

#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/libs/orvane_core/translate/app_translates.h"
#include "app/services/settings_pin_guard.h"
#include "support/app/service_registry.h"
#include "support/utils/run_detached.h"
#include "views/design.h"
#include "views/design_tokens.h"
#include "views/scale.h"

using namespace DesignSwitch;
using B = DesignConfigBasic;
using C = DesignConfigClassic;
using M = DesignConfigModern;

namespace {
const MaskTextInputFormatter::Filter digitFilter{{u'#', QStringLiteral("\\d")}};

// Rounds up to whole seconds, so 0:00 never shows while time is left: 61001 ms gives 62 seconds
// and "1:02", 1 ms gives "0:01".
QString countdownText(Millis remaining) {
    const qint64 seconds = (remaining.count() + 999) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
}  // namespace

// m_formatter reads its mask from m_guard, which works because members are initialised in
// declaration order; m_guard must stay declared before it.
DialogSettingsPinState::DialogSettingsPinState(QObject* parent)
    : QObject(parent),
      m_guard(sl<SettingsPinGuard>()),
      m_scheduler(sl<Scheduler>()),
      m_formatter(digitFilter, m_guard->inputMask()) {
    m_guard->setOnLockChanged(
        guarded("DialogSettingsPinState lock", [this](bool locked) { onLockChanged(locked); }));
    connect(Design::instance(), &Design::designChanged, this, &DialogSettingsPinState::barsChanged);
    // The lock can predate this dialog, and then no change is reported for it, so the countdown is
    // started by hand.
    if (m_guard->isLocked()) showLockCountdown();
}

// The countdown and the lock callback both capture `this`, and the shared guard can outlive this
// object, so both are detached here.
DialogSettingsPinState::~DialogSettingsPinState() {
    m_countdown.cancel();
    m_guard->setOnLockChanged(nullptr);
}

QStringList DialogSettingsPinState::digits() const {
    // Counts the unmasked text, so literal characters of the mask do not fill a cell.
    const qsizetype entered = m_formatter.getUnmaskedText().size();
    QStringList out;
    for (int i = 0; i < cellCount(); ++i) out << (i < entered ? dot : QString());
    return out;
}

QColor DialogSettingsPinState::barColor(Bar bar) {
    switch (bar) {
        case Bar::filled:
            return QColor::fromRgba(configSwitch([](const B& b) { return b.color101010; },
                                                 [](const C& c) { return c.colorBasicD8D8D8; },
                                                 [](const M& m) { return m.colorBasic202020; }));
        case Bar::next:
            return QColor::fromRgba(
                configSwitch([](const B& b) { return b.colorSecondaryFEC001; },
                             [](const C& c) { return c.colorSecondary625225; },
                             [](const M& m) { return m.colorSecondaryFFDC60; }));
        case Bar::beyond:
            break;
    }
    // Bar::beyond breaks out of the switch to here, which also gives the function a return after
    // the switch.
    return QColor::fromRgba(configSwitch([](const B& b) { return b.colorBasicD8D8D8; },
                                         [](const C& c) { return c.colorDark808080; },
                                         [](const M& m) { return m.colorBasicD0D0D0; }));
}

QVariantList DialogSettingsPinState::barColors() const {
    const int entered = static_cast<int>(m_formatter.getUnmaskedText().size());
    QVariantList out;
    for (int i = 0; i < cellCount(); ++i) {
        // With 4 cells and 2 digits typed, bars 0 and 1 are filled, bar 2 is next and bar 3 is
        // beyond. When all cells are filled, no index equals `entered`, so no bar is marked as
        // next.
        const Bar bar = i < entered ? Bar::filled : i == entered ? Bar::next : Bar::beyond;
        out << barColor(bar);
    }
    return out;
}

TextStyle DialogSettingsPinState::digitStyle() {
    return textSwitch([](const B& b) { return b.styleBasic60; },
                      [](const C& c) { return c.styleBasic60; },
                      [](const M& m) { return m.styleName42; });
}

TextStyle DialogSettingsPinState::errorStyle() {
    return textSwitch([](const B& b) { return b.styleSmall12; },
                      [](const C& c) { return c.styleSmall12; },
                      [](const M& m) { return m.styleSmall14; });
}

QColor DialogSettingsPinState::digitColor() {
    return QColor::fromRgba(configSwitch([](const B& b) { return b.color101010; },
                                         [](const C& c) { return c.colorBasicF8F8F8; },
                                         [](const M& m) { return m.colorBasic202020; }));
}

QColor DialogSettingsPinState::errorColor() {
    return QColor::fromRgba(configSwitch([](const B& b) { return b.colorErrorFF1E1E; },
                                         [](const C& c) { return c.colorGeneralD1B155; },
                                         [](const M& m) { return m.colorSecondaryFFDC60; }));
}

bool DialogSettingsPinState::locked() const {
    return m_guard->isLocked();
}

void DialogSettingsPinState::apply(const TextEditValue& newValue) {
    if (locked()) {
        // Typing waits for the lock to end; the field shows what it held.
        Q_EMIT textChanged();
        return;
    }
    const TextEditValue result = m_formatter.formatEditUpdate(m_value, newValue);
    const bool textDiffers = result.text != m_value.text;
    m_value = result;
    // Emitted even when the formatter dropped the input and the text is unchanged, so the hidden
    // field can read the accepted text and caret again.
    Q_EMIT textChanged();
    Q_EMIT barsChanged();
    // A mere caret move or a dropped character keeps the error on screen; only a real change of
    // the text removes it.
    if (textDiffers) setErrorText(QString());
}

void DialogSettingsPinState::edit(const QString& newText, int caret) {
    apply(TextEditValue::collapsed(newText, caret));
}

// Builds the text the field would hold after the key and sends it through apply(), so the keypad
// obeys the same mask and lock. With "12" and the caret at 1, key "5" gives "152" with the caret
// at 2, while backspace gives "2" with the caret at 0.
void DialogSettingsPinState::pressKey(const QString& key) {
    // Clamped so that the insert and remove below stay within the text.
    const int at = std::clamp(caret(), 0, static_cast<int>(m_value.text.size()));
    QString text = m_value.text;
    if (key == keyBackspace) {
        if (at == 0) return;
        text.remove(at - 1, 1);
        apply(TextEditValue::collapsed(text, at - 1));
        return;
    }
    text.insert(at, key);
    apply(TextEditValue::collapsed(text, at + static_cast<int>(key.size())));
}

bool DialogSettingsPinState::submit() {
    switch (m_guard->check(m_formatter.getUnmaskedText())) {
        case SettingsPinGuard::Result::accepted:
            return true;
        case SettingsPinGuard::Result::locked:
            return false;
        case SettingsPinGuard::Result::rejected:
            break;
    }
    // During a lock the error text belongs to the countdown, and the plain message would overwrite
    // it.
    if (!locked()) setErrorText(toString(AppTranslates::settingsPinErrorCode));
    return false;
}

void DialogSettingsPinState::setErrorText(const QString& text) {
    if (text == m_errorText) return;
    m_errorText = text;
    Q_EMIT errorTextChanged();
}

void DialogSettingsPinState::onLockChanged(bool isLocked) {
    if (isLocked) {
        // The wrong PIN goes; the next one is typed after the lock.
        m_formatter.clear();
        m_value = TextEditValue::collapsed(QString(), 0);
        Q_EMIT textChanged();
        Q_EMIT barsChanged();
        showLockCountdown();
    } else {
        m_countdown.cancel();
        setErrorText(QString());
    }
    // Comes last, so handlers of lockedChanged read the entry and error text already updated.
    Q_EMIT lockedChanged();
}

void DialogSettingsPinState::showLockCountdown() {
    // Called by the constructor, by onLockChanged() and by its own timer; cancelling first keeps
    // at most one tick pending.
    m_countdown.cancel();
    // Ends the chain of ticks once the lock is over.
    if (!locked()) return;
    const Millis remaining = m_guard->lockRemaining();
    setErrorText(toString(AppTranslates::settingsPinErrorCode) + u' ' + countdownText(remaining));
    // Next tick when the shown second changes.
    const Millis partial(remaining.count() % 1000);
    // With 4300 ms left the text shows 0:05 and the step is 300 ms; at 4000 ms it shows 0:04 and
    // the next step is a full second.
    const Millis step = partial.count() == 0 ? Millis(1000) : partial;
    m_countdown = m_scheduler->singleShot(
        std::max(step, Millis(1)),
        guarded("DialogSettingsPinState countdown", [this] { showLockCountdown(); }));
}
