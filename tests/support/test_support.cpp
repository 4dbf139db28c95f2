#include "support/test_support.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include "support/tools/tools_storage.h"

TestServices::TestServices() : m_scheduler(std::make_shared<FakeScheduler>()) {
    QStandardPaths::setTestModeEnabled(true);
    restart();
}

void TestServices::restart() {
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

bool lineShowsNumber(const QString& line, const QString& number) {
    static const QRegularExpression uuid(QStringLiteral(
        "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"));
    const QRegularExpression alone(QStringLiteral("(?<![0-9A-Za-z])") +
                                   QRegularExpression::escape(number) +
                                   QStringLiteral("(?![0-9A-Za-z])"));
    return QString(line).remove(uuid).contains(alone);
}
