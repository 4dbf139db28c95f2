#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/models/payload.h"

class Config;
class QQmlApplicationEngine;

// The program's wiring: registrations, the start sequence and the root view.
class App {
public:
    static QCoro::Task<void> start(std::shared_ptr<Config> config, QStringList args);
    static QCoro::Task<void> init(std::shared_ptr<Config> config);
    static QCoro::Task<void> initBranding();
    // A pairing payload given on the command line as one JSON object, possibly split at blanks.
    static std::optional<PayloadData> tryParsePayloadData(const QStringList& args);
    // Start steps 2 and 3: parse the command line and store a payload found there.
    static void applyStartPayload(const QStringList& args);
    // What tryParsePayloadData found at this start.
    static inline std::optional<PayloadData> startPayloadData;

    static void installErrorHooks();
    static QQmlApplicationEngine* engine();
    static void showRootView();
    // After the event loop, before the application object goes: the views first, then every
    // service in the reverse order of its creation, while Qt is still whole.
    static void shutdown();
};

// The application registrations.
QCoro::Task<void> setupDI();
