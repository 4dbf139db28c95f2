/*
 * Passes the start-up error text to QML from a single process-wide object. StartupStatus holds the
 * message: errorText() reads it afresh on each call, and the listener just tells bindings to ask
 * again.
 */
#include "views/startup.h"

#include <QCoreApplication>
#include <QQmlEngine>

#include "app/startup_status.h"

Startup::Startup() {
    StartupStatus::setListener([this] { Q_EMIT errorTextChanged(); });
}

Startup::~Startup() {
    // The listener captures this, so it is removed before the object goes.
    StartupStatus::setListener(nullptr);
}

Startup* Startup::instance() {
    static Startup* startup = [] {
        auto* s = new Startup();
        if (QCoreApplication::instance()) s->setParent(QCoreApplication::instance());
        return s;
    }();
    return startup;
}

Startup* Startup::create(QQmlEngine*, QJSEngine*) {
    Startup* s = instance();
    QQmlEngine::setObjectOwnership(s, QQmlEngine::CppOwnership);
    return s;
}

QString Startup::errorText() const {
    return StartupStatus::message();
}
