#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Problems found while starting (a broken packaged file) that the root view must show.
class StartupStatus {
public:
    static void report(const QString& file, const QString& reason);
    static QStringList problems();
    static QString message();
    static void clear();
    // One listener (the view side); called after every report.
    static void setListener(std::function<void()> listener);
};
