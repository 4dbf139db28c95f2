#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QDateTime>
#include <QObject>
#include <optional>

#include "support/utils/scheduler.h"

// The link-health panel for technicians: the broker link and since when, how fresh the
// context is and how long the last one took from the POS to the screen, reconnects and
// ignored messages, the stale-order state, and how error reports and log pushes fare. Read
// from the services once a second; it never acts on them. Not for the guest's view.
class LinkHealthState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool brokerConnected READ brokerConnected NOTIFY changed FINAL)
    Q_PROPERTY(QString brokerText READ brokerText NOTIFY changed FINAL)
    Q_PROPERTY(QString contextAgeText READ contextAgeText NOTIFY changed FINAL)
    Q_PROPERTY(QString applyDelayText READ applyDelayText NOTIFY changed FINAL)
    Q_PROPERTY(bool clockSkew READ clockSkew NOTIFY changed FINAL)
    Q_PROPERTY(QString reconnectsText READ reconnectsText NOTIFY changed FINAL)
    Q_PROPERTY(QString ignoredText READ ignoredText NOTIFY changed FINAL)
    Q_PROPERTY(QString staleOrderText READ staleOrderText NOTIFY changed FINAL)
    Q_PROPERTY(bool orderStale READ orderStale NOTIFY changed FINAL)
    Q_PROPERTY(QString errorReportText READ errorReportText NOTIFY changed FINAL)
    Q_PROPERTY(QString logPushText READ logPushText NOTIFY changed FINAL)
    Q_PROPERTY(bool logPushFailed READ logPushFailed NOTIFY changed FINAL)
    Q_PROPERTY(QString settingsPinText READ settingsPinText NOTIFY changed FINAL)
    Q_PROPERTY(bool settingsPinMissing READ settingsPinMissing NOTIFY changed FINAL)
    // The debug screen's look: white on dark grey, red for what needs attention.
    Q_PROPERTY(QColor backgroundColor READ backgroundColor CONSTANT FINAL)
    Q_PROPERTY(QColor textColor READ textColor CONSTANT FINAL)
    Q_PROPERTY(QColor alertColor READ alertColor CONSTANT FINAL)
    Q_PROPERTY(int fontPixelSize READ fontPixelSize CONSTANT FINAL)
    Q_PROPERTY(int padding READ padding CONSTANT FINAL)

public:
    static constexpr Millis refreshPeriod{1000};
    // A delivery slower than this is not a delay any more but two clocks that disagree.
    static constexpr qint64 plausibleDelayMs = 5 * 60 * 1000;

    explicit LinkHealthState(QObject* parent = nullptr);
    ~LinkHealthState() override;

    bool brokerConnected() const { return m_view.brokerConnected; }
    QString brokerText() const { return m_view.broker; }
    QString contextAgeText() const { return m_view.contextAge; }
    QString applyDelayText() const { return m_view.applyDelay; }
    bool clockSkew() const { return m_view.clockSkew; }
    QString reconnectsText() const { return m_view.reconnects; }
    QString ignoredText() const { return m_view.ignored; }
    QString staleOrderText() const { return m_view.staleOrder; }
    bool orderStale() const { return m_view.orderStale; }
    QString errorReportText() const { return m_view.errorReport; }
    QString logPushText() const { return m_view.logPush; }
    bool logPushFailed() const { return m_view.logPushFailed; }
    QString settingsPinText() const { return m_view.settingsPin; }
    bool settingsPinMissing() const { return m_view.settingsPinMissing; }
    static QColor backgroundColor() { return QColor(0x30, 0x30, 0x30); }
    static QColor textColor() { return QColor(0xFF, 0xFF, 0xFF); }
    // Light enough to read on the panel (4.8:1).
    static QColor alertColor() { return QColor(0xFF, 0x6B, 0x6B); }
    static int fontPixelSize() { return 16; }
    static int padding() { return 12; }

    // Reads the services again now (the panel also does so once a second).
    Q_INVOKABLE void refresh();

    // "12 с", "3 мин 5 с", "2 ч 10 мин".
    static QString durationText(qint64 ms);
    static QString clockText(const QDateTime& t);

Q_SIGNALS:
    void changed();

private:
    struct View {
        bool brokerConnected = false;
        QString broker, contextAge, applyDelay, reconnects, ignored, staleOrder, errorReport,
            logPush, settingsPin;
        bool clockSkew = false, orderStale = false, logPushFailed = false,
             settingsPinMissing = false;
        bool operator==(const View&) const = default;
    };
    View read() const;

    View m_view;
    TimerHandle m_timer;
};
