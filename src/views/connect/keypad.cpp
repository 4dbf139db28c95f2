/*
 * Decides whether the dialogs show the on-screen keypad: the setting is asked first, and the list
 * of input devices only when it does not say "on" or "off". C++ and QML share one instance.
 */
#include "views/connect/keypad.h"

#include <algorithm>

#include <QCoreApplication>
#include <QInputDevice>
#include <QQmlEngine>

#include "configs/config.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"

Keypad* Keypad::instance() {
    static Keypad* keypad = [] {
        auto* k = new Keypad();
        // The application object, when there is one, owns the keypad and deletes it.
        if (QCoreApplication::instance()) k->setParent(QCoreApplication::instance());
        return k;
    }();
    return keypad;
}

Keypad* Keypad::create(QQmlEngine*, QJSEngine*) {
    Keypad* k = instance();
    // Keeps the QML engine from deleting an object that C++ code also uses.
    QQmlEngine::setObjectOwnership(k, QQmlEngine::CppOwnership);
    return k;
}

bool Keypad::hasHardwareKeyboard() {
    const auto devices = QInputDevice::devices();
    return std::any_of(devices.begin(), devices.end(), [](const QInputDevice* d) {
        return d && d->type() == QInputDevice::DeviceType::Keyboard;
    });
}

bool Keypad::shown() const {
    const QString mode = sl<Config>()->value(settingKey).trimmed().toLower();
    if (mode == u"on") return true;
    if (mode == u"off") return false;
    // An empty setting means auto and is not logged.
    if (!mode.isEmpty() && mode != u"auto")
        logE(QStringLiteral("unknown keypad setting, taken as auto value[") + mode + u']');
    return !hasHardwareKeyboard();
}
