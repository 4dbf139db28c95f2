#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>
#include <memory>

class Config;
class QQmlApplicationEngine;

// The program's wiring: registrations, the start sequence and the root view.
class App {
public:
    static QCoro::Task<void> start(std::shared_ptr<Config> config, QStringList args);
    static QCoro::Task<void> init(std::shared_ptr<Config> config);
    static QCoro::Task<void> initBranding();

    // Runs a coroutine nobody awaits; what escapes it is logged, never lost and never fatal.
    static void runDetached(QCoro::Task<void> task);
    static void installErrorHooks();
    static QQmlApplicationEngine* engine();
    static void showRootView();
};

// The application registrations.
QCoro::Task<void> setupDI();
