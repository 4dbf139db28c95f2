/*
 * Passes the display factors of ServiceDisplayScale to QML and tells bindings when they change.
 * attach() watches a window, each change of its metrics leads to onWindowMetrics(), and init() has
 * the service recompute and compares the result with the factors last announced.
 */
#include "views/scale.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QScreen>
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
    // The engine would otherwise own the singleton it gets here and delete it on shutdown, while
    // instance() still hands out the pointer.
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
    return sl<ServiceDisplayScale>()->isWideScreen();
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

void Scale::attach(QWindow* window) {
    // Without this, a window attached earlier would go on triggering measurements.
    if (m_window) disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    // A default QSize is invalid (-1 by -1) and matches no real window size, so the call below
    // measures even if the new window is as large as the old one.
    m_measuredSize = QSize();
    if (!window) return;
    connect(window, &QWindow::widthChanged, this, &Scale::onWindowMetrics);
    connect(window, &QWindow::heightChanged, this, &Scale::onWindowMetrics);
    connect(window, &QWindow::screenChanged, this, &Scale::onWindowMetrics);
    onWindowMetrics();
}

void Scale::onWindowMetrics() {
    if (!m_window) return;
    // The window's geometry is complete before its width and height signals go out, so the
    // first of the two measures the new size and the second finds nothing new.
    const QSize size = m_window->size();
    const double ratio = m_window->devicePixelRatio();
    // The pixel ratio is compared too, as a move to another screen can change it while the size
    // stays.
    if (size == m_measuredSize && ratio == m_measuredRatio) return;
    m_measuredSize = size;
    m_measuredRatio = ratio;
    init(m_window);
}

void Scale::init(QWindow* window) {
    auto service = sl<ServiceDisplayScale>();
    service->init(window);
    // A resize that leaves all three factors equal emits nothing, which spares every scaled
    // binding a new evaluation.
    if (m_shownW == service->factorW && m_shownH == service->factorH &&
        m_shownF == service->factorF)
        return;
    m_shownW = service->factorW;
    m_shownH = service->factorH;
    m_shownF = service->factorF;
    Q_EMIT scaleChanged();
}
