#pragma once

#include <QCoro/QCoroTask>
#include <memory>
#include <vector>

class LogOutput;

// Registers the support services, then the logger with the extra outputs after the cache.
QCoro::Task<void> setupSupportDI(std::vector<std::shared_ptr<LogOutput>> additionalListLogOutput);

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
