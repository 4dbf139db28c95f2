/*
 * Times the wait between broker connection attempts and lets it end early. A probe makes one TCP
 * connect and reports whether it was accepted. A wait runs a timer for the full delay and, for
 * longer delays, periodic probes beside it; their callbacks hold the shared state weakly and do
 * nothing once it is inactive. After the broker has been seen away, an accepted probe swaps the
 * rest of the delay for a short random one.
 */
#include "app/services/amqp_port_probe.h"

#include <QTcpSocket>
#include <QTimer>
#include <random>

#include "configs/config.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/utils/run_detached.h"

void AmqpPortProbeTcp::probe(const QString& host, int port,
                             std::function<void(bool accepted)> done) {
    // No parent owns the socket; finish() disposes of it, through deleteLater() because it can run
    // inside one of the socket's own signals.
    auto* socket = new QTcpSocket();
    auto finished = std::make_shared<bool>(false);
    auto finish = [socket, finished, done = std::move(done)](bool accepted) {
        // Connect, error and time-out can each reach finish(); the shared flag lets the first
        // report and turns later ones away.
        if (std::exchange(*finished, true)) return;
        socket->abort();
        socket->deleteLater();
        done(accepted);
    };
    QObject::connect(socket, &QTcpSocket::connected, socket,
                     guarded("AmqpPortProbeTcp.connected", [finish] { finish(true); }));
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     guarded("AmqpPortProbeTcp.error",
                             [finish](QAbstractSocket::SocketError) { finish(false); }));
    QTimer::singleShot(kTimeout, socket,
                       guarded("AmqpPortProbeTcp.timeout", [finish] { finish(false); }));
    socket->connectToHost(host, quint16(port));
}

// Empty text quietly gives 500 ms and "250" is taken as it is, while "50" or a non-number is
// logged and replaced by 500.
Millis ProbedWait::probePeriod() {
    const QString text =
        sl<Config>()->value(QStringLiteral("link/broker_probe_interval_ms")).trimmed();
    if (text.isEmpty()) return kDefaultProbePeriod;
    bool ok = false;
    const int ms = text.toInt(&ok);
    if (!ok || ms < int(kMinProbePeriod.count())) {
        logE(QStringLiteral("Настройка link/broker_probe_interval_ms не число миллисекунд от 100 "
                            "value[") +
             text + QStringLiteral("], берем 500"));
        return kDefaultProbePeriod;
    }
    return Millis(ms);
}

Millis ProbedWait::returnJitter() {
    thread_local std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<int> pick(0, int(kMaxReturnJitter.count()));
    return Millis(pick(rng));
}

struct ProbedWait::State {
    bool active = true;
    bool seenAway = false;
    // Keeps probes from overlapping: one may last 1000 ms, so with a 500 ms period ticks arrive
    // while it is still out.
    bool probing = false;
    TimerHandle timer;
    TimerHandle probeTimer;
    std::function<void()> fire;
};

void ProbedWait::start(Scheduler& scheduler, Millis delay, const QString& host, int port,
                       bool brokerSeenAway, std::function<void()> fire) {
    cancel();
    m_cutShort = false;
    auto state = std::make_shared<State>();
    state->seenAway = brokerSeenAway;
    state->fire = std::move(fire);
    m_state = state;
    std::weak_ptr<State> weak = state;
    auto end = [weak] {
        auto s = weak.lock();
        if (!s || !s->active) return;
        s->active = false;
        s->probeTimer.cancel();
        // The state is already inactive and the callback moved out, so fn can start() or cancel()
        // this same wait while it runs.
        auto fn = std::move(s->fire);
        if (fn) fn();
    };
    state->timer = scheduler.singleShot(delay, end);

    auto& registry = ServiceRegistry::instance();
    const Millis period = probePeriod();
    // A wait shorter than one probe period has nothing to gain from probing.
    if (delay <= period) return;
    std::shared_ptr<AmqpPortProbe> probe = registry.get<AmqpPortProbe>();
    state->probeTimer =
        scheduler.periodic(period, [weak, probe, host, port, end, this, &scheduler] {
            auto s = weak.lock();
            if (!s || !s->active || s->probing) return;
            s->probing = true;
            probe->probe(host, port, [weak, end, this, &scheduler](bool accepted) {
                auto s = weak.lock();
                if (!s || !s->active) return;
                s->probing = false;
                if (!accepted) {
                    s->seenAway = true;
                    return;
                }
                // No absence was seen, so an open port is no sign of a return and the full delay
                // stands.
                if (!s->seenAway) return;
                s->timer.cancel();
                s->probeTimer.cancel();
                // The wait object is touched only past the active check, since its destructor runs
                // cancel(), which clears that flag.
                m_cutShort = true;
                s->timer = scheduler.singleShot(returnJitter(), end);
            });
        });
}

void ProbedWait::cancel() {
    if (!m_state) return;
    m_state->active = false;
    m_state->timer.cancel();
    m_state->probeTimer.cancel();
    m_state->fire = nullptr;
    m_state.reset();
}

bool ProbedWait::isActive() const {
    return m_state && m_state->active;
}
