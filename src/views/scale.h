#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

class QQmlEngine;
class QJSEngine;
#include <QWindow>

// Display scaling for QML: lengths are written for the reference canvas and multiplied
// here (Scale.w(70)); bindings that need to follow a resize read the factors.
class Scale : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double factorW READ factorW NOTIFY scaleChanged FINAL)
    Q_PROPERTY(double factorH READ factorH NOTIFY scaleChanged FINAL)
    Q_PROPERTY(double factorF READ factorF NOTIFY scaleChanged FINAL)
    Q_PROPERTY(bool isWideScreen READ isWideScreen NOTIFY scaleChanged FINAL)

public:
    static Scale* instance();
    static Scale* create(QQmlEngine*, QJSEngine*);

    double factorW() const;
    double factorH() const;
    double factorF() const;
    bool isWideScreen() const;

    Q_INVOKABLE double w(double value) const;
    Q_INVOKABLE double h(double value) const;
    Q_INVOKABLE double f(double value) const;
    // Called by the root window whenever it is (re)laid out.
    Q_INVOKABLE void init(QWindow* window);

Q_SIGNALS:
    void scaleChanged();

private:
    Scale() = default;
};
