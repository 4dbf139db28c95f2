#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

// One logfmt line per log push, for a chain's dashboard over the shipped logs of all its
// displays. The keys are fixed: every line has all of them, in this order, with ASCII names
// (LogQL turns every other character of a key into "_"). Counts are for the period since the
// previous line; a line that could not be sent is not sent again, its period is simply longer
// for the totals.
class FleetHealth {
public:
    static inline const QStringList keys = {
        QStringLiteral("event"),
        QStringLiteral("version"),
        QStringLiteral("display"),
        QStringLiteral("terminal"),
        QStringLiteral("restaurant"),
        QStringLiteral("link"),
        QStringLiteral("link_since_s"),
        QStringLiteral("context_age_s"),
        QStringLiteral("apply_samples"),
        QStringLiteral("apply_p50_ms"),
        QStringLiteral("apply_p95_ms"),
        QStringLiteral("reconnects"),
        QStringLiteral("reconnects_total"),
        QStringLiteral("ignored_address"),
        QStringLiteral("ignored_method"),
        QStringLiteral("ignored_pairing"),
        QStringLiteral("ignored_future"),
        QStringLiteral("ignored_old"),
        QStringLiteral("ignored_other"),
        QStringLiteral("decode_errors"),
        QStringLiteral("stale_order_s"),
        QStringLiteral("rss_kb"),
    };
    static inline const QString event = QStringLiteral("fleet_health");

    // What a line says; -1 stands for "not known" (no context yet, no sample in the period).
    struct Snapshot {
        QString display, terminal, restaurant;
        bool linkUp = false;
        qint64 linkSinceS = -1, contextAgeS = -1;
        std::vector<qint64> applyDelaysMs;
        qint64 reconnects = 0, reconnectsTotal = 0;
        qint64 ignoredAddress = 0, ignoredMethod = 0, ignoredPairing = 0, ignoredFuture = 0,
               ignoredOld = 0, ignoredOther = 0, decodeErrors = 0;
        qint64 staleOrderS = 0;
        qint64 rssKb = -1;
    };

    static QString format(const Snapshot& s);
    // Nearest-rank percentile; -1 without samples.
    static qint64 percentile(std::vector<qint64> samples, int p);
    // A logfmt value: bare when it is a plain word, else quoted with \" and \\ escaped.
    static QString value(const QString& text);
    // This process's resident memory from the kernel; -1 where there is none to ask.
    static qint64 residentKb();

    // The line for now from the display's own services, and the start of the next period.
    QString next(const QDateTime& now);

private:
    qint64 m_reconnectsSeen = 0;
    qint64 m_decodeErrorsSeen = 0;
    std::map<QString, qint64> m_ignoredSeen;
};
