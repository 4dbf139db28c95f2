#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

class QQmlEngine;
class QJSEngine;

// What went wrong at start, for the root view to show instead of a blank window.
class Startup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged FINAL)

public:
    static Startup* instance();
    static Startup* create(QQmlEngine*, QJSEngine*);
    QString errorText() const;

Q_SIGNALS:
    void errorTextChanged();

private:
    Startup();
};
