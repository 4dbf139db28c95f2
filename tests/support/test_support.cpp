#include "support/test_support.h"

#include <QStandardPaths>

#include "support/tools/tools_storage.h"

TestServices::TestServices() : m_scheduler(std::make_shared<FakeScheduler>()) {
    QStandardPaths::setTestModeEnabled(true);
    auto& r = ServiceRegistry::instance();
    r.reset();
    r.registerSingleton<Scheduler>(m_scheduler);
    registerLogger(false);
    const QString prefs = m_dir.path() + QStringLiteral("/preferences.ini");
    r.registerLazySingleton<ToolsStorage>(
        [prefs] { return std::make_shared<ToolsStorage>(nullptr, prefs); });
}

TestServices::~TestServices() {
    ServiceRegistry::instance().reset();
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
