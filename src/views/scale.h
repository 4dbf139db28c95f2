#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QSize>

class QQmlEngine;
class QJSEngine;
#include <QWindow>

// Display scaling for QML: lengths are written for the reference canvas and multiplied by
// the factors, which are properties so every binding follows a resize by itself:
// `width: 20 * GS.Scale.fw`, `height: 50 * GS.Scale.fh`, `radius: 12 * GS.Scale.ff`.
class Scale : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double fw READ factorW NOTIFY scaleChanged FINAL)
    Q_PROPERTY(double fh READ factorH NOTIFY scaleChanged FINAL)
    Q_PROPERTY(double ff READ factorF NOTIFY scaleChanged FINAL)
    Q_PROPERTY(bool isWideScreen READ isWideScreen NOTIFY scaleChanged FINAL)

public:
    static Scale* instance();
    static Scale* create(QQmlEngine*, QJSEngine*);

    double factorW() const;
    double factorH() const;
    double factorF() const;
    bool isWideScreen() const;

    // C++ helpers (one multiplication each).
    double w(double value) const;
    double h(double value) const;
    double f(double value) const;

    // Measures the root window now and again after every change of its metrics, once per
    // change even when width and height change together.
    Q_INVOKABLE void attach(QWindow* window);
    void init(QWindow* window);

Q_SIGNALS:
    void scaleChanged();

private:
    Scale() = default;
    void onWindowMetrics();

    QPointer<QWindow> m_window;
    QSize m_measuredSize;
    double m_measuredRatio = 0;
    // The factors bindings last saw (the service may be a new one after a registry rebuild).
    double m_shownW = 1, m_shownH = 1, m_shownF = 1;
};
