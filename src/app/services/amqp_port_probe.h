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
// runs, the port is probed every 2 s; the wait is cut short when a probe is accepted after the
// broker was seen away (a refused probe, or the wait itself follows a failure to reach it). A
// broker that answers TCP but refuses us keeps the whole wait: nobody is hammered.
class ProbedWait {
public:
    static constexpr Millis kProbePeriod{2000};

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
