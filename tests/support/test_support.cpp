/*
 * Wires the application's registry for tests and searches its cached log. Construction and rewire
 * both end in restart, which closes the views and waits for App::wire; the destructor shuts the
 * application down.
 */
#include "support/test_support.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include "support/tools/tools_storage.h"

TestServices::TestServices(std::shared_ptr<Config> config, AppOverrides extra)
    : m_scheduler(std::make_shared<FakeScheduler>()) {
    // Set before wiring, so standard paths looked up during it resolve to Qt's test locations.
    QStandardPaths::setTestModeEnabled(true);
    rewire(std::move(config), std::move(extra));
}

AppOverrides TestServices::overrides() const {
    // The caller's scheduler and image folder win; secrets, preferences file and windowed mode are
    // overwritten regardless.
    AppOverrides o = m_extra;
    if (!o.scheduler) o.scheduler = m_scheduler;
    o.secrets = m_secrets;
    o.preferencesFile = m_dir.path() + QStringLiteral("/preferences.ini");
    if (o.imageCacheDir.isEmpty()) o.imageCacheDir = m_dir.path() + QStringLiteral("/images");
    o.windowed = true;
    return o;
}

void TestServices::rewire(std::shared_ptr<Config> config, AppOverrides extra) {
    // A null config means an empty map, not the previous settings; earlier swaps are replaced too.
    m_config = config ? std::move(config) : std::make_shared<MapConfig>();
    m_extra = std::move(extra);
    restart();
}

void TestServices::restart() {
    App::closeViews();
    awaitTask(App::wire(m_config, overrides()));
}

TestServices::~TestServices() {
    App::shutdown();
}

QStringList TestServices::logLines() const {
    QStringList lines;
    auto& r = ServiceRegistry::instance();
    if (!r.isRegistered<LimitedConsoleOutput>()) return lines;
    for (const auto& rec : r.get<LimitedConsoleOutput>()->getCash())
        lines << rec.lines.join(QString());
    return lines;
}

bool TestServices::logContains(const QString& text) const {
    for (const auto& l : logLines()) {
        if (l.contains(text)) return true;
    }
    return false;
}

bool lineShowsNumber(const QString& line, const QString& number) {
    static const QRegularExpression uuid(QStringLiteral(
        "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"));
    const QRegularExpression alone(QStringLiteral("(?<![0-9A-Za-z])") +
                                   QRegularExpression::escape(number) +
                                   QStringLiteral("(?![0-9A-Za-z])"));
    // UUIDs go first because hyphens count as boundaries: 1234 would match the group in "-1234-".
    // It matches "PIN=1234" but not "51234" or "a1234".
    return QString(line).remove(uuid).contains(alone);
}
