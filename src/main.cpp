#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

#include "app/app.h"
#include "configs/config_product.h"

Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("GuestScreen"));
    QGuiApplication::setApplicationName(QStringLiteral("guest-screen"));
    QStringList args = QGuiApplication::arguments();
    args.removeFirst();
    App::runDetached(App::start(std::make_shared<ConfigProduct>(), args));
    return QGuiApplication::exec();
}
