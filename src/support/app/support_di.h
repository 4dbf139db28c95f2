#pragma once

#include <QCoro/QCoroTask>
#include <memory>
#include <vector>

#include <QString>

class LogOutput;
class Scheduler;
class SecretStore;

// What a test swaps in the support layer; empty fields take the product's own.
struct SupportOverrides {
    // The clock (a test's fake scheduler); the system clock otherwise.
    std::shared_ptr<Scheduler> scheduler;
    // Where credentials live; the OS credential store otherwise.
    std::shared_ptr<SecretStore> secrets;
    // The preference file; the platform's place otherwise.
    QString preferencesFile;
};

// Registers the support services, then the logger with the extra outputs after the cache.
// The scheduler is registered by the caller (the log shipping needs it first).
QCoro::Task<void> setupSupportDI(std::vector<std::shared_ptr<LogOutput>> additionalListLogOutput,
                                 SupportOverrides overrides = {});

// Empty services the support layer registers for every application using it.
class ToolsDelay {};
class ToolsDate {};
class ToolsVersionChecker {};
class WrapperPlatform {};
class WrapperPackageInfo {};

class ToolsDevice {
public:
    // Landscape only; the desktop window manager owns orientation, so this only records the wish.
    void lockScreenLandscape();
    void setStatusBarDark();
};
