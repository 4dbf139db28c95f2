#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <memory>

#include "app/libs/orvane_core/models/design_values.h"
#include "support/libs/mask_text_input_formatter/mask_text_input_formatter.h"
#include "support/utils/scheduler.h"

class SettingsPinGuard;

// The settings PIN entry: the digits typed (through the mask, keyboard and keypad alike), the
// cells and underline bars drawn from them, the error text and the lock after repeated wrong
// PINs. The screen faces the guest: a cell shows a dot for a typed digit, never the digit, and
// the PIN is never logged.
class DialogSettingsPinState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // What the hidden field holds, and where its caret goes.
    Q_PROPERTY(QString text READ text NOTIFY textChanged FINAL)
    Q_PROPERTY(int caret READ caret NOTIFY textChanged FINAL)
    Q_PROPERTY(int cellCount READ cellCount CONSTANT FINAL)
    // One entry per cell: a dot where a digit was typed, or the empty text.
    Q_PROPERTY(QStringList digits READ digits NOTIFY textChanged FINAL)
    // One colour per underline bar: filled, next to fill, or beyond.
    Q_PROPERTY(QVariantList barColors READ barColors NOTIFY barsChanged FINAL)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged FINAL)
    Q_PROPERTY(bool locked READ locked NOTIFY lockedChanged FINAL)

public:
    static inline const QString keyBackspace = QStringLiteral("back");
    static inline const QString dot = QStringLiteral("\u2022");

    explicit DialogSettingsPinState(QObject* parent = nullptr);
    ~DialogSettingsPinState() override;

    QString text() const { return m_value.text; }
    int caret() const { return m_value.selectionEnd < 0 ? 0 : m_value.selectionEnd; }
    int cellCount() const { return m_formatter.maskLength(); }
    QStringList digits() const;
    QVariantList barColors() const;
    QString errorText() const { return m_errorText; }
    bool locked() const;

    // The hidden field changed to `newText` with the caret at `caret`.
    Q_INVOKABLE void edit(const QString& newText, int caret);
    // A keypad key: a character typed at the caret, or keyBackspace.
    Q_INVOKABLE void pressKey(const QString& key);
    // The button: true when the PIN is right (the dialog then closes with "true").
    Q_INVOKABLE bool submit();

    // Digits and the error label per preset.
    static QColor digitColor();
    static QColor errorColor();
    static TextStyle digitStyle();
    static TextStyle errorStyle();
    // Bar colours per preset and position against the digits entered.
    enum class Bar { filled, next, beyond };
    static QColor barColor(Bar bar);

Q_SIGNALS:
    void textChanged();
    void barsChanged();
    void errorTextChanged();
    void lockedChanged();

private:
    void apply(const TextEditValue& newValue);
    void setErrorText(const QString& text);
    void onLockChanged(bool locked);
    void showLockCountdown();

    std::shared_ptr<SettingsPinGuard> m_guard;
    std::shared_ptr<Scheduler> m_scheduler;
    MaskTextInputFormatter m_formatter;
    TextEditValue m_value = TextEditValue::collapsed(QString(), 0);
    QString m_errorText;
    TimerHandle m_countdown;
};
