/*
 * Checks the one-line health report built by FleetHealth and the dashboard documents that depend
 * on its keys. The first cases fill a snapshot by hand or call the helpers for percentiles and
 * quoting, and compare exact results. The last case reads the query file and the dashboard JSON,
 * checks the fields each query uses against FleetHealth::keys, and then matches every panel target
 * to a named query. The documents are found through the GS_SOURCE_DIR environment variable, which
 * must point to the source tree.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include "app/services/fleet_health.h"

namespace {
// With the variable unset the path starts at /docs/fleet/, so the later file opens are what fail,
// not this function.
QString docsFile(const QString& name) {
    return qEnvironmentVariable("GS_SOURCE_DIR") + QStringLiteral("/docs/fleet/") + name;
}

// The named queries of queries.logql: "# name: x" then the query on its own line.
QMap<QString, QString> namedQueries() {
    // An unreadable file gives an empty map; the caller's size check turns that into a test
    // failure.
    QFile f(docsFile(QStringLiteral("queries.logql")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QMap<QString, QString> out;
    QString name;
    // A name line arms the parser, and the next line that is neither blank nor a comment becomes
    // its query. Clearing the name then makes further lines ignored, so a query split over several
    // lines would lose all but its first. A repeated name replaces the earlier query.
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("# name: "))) {
            // Eight is the length of the "# name: " prefix.
            name = line.mid(8).trimmed();
        } else if (!line.startsWith(u'#') && !line.trimmed().isEmpty() && !name.isEmpty()) {
            out.insert(name, line.trimmed());
            name.clear();
        }
    }
    return out;
}
}  // namespace

class TestFleetHealth : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineHasEveryKeyInOrder() {
        FleetHealth::Snapshot s;
        s.display = QStringLiteral("disp-1");
        s.terminal = QStringLiteral("pos-1");
        s.restaurant = QStringLiteral("Кафе \"У моста\"");
        s.linkUp = true;
        s.linkSinceS = 120;
        s.contextAgeS = 3;
        // Sorted, these are 10, 20, 30, 40, 1000. The median is the third, 30; for p95 the rank is
        // 4.75 rounded up to 5, which gives 1000.
        s.applyDelaysMs = {40, 10, 30, 20, 1000};
        s.reconnects = 2;
        s.reconnectsTotal = 5;
        s.ignoredOld = 4;
        s.rssKb = 81234;
        const QString line = FleetHealth::format(s);
        QVERIFY2(line.startsWith(QStringLiteral("event=fleet_health version=")), qPrintable(line));
        // The expected part starts after the version value, so a new version does not break the
        // test. Counters not set above must still be printed, as 0.
        QVERIFY(line.contains(QStringLiteral(
            " display=disp-1 terminal=pos-1 restaurant=\"Кафе \\\"У моста\\\"\" link=up "
            "link_since_s=120 context_age_s=3 apply_samples=5 apply_p50_ms=30 apply_p95_ms=1000 "
            "reconnects=2 reconnects_total=5 ignored_address=0 ignored_method=0 "
            "ignored_pairing=0 ignored_future=0 ignored_old=4 ignored_other=0 decode_errors=0 "
            "stale_order_s=0 rss_kb=81234")));
        // The keys, in order, are the fixed list and nothing else.
        static const QRegularExpression key(QStringLiteral("(?:^| )([a-z0-9_]+)="));
        QStringList seen;
        // The restaurant value contains spaces and escaped quotes, which would confuse the key
        // pattern. The line is therefore cut before it and after the last quote followed by a
        // space, and rejoined around a plain value.
        for (auto it = key.globalMatch(line.section(QStringLiteral(" restaurant="), 0, 0) +
                                       QStringLiteral(" restaurant=x ") +
                                       line.section(QStringLiteral("\" "), -1));
             it.hasNext();)
            seen << it.next().captured(1);
        QCOMPARE(seen, FleetHealth::keys);
    }

    // Nearest rank sorts the samples and takes the one at p * n / 100 rounded up, counting from 1,
    // without averaging. For 4, 1, 3, 2 at 50 the rank is 2, giving 2 and not 2.5. No samples give
    // -1.
    void percentileIsNearestRank_data() {
        QTest::addColumn<QList<qint64>>("samples");
        QTest::addColumn<int>("p");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("none") << QList<qint64>{} << 50 << qint64(-1);
        QTest::newRow("one") << QList<qint64>{7} << 95 << qint64(7);
        QTest::newRow("median of four") << QList<qint64>{4, 1, 3, 2} << 50 << qint64(2);
        // The rank is exactly 19, so the single outlier of 200 stays out of p95.
        QTest::newRow("p95 of twenty")
            << QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 200}
            << 95 << qint64(19);
        QTest::newRow("negative skew") << QList<qint64>{-5, 10} << 50 << qint64(-5);
    }
    void percentileIsNearestRank() {
        QFETCH(QList<qint64>, samples);
        QFETCH(int, p);
        QFETCH(qint64, expected);
        QCOMPARE(FleetHealth::percentile({samples.begin(), samples.end()}, p), expected);
    }

    // A value is quoted when it is empty or has spaces or quotes, so that it stays one field of
    // the key=value line. Inner quotes and backslashes are escaped.
    void valuesStayOnOneLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("word") << "pos-1"
                              << "pos-1";
        QTest::newRow("empty") << ""
                               << "\"\"";
        QTest::newRow("spaces") << "Зал 1"
                                << "\"Зал 1\"";
        QTest::newRow("quote and backslash") << "a\"b\\c"
                                             << "\"a\\\"b\\\\c\"";
        // The line break becomes a space, and the quotes keep "b=c" from being read as another
        // key.
        QTest::newRow("newline") << "a\nb=c"
                                 << "\"a b=c\"";
        // Long text is cut to 200 characters.
        QTest::newRow("long") << QString(500, u'x') << QString(200, u'x');
    }
    void valuesStayOnOneLine() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(FleetHealth::value(text), expected);
    }

    // The real figure varies from run to run, so only a positive one is required.
    void residentMemoryIsKnownHere() { QVERIFY(FleetHealth::residentKb() > 0); }

    // The dashboard runs exactly the shipped queries, each over keys the line has.
    void dashboardPanelsRunTheShippedQueries() {
        const QMap<QString, QString> queries = namedQueries();
        QVERIFY(queries.size() >= 3);
        for (const QString& name :
             {QStringLiteral("stale_displays"), QStringLiteral("apply_p95_by_restaurant"),
              QStringLiteral("reconnect_storms")})
            QVERIFY2(queries.contains(name), qPrintable(name));
        // What a query reads of a line: what it unwraps, groups by and filters on.
        static const QRegularExpression unwrapped(QStringLiteral(R"(unwrap ([a-z0-9_]+))"));
        // The captured list is later split on a comma and one space, so grouped labels must be
        // written with exactly that separator.
        static const QRegularExpression grouped(QStringLiteral(R"(by \(([^)]*)\))"));
        // The pattern needs a space after the pipe and a comparison after the name, so neither the
        // |= line filter nor the logfmt stage is taken for a field.
        static const QRegularExpression filtered(
            QStringLiteral(R"(\| ([a-z_][a-z0-9_]*) *(?:=|!=|>|<))"));
        // The stream label every push carries, and LogQL's own parse-error label.
        const QStringList streamLabels{QStringLiteral("guest_id"), QStringLiteral("__error__")};
        for (auto it = queries.begin(); it != queries.end(); ++it) {
            QVERIFY2(it.value().contains(QStringLiteral("|= \"event=fleet_health\" | logfmt")),
                     qPrintable(it.key()));
            QStringList read;
            for (auto m = unwrapped.globalMatch(it.value()); m.hasNext();)
                read << m.next().captured(1);
            for (auto m = grouped.globalMatch(it.value()); m.hasNext();)
                read << m.next().captured(1).split(QStringLiteral(", "));
            for (auto m = filtered.globalMatch(it.value()); m.hasNext();)
                read << m.next().captured(1);
            // If no pattern matched, the key check below would pass without checking anything.
            QVERIFY2(!read.isEmpty(), qPrintable(it.key()));
            for (const QString& k : std::as_const(read))
                QVERIFY2(FleetHealth::keys.contains(k) || streamLabels.contains(k),
                         qPrintable(it.key() + QStringLiteral(": ") + k));
        }

        QFile f(docsFile(QStringLiteral("guest-screen-fleet.json")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QJsonParseError error;
        // A failed parse yields an empty object here; the error comparison that follows reports
        // the cause.
        const QJsonObject dashboard = QJsonDocument::fromJson(f.readAll(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(dashboard.value("uid").toString(), QStringLiteral("guest-screen-fleet"));
        const QJsonArray panels = dashboard.value("panels").toArray();
        QVERIFY(!panels.isEmpty());
        QSet<QString> shown;
        for (const auto& p : panels) {
            const QJsonObject panel = p.toObject();
            const QJsonArray targets = panel.value("targets").toArray();
            QVERIFY2(!targets.isEmpty(), qPrintable(panel.value("title").toString()));
            for (const auto& t : targets) {
                const QJsonObject target = t.toObject();
                QCOMPARE(target.value("datasource").toObject().value("type").toString(),
                         QStringLiteral("loki"));
                const QString expr = target.value("expr").toString();
                // This is a reverse lookup from query text to name, and it returns an empty string
                // when nothing matches. A panel must therefore repeat the shipped query character
                // for character.
                const QString name = queries.key(expr);
                QVERIFY2(!name.isEmpty(), qPrintable(QStringLiteral("not shipped: ") + expr));
                shown.insert(name);
            }
        }
        // Names are collected in a set, so panels sharing a query count once; equal sizes mean
        // every shipped query is shown by some panel.
        QCOMPARE(shown.size(), queries.size());
    }
};

QTEST_GUILESS_MAIN(TestFleetHealth)
#include "test_fleet_health.moc"
