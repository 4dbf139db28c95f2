#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "support/utils/scheduler.h"

// Asks whether the broker's port accepts a TCP connection: one connect, closed at once, no AMQP.
// It is how a long wait between connection attempts notices the broker's return without
// knocking on a broker that is down.
class AmqpPortProbe {
public:
    virtual ~AmqpPortProbe() = default;
    // `done` runs later on the UI thread, exactly once, with whether the port accepted.
    virtual void probe(const QString& host, int port, std::function<void(bool accepted)> done) = 0;
};

// The production probe: a plain socket connect with a short time-out.
class AmqpPortProbeTcp : public AmqpPortProbe {
public:
    static constexpr Millis kTimeout{1000};
    void probe(const QString& host, int port, std::function<void(bool accepted)> done) override;
};

// A wait between broker connection attempts that ends early once the broker is back. While it
// runs, the port is probed periodically; the wait is cut short when a probe is accepted after the
// broker was seen away (a refused probe, or the wait itself follows a failure to reach it). A
// broker that answers TCP but refuses us keeps the whole wait: nobody is hammered.
class ProbedWait {
public:
    // The broker gets 2 s after a connect before anything is declared, so the probe has to notice
    // its return well within a second for the context to be back within 3 s.
    static constexpr Millis kDefaultProbePeriod{500};
    static constexpr Millis kMinProbePeriod{100};
    // Once the broker is back, each display waits a random part of this before it connects,
    // so a fleet does not arrive in one instant.
    static constexpr Millis kMaxReturnJitter{1000};
    static Millis returnJitter();
    // From the settings ("link/broker_probe_interval_ms"), else the default.
    static Millis probePeriod();

    ProbedWait() = default;
    ~ProbedWait() { cancel(); }
    ProbedWait(const ProbedWait&) = delete;
    ProbedWait& operator=(const ProbedWait&) = delete;

    // Without a probe in the service registry this is a plain timer.
    void start(Scheduler& scheduler, Millis delay, const QString& host, int port,
               bool brokerSeenAway, std::function<void()> fire);
    void cancel();
    bool isActive() const;
    // The wait ended early on a probe (for log lines and tests).
    bool wasCutShort() const { return m_cutShort; }

private:
    struct State;
    std::shared_ptr<State> m_state;
    bool m_cutShort = false;
};
