#pragma once

#include <amqp.h>
#include <QString>
#include <string>

#include "app/services/amqp_client.h"

// Opens the socket of one connection attempt on `address` (one of the addresses the broker's
// host name resolves to): plain TCP, or TLS with the broker's certificate checked against the
// CA and against the host name from the settings, never against the address.
struct AmqpSocketOpened {
    bool ok = false;
    // Nobody accepted the TCP connection there: that node is away.
    bool unreachable = false;
    QString failure;
};

AmqpSocketOpened amqpOpenSocket(amqp_connection_state_t conn,
                                const AmqpConnectionSettings& settings, const std::string& address,
                                int timeoutSeconds);
