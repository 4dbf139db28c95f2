#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QStringList>
#include <memory>

#include "support/utils/scheduler.h"

class QQmlEngine;
class QJSEngine;
class ScreenshotRecorder;

// The application shell's C++ side: the page stack of ToolsNavigator, the toast of
// ToolsFlushbar and the progress overlay of ToolsProgressIndicator. The root view attaches it,
// which hands the services their drawing side.
class Shell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList routeNames READ routeNames NOTIFY routesChanged FINAL)
    Q_PROPERTY(bool toastVisible READ toastVisible NOTIFY toastChanged FINAL)
    Q_PROPERTY(QString toastText READ toastText NOTIFY toastChanged FINAL)
    Q_PROPERTY(QColor toastColor READ toastColor NOTIFY toastChanged FINAL)
    Q_PROPERTY(bool progressVisible READ progressVisible NOTIFY progressChanged FINAL)

public:
    static Shell* instance();
    static Shell* create(QQmlEngine*, QJSEngine*);
    ~Shell() override;

    // Pages and dialogs, bottom to top.
    QStringList routeNames() const;
    bool toastVisible() const { return m_toastVisible; }
    QString toastText() const { return m_toastText; }
    QColor toastColor() const { return m_toastColor; }
    bool progressVisible() const { return m_progressVisible; }

    // The root view is up: services draw through it from now on.
    Q_INVOKABLE void attach(QQuickWindow* window);
    // The root view goes away (tests build several).
    Q_INVOKABLE void detach();
    bool isAttached() const { return m_attached; }

    // ToolsNavigator for QML: push and pushCupertino give a Promise of the route's result.
    Q_INVOKABLE QJSValue push(const QString& screen);
    Q_INVOKABLE QJSValue pushCupertino(const QString& screen);
    Q_INVOKABLE void pop(const QVariant& result = {});
    Q_INVOKABLE void clearBackStack();
    // The root stack met a screen it does not know: the push is refused.
    Q_INVOKABLE void unknownScreen(const QString& name);
    void notifyRoutes();
    bool takeRefusal() { return std::exchange(m_refused, false); }

    void showToast(const QString& text, const QColor& colour);
    Q_INVOKABLE void dismissToast();

    void setProgressVisible(bool visible);
    // The system back action: the progress overlay first, then the top dialog, then the stack.
    Q_INVOKABLE void backAction();

Q_SIGNALS:
    void routesChanged();
    void toastChanged();
    void progressChanged();
    // Asks the root stack to push a screen by its type name, with a fade or a slide.
    void pushRequested(const QString& screen, bool slide);
    void popRequested(const QVariant& result);
    void clearRequested();

private:
    Shell() = default;

    QJSValue pushed(const QString& screen, bool slide);

    bool m_attached = false;
    bool m_refused = false;
    QPointer<QQuickWindow> m_window;
    bool m_toastVisible = false;
    QString m_toastText;
    QColor m_toastColor;
    TimerHandle m_toastTimer;
    bool m_progressVisible = false;
    std::unique_ptr<ScreenshotRecorder> m_recorder;
};
