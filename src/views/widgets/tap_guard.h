#pragma once

#include <QtQml/qqmlregistration.h>
#include <QJSValue>
#include <QObject>

// The busy rule of the designed buttons: one action at a time. An action that returns a
// thenable (a JS Promise) keeps the guard busy until it settles, also when it fails.
class TapGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged FINAL)
    // Names the owner in the log when an action fails.
    Q_PROPERTY(QString owner READ owner WRITE setOwner NOTIFY ownerChanged FINAL)

public:
    using QObject::QObject;

    bool busy() const { return m_busy; }
    QString owner() const { return m_owner; }
    void setOwner(const QString& owner);

    // Runs the action unless one is still running; false when the tap was ignored.
    Q_INVOKABLE bool run(const QJSValue& action);
    // Called back by the thenable of the run it names.
    Q_INVOKABLE void _settle(int run, const QString& error);

Q_SIGNALS:
    void busyChanged();
    void ownerChanged();

private:
    void setBusy(bool busy);

    bool m_busy = false;
    int m_run = 0;
    QString m_owner;
};
