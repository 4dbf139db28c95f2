#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/utils/scheduler.h"

// A fresh registry with a fake clock, an isolated preference store and a logger whose cache
// tests can read. Everything goes when the fixture goes.
class TestServices {
public:
    TestServices();
    ~TestServices();

    FakeScheduler& scheduler() { return *m_scheduler; }
    std::shared_ptr<FakeScheduler> schedulerPtr() { return m_scheduler; }
    QString dir() const { return m_dir.path(); }
    // Every cached log line so far, as printed.
    QStringList logLines() const;
    bool logContains(const QString& text) const;

private:
    QTemporaryDir m_dir;
    std::shared_ptr<FakeScheduler> m_scheduler;
};
