#include "app/start_warmup.h"

#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QThreadPool>

void StartWarmup::begin(QQmlEngine* engine) {
    // Fontconfig's scan is the slow part of the first text; the database is thread-safe.
    QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });
    // Compiled types stay in the engine's cache while their components live: the root view and
    // the home screen it pushes are then created without compiling. Nothing is instantiated
    // here; errors, if any, are reported by the real load.
    for (const char* file : {"Main.qml", "home/ScreenHome.qml"}) {
        new QQmlComponent(
            engine,
            QUrl(QStringLiteral("qrc:/qt-project.org/imports/GuestScreen/") + QLatin1String(file)),
            QQmlComponent::Asynchronous, engine);
    }
}
