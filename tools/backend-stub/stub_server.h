#pragma once

#include <QAbstractHttpServer>
#include <memory>
#include <vector>

#include "stub_module.h"

// Routes each request to the first module that takes it, applying scripted faults on the way.
class StubServer : public QAbstractHttpServer {
public:
    explicit StubServer(StubSettings settings);
    void addModule(std::unique_ptr<StubModule> module) { m_modules.push_back(std::move(module)); }
    StubState& state() { return m_state; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    std::optional<StubFault> takeFault(const QString& path);

    StubState m_state;
    std::vector<std::unique_ptr<StubModule>> m_modules;
};
