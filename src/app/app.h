#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/models/payload.h"
#include "app/services/amqp_client.h"
#include "support/app/support_di.h"

class AmqpPortProbe;
class Config;
class QQmlApplicationEngine;
class QQuickWindow;

// What a test swaps in the application's wiring; empty fields take the product's own. The
// back-end addresses come with the `Config` handed to the root.
struct AppOverrides : SupportOverrides {
    // The picture download cache's folder.
    QString imageCacheDir;
    // Makes the broker client; the rabbitmq-c adapter otherwise.
    AmqpClientFactory amqpClient;
    // Watches the broker's port while the link waits; a TCP probe otherwise.
    std::shared_ptr<AmqpPortProbe> portProbe;
    // A plain window instead of the full-screen placement on the guest's monitor.
    bool windowed = false;
};

// The program's wiring: registrations, the start sequence and the root view.
class App {
public:
    static QCoro::Task<void> start(std::shared_ptr<Config> config, QStringList args,
                                   AppOverrides overrides = {});
    // The registrations: `config` first, then every service (a fresh registry).
    static QCoro::Task<void> wire(std::shared_ptr<Config> config, AppOverrides overrides = {});
    // Fails with the name of the first service the wiring left out.
    static void checkWiring();
    // The start steps after the wiring, up to the error-reporting client.
    static QCoro::Task<void> init();
    static QCoro::Task<void> initBranding();
    // A pairing payload given on the command line as one JSON object, possibly split at blanks.
    static std::optional<PayloadData> tryParsePayloadData(const QStringList& args);
    // Start steps 2 and 3: parse the command line and store a payload found there.
    static void applyStartPayload(const QStringList& args);
    // What tryParsePayloadData found at this start.
    static inline std::optional<PayloadData> startPayloadData;

    static void installErrorHooks();
    // The one QML engine of the program, with the download cache and the dish pictures.
    static QQmlApplicationEngine* engine();
    // The root view on that engine; null (and logged) when it could not be built.
    static QQuickWindow* showRootView();
    // The views and their engine go; the services stay.
    static void closeViews();
    // After the event loop, before the application object goes: the views first, then every
    // service in the reverse order of its creation, while Qt is still whole.
    static void shutdown();
};

// The application registrations.
QCoro::Task<void> setupDI(AppOverrides overrides = {});
