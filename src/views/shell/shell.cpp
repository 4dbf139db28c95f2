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

class ShellNavigator : public ToolsNavigator {
public:
    explicit ShellNavigator(Shell* shell) : m_shell(shell) {}
    void push(const QString& screen) override {
        if (m_shell) Q_EMIT m_shell->pushRequested(screen, false);
    }
    void pushCupertino(const QString& screen) override {
        if (m_shell) Q_EMIT m_shell->pushRequested(screen, true);
    }
    void pop(const QVariant& result) override {
        if (m_shell && m_shell->routeNames().size() > 1) Q_EMIT m_shell->popRequested(result);
    }
    void clearBackStack() override {
        if (m_shell && m_shell->routeNames().size() > 1) Q_EMIT m_shell->clearRequested();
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
    auto& r = ServiceRegistry::instance();
    if (r.isRegistered<Interface>()) r.unregister<Interface>();
    r.registerSingleton<Interface>(std::move(implementation));
}

ShellProgressHost* progressHost(Shell* shell) {
    static ShellProgressHost host(shell);
    return &host;
}
}  // namespace

Shell* Shell::instance() {
    static Shell* shell = [] {
        auto* s = new Shell();
        if (QCoreApplication::instance()) s->setParent(QCoreApplication::instance());
        return s;
    }();
    return shell;
}

Shell* Shell::create(QQmlEngine*, QJSEngine*) {
    Shell* s = instance();
    QQmlEngine::setObjectOwnership(s, QQmlEngine::CppOwnership);
    return s;
}

Shell::~Shell() {
    m_toastTimer.cancel();  // its callback points back here
}

void Shell::attach(QQuickWindow* window) {
    m_attached = true;
    m_recorder.reset();
    if (auto& r = ServiceRegistry::instance(); window && r.isRegistered<Config>()) {
        if (const QString dir = r.get<Config>()->screenshotDir(); !dir.isEmpty())
            m_recorder = std::make_unique<ScreenshotRecorder>(window, dir);
    }
    m_routes.clear();
    replace<ToolsFlushbar>(std::make_shared<ShellFlushbar>(this));
    replace<ToolsNavigator>(std::make_shared<ShellNavigator>(this));
    WidgetAlertPresenter::install();
    auto& r = ServiceRegistry::instance();
    if (r.isRegistered<ToolsProgressIndicator>())
        r.get<ToolsProgressIndicator>()->setHost(progressHost(this));
    Q_EMIT routesChanged();
}

void Shell::detach() {
    m_attached = false;
    m_recorder.reset();
    m_toastTimer.cancel();
    m_routes.clear();
    m_toastVisible = false;
    m_progressVisible = false;
    auto& r = ServiceRegistry::instance();
    if (r.isRegistered<ToolsProgressIndicator>()) r.get<ToolsProgressIndicator>()->setHost(nullptr);
}

void Shell::routePushed(const QString& name) {
    m_routes.append(name);
    Q_EMIT routesChanged();
}

void Shell::routePopped() {
    if (m_routes.isEmpty()) return;
    m_routes.removeLast();
    Q_EMIT routesChanged();
}

void Shell::unknownScreen(const QString& name) {
    logE(QStringLiteral("no screen named ") + name);
}

void Shell::showToast(const QString& text, const QColor& colour) {
    m_toastText = text;
    m_toastColor = colour;
    m_toastVisible = true;
    Q_EMIT toastChanged();
    m_toastTimer.cancel();
    m_toastTimer = sl<Scheduler>()->singleShot(Millis(ToolsFlushbar::displaySeconds * 1000),
                                               [this] { dismissToast(); });
}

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
    if (m_progressVisible && r.isRegistered<ToolsProgressIndicator>()) {
        r.get<ToolsProgressIndicator>()->onBackAction();
        return;
    }
    if (Dialogs::instance()->backAction()) return;
    if (r.isRegistered<ToolsNavigator>()) r.get<ToolsNavigator>()->pop({});
}
