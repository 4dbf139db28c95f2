#include "views/scale.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QWindow>

#include "app/services/service_display_scale.h"
#include "support/app/service_registry.h"

Scale* Scale::instance() {
    static Scale* scale = [] {
        auto* s = new Scale();
        if (QCoreApplication::instance()) s->setParent(QCoreApplication::instance());
        return s;
    }();
    return scale;
}

Scale* Scale::create(QQmlEngine*, QJSEngine*) {
    Scale* s = instance();
    QQmlEngine::setObjectOwnership(s, QQmlEngine::CppOwnership);
    return s;
}

double Scale::factorW() const {
    return ServiceDisplayScale::w(1.0);
}
double Scale::factorH() const {
    return ServiceDisplayScale::h(1.0);
}
double Scale::factorF() const {
    return ServiceDisplayScale::f(1.0);
}
bool Scale::isWideScreen() const {
    auto& r = ServiceRegistry::instance();
    return !r.isRegistered<ServiceDisplayScale>() || r.get<ServiceDisplayScale>()->isWideScreen();
}

double Scale::w(double value) const {
    return ServiceDisplayScale::w(value);
}
double Scale::h(double value) const {
    return ServiceDisplayScale::h(value);
}
double Scale::f(double value) const {
    return ServiceDisplayScale::f(value);
}

void Scale::init(QWindow* window) {
    auto service = sl<ServiceDisplayScale>();
    const double w = service->factorW, h = service->factorH, f = service->factorF;
    service->init(window);
    if (w != service->factorW || h != service->factorH || f != service->factorF)
        Q_EMIT scaleChanged();
}
