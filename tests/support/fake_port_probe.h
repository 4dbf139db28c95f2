#pragma once

#include <QString>
#include <functional>

#include "app/services/amqp_port_probe.h"

// Answers a port probe from a switch the test flips, at once; counts the probes. The real
// probe answers the same for an open and a closed port (test_rabbit_stale_order runs both).
class FakePortProbe : public AmqpPortProbe {
public:
    bool accepting = false;
    int probes = 0;
    QString lastHost;
    int lastPort = 0;

    void probe(const QString& host, int port, std::function<void(bool accepted)> done) override {
        ++probes;
        lastHost = host;
        lastPort = port;
        done(accepting);
    }
};
