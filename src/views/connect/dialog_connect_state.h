#pragma once

#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>

// The pairing dialog's rules: the code typed, the error after a code the back end does not
// know, and the pairing itself (token, payload, confirmation, store, connect).
class DialogConnectState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged FINAL)
    Q_PROPERTY(bool isCodeError READ isCodeError NOTIFY isCodeErrorChanged FINAL)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY codeChanged FINAL)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged FINAL)
    // Always false here: the machine offers no camera to scan the code with.
    Q_PROPERTY(bool hasCamera READ hasCamera CONSTANT FINAL)

public:
    explicit DialogConnectState(QObject* parent = nullptr);
    ~DialogConnectState() override;

    QString code() const { return m_code; }
    void setCode(const QString& code);
    bool isCodeError() const { return m_isCodeError; }
    bool buttonEnabled() const { return !m_code.isEmpty(); }
    bool busy() const { return m_busy; }
    bool hasCamera() const { return false; }

    // The button: nothing with an empty code, else the pairing runs (once at a time).
    Q_INVOKABLE void submit();

Q_SIGNALS:
    void codeChanged();
    void isCodeErrorChanged();
    void busyChanged();

private:
    QCoro::Task<void> pair(QString code);
    void setCodeError(bool error);
    void setBusy(bool busy);

    QString m_code;
    bool m_isCodeError = false;
    bool m_busy = false;
    // Lives exactly as long as the dialog; the flow checks it after each await.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
