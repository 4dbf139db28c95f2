#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QScreen>
#include <QWindow>

// Puts the display's window full screen on the guest-facing monitor and keeps it there: a
// till has the cashier's monitor (the primary one) and the guest's. The setting names the
// monitor by name or index; without it the first monitor that is not the primary one is
// taken when there are two or more. When that monitor goes away the window waits on another
// one and goes back as soon as it returns, without a restart.
class ScreenPlacement : public QObject {
    Q_OBJECT

public:
    // `setting`: the screen name or index as written in the settings file, or empty.
    ScreenPlacement(QWindow* window, QString setting, bool fullScreen, QObject* parent = nullptr);

    // Which of `screens` the display belongs on; null only when there is none.
    static QScreen* choose(const QList<QScreen*>& screens, QScreen* primary,
                           const QString& setting);

    // Moves the window to the monitor it belongs on now (no-op when it is there).
    void place();
    QScreen* target() const { return m_target; }

private:
    void schedulePlace();

    QPointer<QWindow> m_window;
    QString m_setting;
    bool m_fullScreen;
    QPointer<QScreen> m_target;
    bool m_pending = false;
};
