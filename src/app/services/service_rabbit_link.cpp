/*
 * Answers the listener's link interface by fetching the terminal, payload and app context services
 * from the registry on each call, so it keeps no state of its own.
 */
#include "app/services/service_rabbit_link.h"

#include "app/services/service_app_context.h"
#include "app/services/service_payloads.h"
#include "app/services/service_terminals.h"
#include "support/app/service_registry.h"

QString ServiceRabbitLinkRegistry::terminalId() const {
    return sl<ServiceTerminals>()->terminalId();
}

std::optional<QString> ServiceRabbitLinkRegistry::pairedTerminalId() const {
    const auto& payload = sl<ServicePayloads>()->payload();
    if (!payload) return std::nullopt;
    return payload->payload.connection.terminalId;
}

void ServiceRabbitLinkRegistry::updateConfig(const TerminalConfigData& data) {
    sl<ServiceTerminals>()->updateConfig(data);
}

QCoro::Task<void> ServiceRabbitLinkRegistry::resubscribe() {
    // Success restarts the subscription timer, and no progress dialog is asked for. The answer is
    // dropped, but a failed subscribe throws through to the awaiting caller.
    co_await sl<ServiceTerminals>()->sendSubscribe(ServiceTerminals::sourceRabbitReconnect, true,
                                                   false, false);
}

void ServiceRabbitLinkRegistry::setContext(const AppContext& context) {
    sl<ServiceAppContext>()->setBrokerContext(context);
}
