#pragma once

#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

#include "support/errors/app_error.h"
#include "support/tools/tools_navigator.h"

class QQmlEngine;
class QJSEngine;

// What an alert shows and does (the content of WidgetAlert).
struct AlertParams {
    QString title;
    QString message;  // empty: no message line
    QString debugMessage;
    bool isError = false;
    QString buttonText;           // empty: the "alertAccept" text
    QString secondaryButtonText;  // empty: one button
    std::function<void()> onButtonTap;
    QVariant onButtonTapResult;
};

// A JS Promise that resolves with the route's result once it is popped (at once, without a
// value, for no route).
QJSValue routePromise(QJSEngine* engine, const RouteHandle& route);

class DialogHostError : public AppError {
public:
    using AppError::AppError;
};

// The modal dialogs over the whole window. The shell places one DialogLayer over its
// navigation; each dialog is a route on the window's ToolsNavigator, so `pop` and
// `clearBackStack` close it too, and it completes with the value it was closed with (an
// invalid QVariant when dismissed without one).
class Dialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList openNames READ openNames NOTIFY openNamesChanged FINAL)
    Q_PROPERTY(bool hasLayer READ hasLayer NOTIFY layerChanged FINAL)

public:
    static Dialogs* instance();
    static Dialogs* create(QQmlEngine*, QJSEngine*);

    // `content` is a QQmlComponent* or the URL of a QML file; `props` are its initial
    // properties. Throws DialogHostError when no layer is up or the content cannot be built.
    QCoro::Task<QVariant> show(QString name, QVariant content, QVariantMap props = {},
                               bool isCancelable = true);
    // The designed alert, under the name "alert".
    QCoro::Task<QVariant> showAlert(AlertParams params, bool isCancelable = true);

    // Closes the top dialog with the value (a dialog on top of the stack only).
    Q_INVOKABLE void close(const QVariant& result = {});
    // Closes the dialog that holds `content`, wherever it stands; the alert's buttons use it
    // so that they never close another dialog opened over theirs.
    Q_INVOKABLE void closeOwn(QQuickItem* content, const QVariant& result = {});
    // The system back action: closes the top dialog without a value when it is cancelable.
    // True when a dialog was open (the action is then used up, closed or not).
    Q_INVOKABLE bool backAction();
    QStringList openNames() const;
    bool hasLayer() const { return !m_layer.isNull(); }

    // From QML: the same, completing a Promise.
    Q_INVOKABLE QJSValue open(const QString& name, const QVariant& content,
                              const QVariantMap& props = {}, bool isCancelable = true);
    // `params`: title, message, debugMessage, isError, buttonText, secondaryButtonText,
    // buttonTapAction (function), buttonTapResult.
    Q_INVOKABLE QJSValue alert(const QJSValue& params, bool isCancelable = true);

    // The frame's background and close icon: closes that dialog with true when cancelable.
    Q_INVOKABLE void dismiss(int dialogId);
    Q_INVOKABLE void attachLayer(QQuickItem* layer);
    Q_INVOKABLE void detachLayer(QQuickItem* layer);

Q_SIGNALS:
    void openNamesChanged();
    void layerChanged();

private:
    struct Entry;
    Dialogs() = default;
    std::shared_ptr<Entry> openEntry(const QString& name, const QVariant& content,
                                     const QVariantMap& props, bool isCancelable,
                                     std::function<void()> onButtonTap = nullptr);
    std::shared_ptr<Entry> openAlertEntry(const QVariantMap& props, bool isCancelable,
                                          std::function<void()> onButtonTap);
    QJSValue promiseFor(const std::shared_ptr<Entry>& entry);
    void closeEntry(const std::shared_ptr<Entry>& entry, const QVariant& result);
    // Takes the frame away once the navigator has popped the route.
    void takeOff(const std::shared_ptr<Entry>& entry);
    std::shared_ptr<Entry> entryOf(const RouteHandle& route) const;

    QPointer<QQuickItem> m_layer;
    std::vector<std::shared_ptr<Entry>> m_entries;  // bottom to top
    int m_nextId = 0;
};
