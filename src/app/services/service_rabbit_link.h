#pragma once

#include "app/services/service_rabbit.h"

// Connects the listener to the terminal, payload and app context services in the registry.
class ServiceRabbitLinkRegistry : public ServiceRabbitLink {
public:
    QString terminalId() const override;
    std::optional<QString> pairedTerminalId() const override;
    void updateConfig(const TerminalConfigData& data) override;
    QCoro::Task<void> resubscribe() override;
    void setContext(const AppContext& context) override;
};
