/*
 * Builds a one-line health report of key=value pairs for this terminal. FleetHealth::next collects
 * the current state from the registered services into a snapshot, and format turns it into text
 * whose order is fixed by the key list. Event counts are reported as the change since the previous
 * call, using totals remembered in the object. Each call moves those marks, so a second caller
 * would take events away from the first one's report.
 */
#include "app/services/fleet_health.h"

#include <QFile>
#include <algorithm>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "app/models/app_context.h"
#include "app/services/service_app_context.h"
#include "app/services/service_connection_health.h"
#include "app/services/service_payloads.h"
#include "app/services/service_rabbit.h"
#include "app/services/service_stale_order.h"
#include "app/services/service_terminals.h"
#include "support/app/service_registry.h"

#ifndef GS_VERSION
#define GS_VERSION "unknown"
#endif

namespace {
// The listener's reasons for dropping a message, as the health monitor counts them.
const std::map<QString, QString>& ignoredKeys() {
    static const std::map<QString, QString> keys{
        {ServiceRabbit::kIgnoredAddress, QStringLiteral("address")},
        {ServiceRabbit::kIgnoredMethod, QStringLiteral("method")},
        {ServiceRabbit::kIgnoredPairing, QStringLiteral("pairing")},
        {ServiceRabbit::kIgnoredFuture, QStringLiteral("future")},
        {ServiceRabbit::kIgnoredOld, QStringLiteral("old")},
    };
    return keys;
}

QString n(qint64 v) {
    return QString::number(v);
}
}  // namespace

// Nearest-rank percentile, rounded up: for 20 samples and p = 95 the rank is (1900 + 99) / 100 =
// 19, the 19th smallest. The clamp lifts rank 0, which p = 0 gives, to the first sample. Without
// samples the result is -1, so it can't be mistaken for a delay of 0 ms. The vector is a copy
// because sorting reorders it.
qint64 FleetHealth::percentile(std::vector<qint64> samples, int p) {
    if (samples.empty()) return -1;
    std::sort(samples.begin(), samples.end());
    const std::size_t rank = (std::size_t(p) * samples.size() + 99) / 100;
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

// Plain printable ASCII stays bare; anything with a space, quote, equals sign, backslash or other
// character is quoted, and empty text becomes "". Inside quotes, control characters turn into
// spaces, so a line break can't split the report. The cut to 200 comes before escaping, so the
// result can be longer.
QString FleetHealth::value(const QString& text) {
    // Outside text (a restaurant's name) never stretches the line.
    const QString t = text.left(200);
    bool bare = !t.isEmpty();
    for (const QChar c : t) {
        if (c.unicode() <= u' ' || c == u'"' || c == u'=' || c == u'\\' || c.unicode() > 126) {
            bare = false;
            break;
        }
    }
    if (bare) return t;
    QString out = QStringLiteral("\"");
    for (const QChar c : t) {
        if (c == u'"' || c == u'\\') out += u'\\';
        out += c.unicode() < u' ' ? QChar(u' ') : c;
    }
    return out + u'"';
}

QString FleetHealth::format(const Snapshot& s) {
    // Values are matched to keys by position alone. Adding, removing or moving an entry needs the
    // same change in the key list, or later values appear under the wrong names.
    const QStringList values{
        event,
        value(QStringLiteral(GS_VERSION)),
        value(s.display),
        value(s.terminal),
        value(s.restaurant),
        s.linkUp ? QStringLiteral("up") : QStringLiteral("down"),
        n(s.linkSinceS),
        n(s.contextAgeS),
        n(qint64(s.applyDelaysMs.size())),
        n(percentile(s.applyDelaysMs, 50)),
        n(percentile(s.applyDelaysMs, 95)),
        n(s.reconnects),
        n(s.reconnectsTotal),
        n(s.ignoredAddress),
        n(s.ignoredMethod),
        n(s.ignoredPairing),
        n(s.ignoredFuture),
        n(s.ignoredOld),
        n(s.ignoredOther),
        n(s.decodeErrors),
        n(s.staleOrderS),
        n(s.rssKb),
    };
    QStringList pairs;
    for (qsizetype i = 0; i < keys.size(); ++i) pairs << keys[i] + u'=' + values[i];
    return pairs.join(u' ');
}

qint64 FleetHealth::residentKb() {
#ifndef Q_OS_UNIX
    return -1;
#else
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.read(256).split(' ');
    if (fields.size() < 2) return -1;
    bool ok = false;
    // The second field of statm counts resident pages: with 4096-byte pages, 2500 pages give 10000
    // kB. Where the file doesn't exist or can't be parsed, the result is -1.
    const qint64 pages = fields[1].toLongLong(&ok);
    return ok ? pages * (sysconf(_SC_PAGESIZE) / 1024) : -1;
#endif
}

QString FleetHealth::next(const QDateTime& now) {
    Snapshot s;
    s.display = sl<ServiceTerminals>()->terminalId();
    if (const auto& root = sl<ServicePayloads>()->payload()) {
        s.terminal = root->payload.connection.terminalId;
        s.restaurant = root->payload.terminalInfo.restaurant.name;
    }
    auto health = sl<ServiceConnectionHealth>();
    s.linkUp = health->isRabbitConnectedNow();
    if (const auto since = health->rabbitStateSince()) s.linkSinceS = since->secsTo(now);
    if (const auto at = health->lastContextUpdatedAt()) s.contextAgeS = at->secsTo(now);
    s.applyDelaysMs = health->takeApplyDelays();
    s.reconnectsTotal = health->totalReconnects();
    // std::exchange stores the new total and returns the old one: with 9 seen before and 12 now,
    // the report says 3.
    s.reconnects = s.reconnectsTotal - std::exchange(m_reconnectsSeen, s.reconnectsTotal);
    s.decodeErrors = health->totalDecodeErrors() -
                     std::exchange(m_decodeErrorsSeen, health->totalDecodeErrors());
    for (const auto& [reason, total] : health->totalIgnoredByReason().entries()) {
        const qint64 fresh = total - std::exchange(m_ignoredSeen[reason], total);
        const auto known = ignoredKeys().find(reason);
        // A reason missing from the table gets an empty key and is counted as ignoredOther, so new
        // reasons still show up in the report.
        const QString key = known == ignoredKeys().end() ? QString() : known->second;
        if (key == u"address")
            s.ignoredAddress += fresh;
        else if (key == u"method")
            s.ignoredMethod += fresh;
        else if (key == u"pairing")
            s.ignoredPairing += fresh;
        else if (key == u"future")
            s.ignoredFuture += fresh;
        else if (key == u"old")
            s.ignoredOld += fresh;
        else
            s.ignoredOther += fresh;
    }
    if (auto stale = health->staleOrder(); stale && stale->notFreshSince())
        s.staleOrderS = std::max<qint64>(0, stale->notFreshSince()->secsTo(now));
    s.rssKb = residentKb();
    return format(s);
}
