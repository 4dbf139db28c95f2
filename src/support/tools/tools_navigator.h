#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "support/utils/completer.h"

// One route on the navigation stack: a screen page or a dialog. Whoever pushed it may keep
// the handle to close exactly this route later or to wait for its result.
class NavigatorRoute {
public:
    enum class Kind { page, dialog };

    quint64 id() const { return m_id; }
    const QString& name() const { return m_name; }
    Kind kind() const { return m_kind; }
    bool isOpen() const { return m_open; }
    // The value the route was popped with; invalid while open or when popped without one.
    const QVariant& result() const { return m_result; }
    // Runs once, from the event loop after the pop, with the result.
    void onPopped(std::function<void(const QVariant&)> listener);

private:
    friend class ToolsNavigator;
    quint64 m_id = 0;
    QString m_name;
    Kind m_kind = Kind::page;
    bool m_open = true;
    QVariant m_result;
    std::function<void()> m_remove;  // takes a dialog off the screen
    Completer m_done;
    std::vector<std::function<void(const QVariant&)>> m_listeners;
};
using RouteHandle = std::shared_ptr<NavigatorRoute>;

// What draws the page stack. The navigator keeps the routes and their results; the host only
// pushes and pops pages.
class NavigatorHost {
public:
    virtual ~NavigatorHost() = default;
    // False when there is no such screen: the push is refused.
    virtual bool pushPage(const QString& screen, bool slide) = 0;
    virtual void popPage() = 0;
    virtual void routesChanged() {}
};

// The one navigation stack of the window: screen pages at the bottom, dialogs over them.
// Every route completes with the value it is popped with, so a dialog is awaited like a page.
class ToolsNavigator {
public:
    ToolsNavigator();
    virtual ~ToolsNavigator();
    ToolsNavigator(const ToolsNavigator&) = delete;
    ToolsNavigator& operator=(const ToolsNavigator&) = delete;

    // A page with a fade; completes with the value it is popped with. A screen the host does
    // not know, or no host at all, completes at once without a value.
    QCoro::Task<QVariant> push(QString screen);
    // The same with the horizontal slide (the debug screen).
    QCoro::Task<QVariant> pushCupertino(QString screen);
    // The same, without waiting: the handle, or null when refused.
    RouteHandle open(const QString& screen, bool slide = false);
    // A route the caller draws itself (a dialog); `remove` takes it off the screen when popped.
    RouteHandle pushDialog(const QString& name, std::function<void()> remove);
    // Completes with the route's result once it is popped (at once when it already was).
    static QCoro::Task<QVariant> completion(RouteHandle route);

    // Pops the top route with the result, only when the stack can pop.
    void pop(const QVariant& result = {});
    // Pops that route, wherever it stands: a dialog closes itself, not whatever is on top. A
    // page goes only from the top, and the first page stays.
    bool popRoute(const RouteHandle& route, const QVariant& result = {});
    // Pops without a result as long as the stack can pop: only the first page stays.
    void clearBackStack();
    // Ends every route, the first page too, without a result, and resumes whoever waits on
    // them now, pending deliveries included: the window is going away and nothing may be
    // left waiting for it.
    void closeAll();
    // The first page stays; a dialog can always be closed.
    bool canPop() const;

    RouteHandle top() const;
    QStringList routeNames() const;
    void setHost(NavigatorHost* host);
    NavigatorHost* host() const { return m_host; }

private:
    void remove(RouteHandle route, const QVariant& result);
    void deliver(const RouteHandle& route);

    NavigatorHost* m_host = nullptr;
    std::vector<RouteHandle> m_routes;      // bottom to top
    std::vector<RouteHandle> m_delivering;  // popped, completion still queued
    quint64 m_nextId = 0;
    // Completions are delivered from the event loop and die with the navigator.
    std::unique_ptr<QObject> m_context;
};
