// Time from a POS-side publish to EventAppContextChanged through the whole listener (rabbitmq-c
// worker, queued hand-over, decode, filters, context hand-off), beside the bare rabbitmq-c
// publish-to-receive time on the same private broker, in the same run. Also the resident
// memory high-water mark around a flood of 10 000 context messages. Last, 5 broker restarts
// (the node's app stopped for a second and started again): the time from the broker's return
// to the latest context applied through the reconnect and its resync.
//
//   bench_amqp_latency [rounds]      (default 1000; starts and stops its own broker node)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/models/rabbit.h"
#include "app/services/amqp_client_rabbitmq.h"
#include "app/services/service_app_context.h"
#include "app/services/service_connection_health.h"
#include "app/services/service_rabbit.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/tools/tools_event_bus.h"

#include <amqp.h>
#include <amqp_tcp_socket.h>

namespace {
// The node script, the publisher's login and the listener's config all take these three values, so
// they must stay the same in all three places.
const QString kUser = QStringLiteral("gs-bench");
const QString kPassword = QStringLiteral("gs-bench");
const QString kVhost = QStringLiteral("gs-bench");

// Runs the node script to its end and hands back its output, stdout and stderr together. It blocks
// this thread for up to 180 s without running the Qt event loop, so events queued for the main
// thread wait until it returns.
QString node(const QString& command, const QStringList& more = {}) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Starts from the full system environment, because setProcessEnvironment replaces the
    // inherited one and the script would otherwise lose PATH and the like.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GS_RABBIT_USER"), kUser);
    env.insert(QStringLiteral("GS_RABBIT_PASSWORD"), kPassword);
    env.insert(QStringLiteral("GS_RABBIT_VHOST"), kVhost);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(GS_RABBIT_NODE_SCRIPT),
            QStringList{command, QStringLiteral(GS_BENCH_RABBIT_DIR),
                        QString::number(GS_BENCH_RABBIT_PORT)} +
                more);
    p.waitForFinished(180000);
    return QString::fromUtf8(p.readAll()).trimmed();
}

// Opens a blocking connection with channel 1 ready, the channel the rest of this bench uses. A
// failure aborts, since no figure could be taken without it. The login asks for no channel limit,
// frames of up to 131072 bytes and no heartbeat: nothing would serve heartbeats while a connection
// sits idle between phases.
amqp_connection_state_t openConnection() {
    amqp_connection_state_t c = amqp_new_connection();
    amqp_socket_t* s = amqp_tcp_socket_new(c);
    if (amqp_socket_open(s, "127.0.0.1", GS_BENCH_RABBIT_PORT) != AMQP_STATUS_OK) std::abort();
    const auto r = amqp_login(c, kVhost.toStdString().c_str(), 0, 131072, 0, AMQP_SASL_METHOD_PLAIN,
                              kUser.toStdString().c_str(), kPassword.toStdString().c_str());
    if (r.reply_type != AMQP_RESPONSE_NORMAL) std::abort();
    amqp_channel_open(c, 1);
    if (amqp_get_rpc_reply(c).reply_type != AMQP_RESPONSE_NORMAL) std::abort();
    return c;
}

// The exchange name doubles as the routing key. The body is only borrowed for the call; the
// const_cast is there because amqp_bytes_t holds a non-const pointer. No publisher confirm is
// awaited, so returning means the message was handed to the socket, not that the broker has routed
// it.
void publish(amqp_connection_state_t c, const std::string& exchange, const QByteArray& body) {
    amqp_bytes_t b{size_t(body.size()), const_cast<char*>(body.constData())};
    amqp_basic_publish(c, 1, amqp_cstring_bytes(exchange.c_str()),
                       amqp_cstring_bytes(exchange.c_str()), 0, 0, nullptr, b);
}

// Builds the create_task envelope with the context as its payload. The date is a parameter because
// the flood needs dates that rise from message to message, and n goes into greetingText so that
// consecutive contexts differ.
QByteArray contextMessage(const QString& display, const QDateTime& createdAt, int n) {
    ordered_json context = ordered_json::object();
    context["terminalId"] = "POS-1";
    context["currentIikoScreen"] = "OrderEditScreen";
    context["orderOpened"] = true;
    context["greetingText"] = std::to_string(n);
    ordered_json data = ordered_json::object();
    data["id"] = "task";
    data["terminal_id"] = display.toStdString();
    data["component_key"] = "guest-screen-app";
    data["relative_expiration"] = 60;
    data["method"] = "gs_update_context";
    data["payload"] = context;
    data["created_at"] = createdAt.toString(Qt::ISODateWithMs).toStdString();
    ordered_json m = ordered_json::object();
    m["method"] = "create_task";
    m["data"] = data;
    return QByteArray::fromStdString(m.dump());
}

// Stands in for the terminal side of the listener: a fresh display id per run, a fixed paired POS,
// and contexts passed straight on to ServiceAppContext. The paired id must equal the terminalId
// written by contextMessage and by the restart phase.
struct Link : ServiceRabbitLink {
    QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString terminalId() const override { return id; }
    std::optional<QString> pairedTerminalId() const override { return QStringLiteral("POS-1"); }
    void updateConfig(const TerminalConfigData&) override {}
    // What the POS shows now: the answer of a resubscribe.
    std::optional<AppContext> latest;
    // Counts only contexts applied by resubscribe, not those arriving as broker messages, so the
    // restart phase can tell that the resync itself has run.
    int latestApplied = 0;
    // Does nothing until main fills latest, so the first start and the latency rounds get no extra
    // context. The counter goes up after setContext, so whoever waits on it finds the context
    // already handed over.
    QCoro::Task<void> resubscribe() override {
        if (latest) {
            setContext(*latest);
            ++latestApplied;
        }
        co_return;
    }
    void setContext(const AppContext& context) override {
        sl<ServiceAppContext>()->setContext(context);
    }
};

// Takes the samples by value because it sorts them. A quantile is the element at q times n,
// rounded down and capped at the last: with n=1000 the median is index 500 and p99 index 990,
// while with n=5 p99 is index 4, the same as the maximum.
void report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) {
        return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))];
    };
    std::printf("%-44s n=%zu  median %.3f ms  p99 %.3f ms  max %.3f ms\n", what, ms.size(), at(0.5),
                at(0.99), ms.back());
}

// The kernel's peak resident size, which does not fall when memory is freed. Two readings
// therefore differ only if the work between them went above the earlier peak. Returns -1 when the
// value cannot be read.
long vmHwmKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const auto& line : f.readAll().split('\n')) {
        // The label is 6 characters long: "VmHWM:   51234 kB" becomes "51234 kB" after the trim,
        // and its first word gives 51234.
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Runs this thread's event loop until done() holds. The condition is tested before the time, so
// one already met returns true at once; a time-out may be noticed about one tick late.
bool spin(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    QTimer tick;  // wakes the loop now and then for the time-out check
    tick.start(50);
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        // Blocks until something arrives: a busy loop would steal the CPU we are measuring.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and so ends up as 10 rounds, the least allowed.
    const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
    std::printf("%s\n", qPrintable(node(QStringLiteral("start"))));

    auto& r = ServiceRegistry::instance();
    r.registerSingleton<Scheduler>(std::make_shared<RealScheduler>());
    registerLogger(false);
    r.registerLazySingleton<ServiceConnectionHealth>(
        [] { return std::make_shared<ServiceConnectionHealth>(); });
    auto bus = std::make_shared<ToolsEventBus>();
    r.registerSingleton<ToolsEventBus>(bus);
    r.registerLazySingleton<ServiceAppContext>(
        [] { return std::make_shared<ServiceAppContext>(); });
    auto link = std::make_shared<Link>();
    // Raised once per applied context; the latency rounds and the flood both use it as their
    // finishing line.
    int events = 0;
    auto sub =
        bus->subscribe<EventAppContextChanged>([&](const EventAppContextChanged&) { ++events; });

    auto rabbit = std::make_shared<ServiceRabbit>(link, AmqpClientRabbitmq::factory());
    RabbitMQConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = QString::number(GS_BENCH_RABBIT_PORT);
    config.vhost = kVhost;
    config.user = kUser;
    config.password = kPassword;
    bool started = false;
    // The lambda captures nothing and takes its arguments by value, so the service and config live
    // in the coroutine's own frame across the suspension. The flag points into main, which waits
    // for it.
    auto start = [](std::shared_ptr<ServiceRabbit> s, RabbitMQConfig c,
                    bool* flag) -> QCoro::Task<void> {
        auto t = s->startListen(c);
        co_await t;
        *flag = true;
    };
    // The returned task can be dropped: a QCoro task starts at once and runs on without its
    // handle, driven by the event loop inside spin.
    start(rabbit, config, &started);
    if (!spin([&] { return started; }, 30000)) {
        std::printf("listener did not start\n");
        node(QStringLiteral("stop"));
        return 1;
    }

    amqp_connection_state_t pub = openConnection();
    const std::string routing = rabbit->routingName().toStdString();

    // Through the listener.
    std::vector<double> listener;
    QElapsedTimer clock;
    // 50 extra rounds come first and are not recorded, so the default of 1000 sends 1050 messages
    // and keeps 1000 samples.
    for (int i = 0; i < rounds + 50; ++i) {
        // Built before the clock starts, so serialising the message is not part of the latency.
        const QByteArray body = contextMessage(link->id, QDateTime::currentDateTimeUtc(), i);
        const int before = events;
        clock.start();
        publish(pub, routing, body);
        if (!spin([&] { return events > before; }, 5000)) {
            std::printf("lost message %d\n", i);
            break;
        }
        if (i >= 50)
            listener.push_back(double(clock.nsecsElapsed()) / 1e6);  // the first 50 warm up
    }

    // Bare rabbitmq-c: its own consumer on its own queue, blocking receive.
    amqp_connection_state_t sub2 = openConnection();
    const std::string exchange = "gs-bench-bare";
    amqp_exchange_declare(sub2, 1, amqp_cstring_bytes(exchange.c_str()),
                          amqp_cstring_bytes("direct"), 0, 0, 1, 0, amqp_empty_table);
    // An empty name lets the broker choose one. The reply's memory belongs to the connection, so q
    // is used for the bind and the consume before the loop starts releasing buffers.
    auto* q = amqp_queue_declare(sub2, 1, amqp_empty_bytes, 0, 0, 1, 0, amqp_empty_table);
    amqp_queue_bind(sub2, 1, q->queue, amqp_cstring_bytes(exchange.c_str()),
                    amqp_cstring_bytes(exchange.c_str()), amqp_empty_table);
    // Consumes without acknowledgements, which keeps ack traffic out of the bare figure.
    amqp_basic_consume(sub2, 1, q->queue, amqp_empty_bytes, 0, 1, 0, amqp_empty_table);
    std::vector<double> bare;
    for (int i = 0; i < rounds + 50; ++i) {
        const QByteArray body = contextMessage(link->id, QDateTime::currentDateTimeUtc(), i);
        clock.start();
        publish(pub, exchange, body);
        amqp_envelope_t env;
        // Gives back the memory of earlier frames, so the connection's buffers do not grow round
        // by round.
        amqp_maybe_release_buffers(sub2);
        if (amqp_consume_message(sub2, &env, nullptr, 0).reply_type != AMQP_RESPONSE_NORMAL) break;
        if (i >= 50) bare.push_back(double(clock.nsecsElapsed()) / 1e6);
        amqp_destroy_envelope(&env);
    }

    report("publish -> EventAppContextChanged", listener);
    report("bare rabbitmq-c publish -> receive", bare);

    // A flood: published as fast as the publisher can, handled by the listener.
    const long hwmBefore = vmHwmKb();
    const int flood = 10000;
    // Counted from the present value, since the latency rounds have already raised events.
    const int target = events + flood;
    // Dated after the latency rounds: older ones would be dropped as out of order.
    const QDateTime base = QDateTime::currentDateTimeUtc();
    clock.start();
    // Dates rise by 1 ms per message, the last one 9.999 s after base, so none is older than its
    // predecessor. The main event loop does not run here, and building the bodies is part of the
    // published time.
    for (int i = 0; i < flood; ++i)
        publish(pub, routing, contextMessage(link->id, base.addMSecs(i), i));
    const double publishedMs = double(clock.elapsed());
    const bool all = spin([&] { return events >= target; }, 120000);
    std::printf(
        "flood of %d: published in %.0f ms, %d handled in %.0f ms; VmHWM %ld kB before, %ld kB "
        "after\n",
        flood, publishedMs, flood - (target - events), double(clock.elapsed()), hwmBefore,
        vmHwmKb());

    // Both publisher connections are finished with, and the broker stops below would cut them
    // anyway.
    amqp_connection_close(sub2, AMQP_REPLY_SUCCESS);
    amqp_destroy_connection(sub2);
    amqp_connection_close(pub, AMQP_REPLY_SUCCESS);
    amqp_destroy_connection(pub);

    // Broker restarts.
    AppContext latest;
    latest.terminalId = QStringLiteral("POS-1");
    latest.currentIikoScreen = QStringLiteral("Latest");
    // From here on, each resubscribe applies this context.
    link->latest = latest;
    std::vector<double> restart;
    for (int run = 0; run < 5; ++run) {
        const int applied = link->latestApplied;
        node(QStringLiteral("ctl"), {QStringLiteral("stop_app")});
        // Lets the loop run so the loss can be noticed; otherwise the wait for a new context could
        // begin on the old connection.
        if (!spin([&] { return !rabbit->isConnected(); }, 30000)) {
            std::printf("restart %d: the loss was not noticed\n", run + 1);
            break;
        }
        QElapsedTimer outage;
        outage.start();
        // A pause that keeps the event loop running, unlike a sleep, so the listener goes on
        // working during the outage. The 2000 ms limit is only a backstop.
        spin([&] { return outage.elapsed() >= 1000; }, 2000);
        node(QStringLiteral("ctl"), {QStringLiteral("start_app")});
        // Starts once the start_app command has returned, so the broker's own start-up time is
        // left out.
        clock.start();
        if (!spin([&] { return link->latestApplied > applied; }, 180000)) {
            std::printf("restart %d: no context within 180 s\n", run + 1);
            break;
        }
        restart.push_back(double(clock.nsecsElapsed()) / 1e6);
        std::printf("restart %d: broker back -> latest context applied %.0f ms\n", run + 1,
                    restart.back());
    }
    // report reads the last element, so it needs at least one completed restart.
    if (!restart.empty()) report("broker back -> latest context applied", restart);

    bool stopped = false;
    auto stop = [](std::shared_ptr<ServiceRabbit> s, bool* flag) -> QCoro::Task<void> {
        auto t = s->onDispose();
        co_await t;
        *flag = true;
    };
    // The listener is disposed of while the broker is still up, and before its last reference here
    // and the registry go.
    stop(rabbit, &stopped);
    spin([&] { return stopped; }, 10000);
    rabbit.reset();
    r.reset();
    std::printf("%s\n", qPrintable(node(QStringLiteral("stop"))));
    // The exit code reflects the flood alone: 0 when all 10000 contexts were applied in time.
    return all ? 0 : 1;
}
