/*
 * Connects the tools services with the QML root view in both directions. Calls from QML go on to
 * the navigator, while the services reach the view through small adapters that emit the shell's
 * signals or set its properties. attach() installs the adapters, and detach() takes the navigator
 * and progress hosts away again and stops the toast timer and the recorder. Services are looked up
 * at each use and not stored, because the shell can outlive the registry.
 */
#include "views/shell/shell.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>

#include "configs/config.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/tools/tools_flushbar.h"
#include "support/tools/tools_navigator.h"
#include "support/tools/tools_progress_indicator.h"
#include "views/shell/screenshot_recorder.h"
#include "views/widgets/dialogs.h"
#include "views/widgets/widget_alert_presenter.h"

namespace {
// The adapters live in the registry, the shell under the application object; at exit either
// may go first, so they hold a guarded pointer and do nothing once the shell is gone.
class ShellFlushbar : public ToolsFlushbar {
public:
    explicit ShellFlushbar(Shell* shell) : m_shell(shell) {}
    void show(const QString& text, const QColor& colour) override {
        ToolsFlushbar::show(text, colour);
        if (m_shell) m_shell->showToast(text, colour);
    }

private:
    QPointer<Shell> m_shell;
};

class ShellNavigatorHost : public NavigatorHost {
public:
    explicit ShellNavigatorHost(Shell* shell) : m_shell(shell) {}
    bool pushPage(const QString& screen, bool slide) override {
        if (!m_shell) return false;
        // The root stack builds the page at once, or tells the shell it has no such screen.
        Q_EMIT m_shell->pushRequested(screen, slide);
        // unknownScreen() has to run inside the emit above, through a direct connection, for the
        // flag to be set by now. takeRefusal() reads and clears it in one step, so one refused
        // screen does not refuse the next push.
        return !m_shell->takeRefusal();
    }
    void popPage() override {
        if (m_shell) Q_EMIT m_shell->popRequested(QVariant());
    }
    void routesChanged() override {
        if (m_shell) m_shell->notifyRoutes();
    }

private:
    QPointer<Shell> m_shell;
};

class ShellProgressHost : public ProgressOverlayHost {
public:
    explicit ShellProgressHost(Shell* shell) : m_shell(shell) {}
    bool isReady() const override { return m_shell && m_shell->isAttached(); }
    void showOverlay() override {
        if (m_shell) m_shell->setProgressVisible(true);
    }
    void hideOverlay() override {
        if (m_shell) m_shell->setProgressVisible(false);
    }

private:
    QPointer<Shell> m_shell;
};

template <class Interface>
void replace(std::shared_ptr<Interface> implementation) {
    // The window's own presenters take over from the start-up ones.
    auto& r = ServiceRegistry::instance();
    // The old registration is taken out before the new one goes in, on the first attach() and on
    // later ones alike.
    if (r.isRegistered<Interface>()) r.unregister<Interface>();
    r.registerSingleton<Interface>(std::move(implementation));
}

// The static is built from the first shell passed in and ignores later arguments, which works
// because instance() makes just one shell.
ShellProgressHost* progressHost(Shell* shell) {
    static ShellProgressHost host(shell);
    return &host;
}

// One static host with a fixed address, which lets detach() compare it with the navigator's
// current host.
ShellNavigatorHost* navigatorHost(Shell* shell) {
    static ShellNavigatorHost host(shell);
    return &host;
}

std::shared_ptr<ToolsNavigator> navigator() {
    return sl<ToolsNavigator>();
}
}  // namespace

Shell* Shell::instance() {
    static Shell* shell = [] {
        auto* s = new Shell();
        // The application object, when there is one, becomes the parent and deletes the shell at
        // exit.
        if (QCoreApplication::instance()) s->setParent(QCoreApplication::instance());
        return s;
    }();
    return shell;
}

Shell* Shell::create(QQmlEngine*, QJSEngine*) {
    Shell* s = instance();
    // Without this the engine would own the object returned from create() and delete it with
    // itself, while instance() still hands out the pointer.
    QQmlEngine::setObjectOwnership(s, QQmlEngine::CppOwnership);
    return s;
}

Shell::~Shell() {
    m_toastTimer.cancel();  // its callback points back here
}

void Shell::attach(QQuickWindow* window) {
    m_attached = true;
    m_window = window;
    // The earlier recorder is dropped even when the new window is null or no directory is set, so
    // two of them never grab pictures side by side.
    m_recorder.reset();
    if (window) {
        if (const QString dir = sl<Config>()->screenshotDir(); !dir.isEmpty())
            m_recorder = std::make_unique<ScreenshotRecorder>(window, dir);
    }
    replace<ToolsFlushbar>(std::make_shared<ShellFlushbar>(this));
    navigator()->setHost(navigatorHost(this));
    WidgetAlertPresenter::install();
    auto& r = ServiceRegistry::instance();
    r.get<ToolsProgressIndicator>()->setHost(progressHost(this));
    Q_EMIT routesChanged();
}

void Shell::detach() {
    m_attached = false;
    m_recorder.reset();
    m_toastTimer.cancel();
    m_toastVisible = false;
    m_progressVisible = false;
    // The shell is one per process and may be let go after its registry is (a restart).
    auto& r = ServiceRegistry::instance();
    if (r.isRegistered<ToolsProgressIndicator>()) r.get<ToolsProgressIndicator>()->setHost(nullptr);
    if (r.isRegistered<ToolsNavigator>()) {
        auto stack = r.get<ToolsNavigator>();
        // A host that someone else has set since attach() stays in place.
        if (stack->host() == navigatorHost(this)) stack->setHost(nullptr);
    }
    Q_EMIT routesChanged();
}

QStringList Shell::routeNames() const {
    // Read by bindings that may outlive the registry (see detach).
    auto& r = ServiceRegistry::instance();
    return r.isRegistered<ToolsNavigator>() ? r.get<ToolsNavigator>()->routeNames() : QStringList();
}

void Shell::notifyRoutes() {
    Q_EMIT routesChanged();
}

QJSValue Shell::pushed(const QString& screen, bool slide) {
    // A Promise has to belong to an engine: the window's is tried first, then the one tied to the
    // shell. With neither, the route is still opened but the call returns undefined.
    QJSEngine* engine = m_window ? qmlEngine(m_window) : nullptr;
    if (!engine) engine = qjsEngine(this);
    return routePromise(engine, navigator()->open(screen, slide));
}

QJSValue Shell::push(const QString& screen) {
    return pushed(screen, false);
}

QJSValue Shell::pushCupertino(const QString& screen) {
    return pushed(screen, true);
}

void Shell::pop(const QVariant& result) {
    QVariant value = result;
    // A JS object can arrive wrapped as a QJSValue; unwrapping it gives C++ waiters plain Qt
    // types, such as a QVariantMap for { id: 5 }.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    navigator()->pop(value);
}

void Shell::clearBackStack() {
    navigator()->clearBackStack();
}

void Shell::unknownScreen(const QString& name) {
    logE(QStringLiteral("no screen named ") + name);
    m_refused = true;
}

void Shell::showToast(const QString& text, const QColor& colour) {
    m_toastText = text;
    m_toastColor = colour;
    m_toastVisible = true;
    Q_EMIT toastChanged();
    // Stops the previous toast's timer, which would otherwise close the new toast before its full
    // time.
    m_toastTimer.cancel();
    m_toastTimer = sl<Scheduler>()->singleShot(Millis(ToolsFlushbar::displaySeconds * 1000),
                                               [this] { dismissToast(); });
}

// Serves both the timeout and QML; with no toast up it emits nothing.
void Shell::dismissToast() {
    m_toastTimer.cancel();
    if (!m_toastVisible) return;
    m_toastVisible = false;
    Q_EMIT toastChanged();
}

void Shell::setProgressVisible(bool visible) {
    if (m_progressVisible == visible) return;
    m_progressVisible = visible;
    Q_EMIT progressChanged();
}

void Shell::backAction() {
    auto& r = ServiceRegistry::instance();
    // While the overlay is up it takes the back action itself, so neither a dialog nor a page
    // beneath it moves.
    if (m_progressVisible) {
        r.get<ToolsProgressIndicator>()->onBackAction();
        return;
    }
    if (Dialogs::instance()->backAction()) return;
    navigator()->pop({});
}
