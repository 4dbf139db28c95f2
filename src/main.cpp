/*
 * Starts App as a detached task with the product configuration and the command-line arguments,
 * then runs the Qt event loop until it exits.
 */
#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

#include "app/app.h"
#include "configs/config_product.h"
#include "support/utils/run_detached.h"

Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("GuestScreen"));
    QGuiApplication::setApplicationName(QStringLiteral("guest-screen"));
    QStringList args = QGuiApplication::arguments();
    args.removeFirst();
    runDetached(App::start(std::make_shared<ConfigProduct>(), args));
    const int code = QGuiApplication::exec();
    // Runs while the QGuiApplication on this stack still exists.
    App::shutdown();
    return code;
}
