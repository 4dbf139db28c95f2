#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

class QQmlEngine;
class QJSEngine;

// Whether the pairing and PIN dialogs carry the on-screen keypad. Guest screens are mostly
// touch-only: the keypad shows when the machine has no keyboard, unless the setting
// "ui/on_screen_keypad" says "on" or "off".
class Keypad : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY changed FINAL)

public:
    static inline const QString settingKey = QStringLiteral("ui/on_screen_keypad");

    static Keypad* instance();
    static Keypad* create(QQmlEngine*, QJSEngine*);

    // Read afresh on every dialog build, so a keyboard plugged in later counts.
    bool shown() const;
    static bool hasHardwareKeyboard();

Q_SIGNALS:
    void changed();

private:
    Keypad() = default;
};
