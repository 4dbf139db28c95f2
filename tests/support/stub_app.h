#pragma once

#include "app/app.h"
#include "app/models/payload.h"
#include "app/services/service_device.h"
#include "app/services/service_payloads.h"
#include "app/services/service_rabbit.h"
#include "app/services/service_rabbit_link.h"
#include "app/services/service_terminals.h"
#include "backend_stub.h"
#include "fake_amqp_client.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"

// The whole registry as the display builds it, pointed at a private stub; the broker is scripted.
struct StubApp {
    TestServices services;
    BackendStub stub;
    FakeAmqpClientFactory amqp;
    std::shared_ptr<TestConfig> config = TestConfig::forStub(stub);

    // `stubEnv` sets the stand-in back end up differently (e.g. another settings PIN);
    // `withLogServer` ships the log to the stand-in's log server.
    explicit StubApp(const QHash<QString, QString>& stubEnv = {}, bool withLogServer = false)
        : stub(stubEnv) {
        if (withLogServer) config = TestConfig::forStubWithLogServer(stub);
        boot();
    }

    // The display starts again over what it stored; the back end keeps running.
    void restart() {
        services.restart();
        start();
    }

    void boot() {
        AppOverrides extra;
        extra.amqpClient = amqp.factory();
        services.rewire(config, std::move(extra));
        start();
    }

    // The start steps that read what the display stored.
    void start() {
        awaitTask(sl<ToolsStorage>()->init());
        sl<ServiceDevice>()->init();
        sl<ServicePayloads>()->init();
        sl<ServiceTerminals>()->init();
    }

    // Swaps a registration the application made for the test's own.
    template <class T>
    void replace(std::shared_ptr<T> instance) {
        auto& r = ServiceRegistry::instance();
        r.unregister<T>();
        r.registerSingleton<T>(std::move(instance));
    }

    void pair() {
        RootPayload root;
        root.secondsLeft = 1;
        root.payload.connection.terminalId = QStringLiteral("pos-terminal-1");
        root.payload.connection.componentName = QStringLiteral("iiko-plugin");
        sl<ServicePayloads>()->setData(root);
        // The back end knows the pairing too: it only carries tasks to a plug-in it knows.
        stub.post(
            QStringLiteral("/_stub/payloads/STUBAPP"),
            QJsonDocument::fromJson(QByteArray::fromStdString(root.toJson().dump())).object());
    }
};
