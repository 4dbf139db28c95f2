#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>
#include <QVariant>

#include "app/services/settings_pin_guard.h"
#include "views/design_tokens.h"

class QQmlEngine;
class QJSEngine;

// Opens the service dialogs (pairing, status, settings PIN) and runs the flows that outlive
// any one of them: the settings entry, what follows a pairing, and unpairing.
class ConnectDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The status dialog's message: the POS terminal's id and the restaurant of the pairing.
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed FINAL)
    // The PIN dialog's digits and error label; kept here so they outlive any one dialog.
    Q_PROPERTY(TextStyleToken* pinDigitStyle READ pinDigitStyle CONSTANT FINAL)
    Q_PROPERTY(TextStyleToken* pinErrorStyle READ pinErrorStyle CONSTANT FINAL)
    Q_PROPERTY(QColor pinDigitColor READ pinDigitColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor pinErrorColor READ pinErrorColor NOTIFY changed FINAL)

public:
    static inline const QString nameConnect = QStringLiteral("connect");
    static inline const QString nameStatus = QStringLiteral("status");
    static inline const QString nameSettingsPin = QStringLiteral("settings_pin");
    static inline const QString resultTrue = QStringLiteral("true");
    // Only the text "true" that a dialog's own action returns; a frame dismissed by its close
    // icon or a tap beside it answers the boolean true, which must never pass for it.
    static bool isResultTrue(const QVariant& result) {
        return result.typeId() == QMetaType::QString && result.toString() == resultTrue;
    }

    static ConnectDialogs* instance();
    static ConnectDialogs* create(QQmlEngine*, QJSEngine*);

    QCoro::Task<QVariant> showConnect(bool isCancelable);
    QCoro::Task<QVariant> showStatus();
    // "true" when the right PIN was entered; anything else is a refusal.
    QCoro::Task<QVariant> showSettingsPin();
    // PIN when one is set, then the pairing dialog when not paired, else the status dialog.
    QCoro::Task<void> settingsEntry();
    // Every staff door: the PIN dialog when the door asks for one, then `open` on "true".
    // One guard and one lock stand behind all of them.
    QCoro::Task<void> throughPin(SettingsPinGuard::Door door, std::function<void()> open);
    // After a pairing: subscribe, close every dialog and show the status.
    void onPaired();
    QCoro::Task<void> unpair();

    // From QML; each runs on its own, its failures logged.
    Q_INVOKABLE void openConnect(bool isCancelable);
    Q_INVOKABLE void openSettings();
    // The debug screen, with the sliding transition of the order panel's button or as a plain
    // route (the debug overlay's long press).
    Q_INVOKABLE void openDebug(bool cupertino = true);
    Q_INVOKABLE void startUnpair();

    QString statusMessage() const;
    TextStyleToken* pinDigitStyle() const { return m_pinDigitStyle; }
    TextStyleToken* pinErrorStyle() const { return m_pinErrorStyle; }
    QColor pinDigitColor() const;
    QColor pinErrorColor() const;
    // `text` with its first "%s" replaced by `value`.
    static QString fillFirst(QString text, const QString& value);
    static QUrl dialogUrl(const QString& file);

Q_SIGNALS:
    void changed();

private:
    ConnectDialogs();
    QCoro::Task<QVariant> open(QString name, QString file, bool isCancelable);

    TextStyleToken* m_pinDigitStyle;
    TextStyleToken* m_pinErrorStyle;
};
