/*
 * Keeps the stack of open pages and dialogs and hands each route's result to whoever waits for it.
 * open() and pushDialog() add to the stack, while pop() and popRoute() close through remove(),
 * which updates the stack and views at once but queues the delivery. deliver() then calls the
 * listeners and completes the route, which resumes completion(). closeAll() ends everything
 * without waiting for the event loop.
 */
#include "support/tools/tools_navigator.h"

#include <QMetaObject>
#include <algorithm>
#include <utility>

#include "support/errors/app_error.h"
#include "support/libs/logger/logger.h"

void NavigatorRoute::onPopped(std::function<void(const QVariant&)> listener) {
    if (!listener) return;
    m_listeners.push_back(std::move(listener));
}

ToolsNavigator::ToolsNavigator() : m_context(std::make_unique<QObject>()) {}

ToolsNavigator::~ToolsNavigator() = default;

void ToolsNavigator::setHost(NavigatorHost* host) {
    m_host = host;
    // A new window starts with its own stack: pages of the old one are gone with it.
    std::erase_if(m_routes,
                  [](const RouteHandle& r) { return r->kind() == NavigatorRoute::Kind::page; });
}

RouteHandle ToolsNavigator::open(const QString& screen, bool slide) {
    if (!m_host) {
        logE(QStringLiteral("no window to show ") + screen);
        return nullptr;
    }
    auto route = std::make_shared<NavigatorRoute>();
    route->m_id = ++m_nextId;
    route->m_name = screen;
    route->m_kind = NavigatorRoute::Kind::page;
    // Recorded first: the host may ask for the stack while it builds the page.
    m_routes.push_back(route);
    // If the host refuses the page, the record is taken back and the route completed, so nothing
    // can wait on it. The caller gets null, which completion() turns into an empty result.
    if (!m_host->pushPage(screen, slide)) {
        std::erase(m_routes, route);
        route->m_open = false;
        route->m_done.complete();
        return nullptr;
    }
    m_host->routesChanged();
    return route;
}

RouteHandle ToolsNavigator::pushDialog(const QString& name, std::function<void()> remove) {
    auto route = std::make_shared<NavigatorRoute>();
    route->m_id = ++m_nextId;
    route->m_name = name;
    route->m_kind = NavigatorRoute::Kind::dialog;
    route->m_remove = std::move(remove);
    m_routes.push_back(route);
    if (m_host) m_host->routesChanged();
    return route;
}

// The handle is taken by value so that the coroutine keeps the route alive after it has left the
// stack. remove() stores the result before m_done completes, so it is ready on resuming.
QCoro::Task<QVariant> ToolsNavigator::completion(RouteHandle route) {
    if (!route) co_return QVariant();
    co_await route->m_done;
    co_return route->m_result;
}

QCoro::Task<QVariant> ToolsNavigator::push(QString screen) {
    co_return co_await completion(open(screen, false));
}

QCoro::Task<QVariant> ToolsNavigator::pushCupertino(QString screen) {
    co_return co_await completion(open(screen, true));
}

bool ToolsNavigator::canPop() const {
    if (m_routes.empty()) return false;
    // The last page must stay, but a dialog may close even when it is alone: a stack of one page
    // gives false, a page with a dialog above it gives true.
    return m_routes.size() > 1 || m_routes.back()->kind() == NavigatorRoute::Kind::dialog;
}

RouteHandle ToolsNavigator::top() const {
    return m_routes.empty() ? nullptr : m_routes.back();
}

QStringList ToolsNavigator::routeNames() const {
    QStringList names;
    for (const auto& r : m_routes) names << r->name();
    return names;
}

void ToolsNavigator::pop(const QVariant& result) {
    if (!canPop()) return;
    const RouteHandle top = m_routes.back();  // removing it empties the slot it sat in
    remove(top, result);
}

bool ToolsNavigator::popRoute(const RouteHandle& route, const QVariant& result) {
    if (!route || !route->isOpen()) return false;
    const auto it = std::find(m_routes.begin(), m_routes.end(), route);
    if (it == m_routes.end()) return false;
    // The host's popPage() takes no route, so a page can close only from the top. A dialog brings
    // its own removal callback and can close from anywhere in the stack.
    if (route->kind() == NavigatorRoute::Kind::page && (route != m_routes.back() || !canPop()))
        return false;
    remove(route, result);
    return true;
}

void ToolsNavigator::clearBackStack() {
    while (canPop()) pop();
}

void ToolsNavigator::remove(RouteHandle route, const QVariant& result) {
    std::erase(m_routes, route);
    // Marked closed before the host or the removal callback runs, so a popRoute() for the same
    // route from inside them returns false.
    route->m_open = false;
    route->m_result = result;
    if (route->kind() == NavigatorRoute::Kind::page) {
        if (m_host) m_host->popPage();
    } else if (auto takeOff = std::move(route->m_remove)) {
        takeOff();
    }
    if (m_host) m_host->routesChanged();
    // Whoever waits resumes from the event loop, never inside the tap that closed the route.
    m_delivering.push_back(route);
    // m_context is the receiver, so destroying it cancels this call. m_delivering records the
    // route until then, which lets closeAll() find results still owed.
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, route] {
            std::erase(m_delivering, route);
            deliver(route);
        },
        Qt::QueuedConnection);
}

void ToolsNavigator::deliver(const RouteHandle& route) {
    // Moved out first, so each listener is called once. A std::exception from one is logged and
    // the rest still run; waiters resume only after the listeners.
    auto listeners = std::move(route->m_listeners);
    for (auto& listener : listeners) {
        try {
            listener(route->m_result);
        } catch (const std::exception& e) {
            logE(QStringLiteral("route result listener failed [") + route->name() + u']', e);
        }
    }
    route->m_done.complete();
}

void ToolsNavigator::closeAll() {
    // Queued deliveries are dropped with the old context and made here instead, in pop order.
    m_context = std::make_unique<QObject>();
    // Both lists are emptied before any delivery, so a listener that opens a route does not
    // disturb the loops. Routes already closed come first, then the open ones from the top down: a
    // stack of home, menu, dialog ends as dialog, menu, home, each with an empty result.
    std::vector<RouteHandle> ended = std::exchange(m_delivering, {});
    std::vector<RouteHandle> open = std::exchange(m_routes, {});
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        (*it)->m_open = false;
        (*it)->m_remove = nullptr;  // the views go with the window
        ended.push_back(*it);
    }
    if (m_host) m_host->routesChanged();
    for (const auto& route : ended) deliver(route);
}
