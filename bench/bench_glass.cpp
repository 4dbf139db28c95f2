// The display as it runs (App::start, the stand-in back end, a private broker, a real window)
// measured from the outside in, each figure beside a bare baseline taken in the same process:
//
//   bench_glass glass <rounds>   publish -> first frame swapped that shows it (order of 20 lines),
//                                beside bare rabbitmq-c publish-to-receive plus one frame of a
//                                bare Qt Quick window
//   bench_glass pixels <rounds>  publish -> changed pixels of the order panel, read back from the
//                                X server by a probe process of its own (pixel_probe), for new
//                                orders of 20, 100 and 300 lines and for a change of one line of
//                                a 300-line order, each round also with its frame swap; beside the
//                                bare publish-to-receive plus a bare window's colour change seen
//                                by the same probe
//   bench_glass memory <count>   resident memory with an order shown, and its growth after
//                                <count> messages alternating between two orders
//   bench_glass cpu <idleSec> <workSec>   CPU of the idle carousel and of the working layout
//   bench_glass start            process start -> first frame of the home screen (paired)
//   bench_glass bare-start       the same for a bare Qt Quick window of the same size
//   bench_glass qml-start        the same for the least a QML view costs: an engine loading a
//                                full-screen window with one line of text (a reference only)
//   bench_glass bare-memory      resident memory of that bare window, steady
//
// Results go to standard output as "RESULT <key> <value>" lines; scripts/bench builds the table.
// The start payload comes as the last argument, the settings through GS_CONFIG_FILE, the broker
// through GS_BENCH_RABBIT_* (the POS side publishes with rabbitmq-c like the plug-in does).

#include <amqp.h>
#include <amqp_tcp_socket.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/services/service_app_context.h"
#include "app/services/service_connection_health.h"
#include "app/services/service_rabbit.h"
#include "app/services/service_terminals.h"
#include "configs/config_product.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/tools/tools_event_bus.h"
#include "support/utils/run_detached.h"

Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Process start, from the kernel's own record (clock ticks since boot).
double msSinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly)) return -1;
    const QByteArray s = stat.readAll();
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();  // field 22 of the whole line
    const double up = uptime.readAll().split(' ').first().toDouble();
    return (up - startTicks / double(sysconf(_SC_CLK_TCK))) * 1000.0;
}

// What the log viewer's bounded cache holds, in kB of text.
double logCacheKb() {
    auto& r = ServiceRegistry::instance();
    if (!r.isRegistered<LimitedConsoleOutput>()) return 0;
    qint64 chars = 0;
    for (const auto& record : r.get<LimitedConsoleOutput>()->getCash()) {
        chars += record.message.size() + (record.error ? record.error->size() : 0);
        for (const auto& line : record.lines) chars += line.size();
    }
    return double(chars) * sizeof(QChar) / 1024.0;
}

long rssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const auto& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void result(const char* key, double value) {
    std::printf("RESULT %s %.3f\n", key, value);
    std::fflush(stdout);
}

bool spin(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    QTimer tick;  // wakes the loop for the time-out check without busy waiting
    tick.start(20);
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void settle(int ms) {
    spin([] { return false; }, ms);
}

// The POS side: one blocking rabbitmq-c connection, as the plug-in would publish.
class Pos {
public:
    Pos() {
        m_conn = amqp_new_connection();
        amqp_socket_t* socket = amqp_tcp_socket_new(m_conn);
        const QByteArray host = qgetenv("GS_BENCH_RABBIT_HOST");
        if (amqp_socket_open(socket, host.isEmpty() ? "127.0.0.1" : host.constData(),
                             qEnvironmentVariableIntValue("GS_BENCH_RABBIT_PORT")) !=
            AMQP_STATUS_OK) {
            std::fprintf(stderr, "bench: broker not reachable\n");
            std::exit(2);
        }
        const auto r =
            amqp_login(m_conn, qgetenv("GS_BENCH_RABBIT_VHOST").constData(), 0, 131072, 0,
                       AMQP_SASL_METHOD_PLAIN, qgetenv("GS_BENCH_RABBIT_USER").constData(),
                       qgetenv("GS_BENCH_RABBIT_PASSWORD").constData());
        if (r.reply_type != AMQP_RESPONSE_NORMAL) {
            std::fprintf(stderr, "bench: broker login failed\n");
            std::exit(2);
        }
        amqp_channel_open(m_conn, 1);
        amqp_get_rpc_reply(m_conn);
    }
    ~Pos() {
        amqp_channel_close(m_conn, 1, AMQP_REPLY_SUCCESS);
        amqp_connection_close(m_conn, AMQP_REPLY_SUCCESS);
        amqp_destroy_connection(m_conn);
    }
    void publish(const std::string& exchange, const std::string& key, const std::string& body) {
        amqp_bytes_t b{body.size(), const_cast<char*>(body.data())};
        amqp_basic_publish(m_conn, 1, amqp_cstring_bytes(exchange.c_str()),
                           amqp_cstring_bytes(key.c_str()), 0, 0, nullptr, b);
    }
    // A private queue on the default exchange, consumed on this connection: the bare
    // publish-to-receive path.
    std::string declarePrivateQueue() {
        auto* ok = amqp_queue_declare(m_conn, 1, amqp_empty_bytes, 0, 0, 1, 1, amqp_empty_table);
        amqp_get_rpc_reply(m_conn);
        const std::string q(static_cast<const char*>(ok->queue.bytes), ok->queue.len);
        amqp_basic_consume(m_conn, 1, amqp_cstring_bytes(q.c_str()), amqp_empty_bytes, 0, 1, 0,
                           amqp_empty_table);
        amqp_get_rpc_reply(m_conn);
        return q;
    }
    bool receiveOne() {
        amqp_envelope_t envelope;
        amqp_maybe_release_buffers(m_conn);
        timeval timeout{5, 0};
        const auto r = amqp_consume_message(m_conn, &envelope, &timeout, 0);
        if (r.reply_type != AMQP_RESPONSE_NORMAL) return false;
        amqp_destroy_envelope(&envelope);
        return true;
    }

private:
    amqp_connection_state_t m_conn;
};

ordered_json line(int i, int round) {
    ordered_json product = {
        {"name", "Блюдо " + std::to_string(i) + " заказа " + std::to_string(round)},
        {"quantity", std::to_string(1 + i % 3)},
        {"price", std::to_string(150 + i) + ".00"},
        {"cost", std::to_string((150 + i) * (1 + i % 3)) + ".00"},
        {"modifiers", ordered_json::array()}};
    if (i % 4 == 0) {
        product["modifiers"].push_back(
            {{"name", "Соус"}, {"quantity", 1}, {"price", "30.00"}, {"cost", "30.00"}});
    }
    return {{"itemType", 0}, {"primary", product}, {"modifiers", ordered_json::array()}};
}

ordered_json orderContext(const QString& posTerminal, int round, int lines = 20) {
    ordered_json items = ordered_json::array();
    for (int i = 0; i < lines; ++i) items.push_back(line(i, round));
    ordered_json loyalty = {{"recommendations", ordered_json::array()},
                            {"promotions", ordered_json::array()},
                            {"loyaltyEnabled", false}};
    return {{"terminalId", posTerminal.toStdString()},
            {"currentIikoScreen", "OrderEditScreen"},
            {"orderOpened", true},
            {"order",
             {{"orderItems", items},
              {"id", "bench-order-" + std::to_string(round % 2)},
              {"number", std::to_string(round)},
              {"loyalty", loyalty},
              {"discountAmount", "0"},
              {"status", "New"}}}};
}

ordered_json idleContext(const QString& posTerminal, const QString& imageBase) {
    ordered_json images = ordered_json::array();
    for (const char* name : {"greeting-1", "greeting-2", "greeting-3"})
        images.push_back((imageBase + u'/' + QString::fromLatin1(name) + ".svg").toStdString());
    return {{"terminalId", posTerminal.toStdString()},
            {"currentIikoScreen", "OrderEditScreen"},
            {"orderOpened", false},
            {"greetingPromoImages", images}};
}

std::string message(const QString& display, const ordered_json& context) {
    ordered_json data = {
        {"id", "bench"},
        {"terminal_id", display.toStdString()},
        {"component_key", "guest-screen-app"},
        {"relative_expiration", 60},
        {"method", "gs_update_context"},
        {"payload", context},
        {"created_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()}};
    return ordered_json{{"method", "create_task"}, {"data", data}}.dump();
}

QQuickWindow* homeWindow() {
    auto* engine = App::engine();
    if (!engine || engine->rootObjects().isEmpty()) return nullptr;
    return qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
}

// The display through App::start, paired, connected and showing its first context.
struct RunningDisplay {
    QQuickWindow* window = nullptr;
    QString exchange;
    QString displayId;
    QString posTerminal;

    bool start(const QStringList& payloadArgs) {
        runDetached(App::start(std::make_shared<ConfigProduct>(), payloadArgs));
        if (!spin([&] { return (window = homeWindow()) && window->isExposed(); }, 60000))
            return false;
        auto& r = ServiceRegistry::instance();
        if (!spin([&] { return r.get<ServiceRabbit>()->isConnected(); }, 90000)) return false;
        exchange = r.get<ServiceRabbit>()->routingName();
        displayId = r.get<ServiceTerminals>()->terminalId();
        posTerminal = qEnvironmentVariable("GS_BENCH_POS_TERMINAL");
        // The first subscribe has answered, the consumer runs.
        return spin([] { return sl<ServiceAppContext>()->context() != nullptr; }, 30000);
    }
};

// Time from a change to the frame that shows it, for any window: armed after the change,
// the first frame synchronised after that, once swapped. Both signals may come from the render
// thread.
struct FrameWatch {
    std::atomic<bool> armed{false};
    std::atomic<bool> synced{false};
    std::atomic<bool> done{false};
    Clock::time_point swapped;
    explicit FrameWatch(QQuickWindow* w) {
        QObject::connect(
            w, &QQuickWindow::beforeSynchronizing, w,
            [this] {
                if (armed) synced = true;
            },
            Qt::DirectConnection);
        QObject::connect(
            w, &QQuickWindow::frameSwapped, w,
            [this] {
                if (synced && !done) {
                    swapped = Clock::now();
                    done = true;
                }
            },
            Qt::DirectConnection);
    }
    void arm() {
        synced = false;
        done = false;
        armed = true;
    }
    // Forgets the last frame too: a round must never be answered by the previous round's swap.
    void disarm() {
        armed = false;
        synced = false;
        done = false;
    }
};

struct Stats {
    double p50, p95, p99;
};
Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, size_t(q * double(v.size())))]; };
    return {at(0.5), at(0.95), at(0.99)};
}

// Publishes `context` and waits until the display has applied it; the time it was published.
struct Publisher {
    Pos pos;
    RunningDisplay& display;
    int applied = 0;
    std::shared_ptr<EventBusSubscriber> subscription;
    std::function<void()> onApplied;
    explicit Publisher(RunningDisplay& d) : display(d) {
        subscription = sl<ToolsEventBus>()->subscribe<EventAppContextChanged>(
            [this](const EventAppContextChanged&) {
                ++applied;
                if (onApplied) onApplied();
            });
    }
    ~Publisher() { sl<ToolsEventBus>()->unsubscribe(subscription); }
    // The broker message a POS sends for `context`; made before a round's clock starts, so a
    // big order's own serialising on the POS side is not counted as the display's.
    std::string body(const ordered_json& context) const {
        return message(display.displayId, context);
    }
    void send(const std::string& body) {
        const std::string e = display.exchange.toStdString();
        pos.publish(e, e, body);
    }
    void publish(const ordered_json& context) { send(body(context)); }
    bool publishAndWait(const ordered_json& context) {
        const int before = applied;
        publish(context);
        return spin([&] { return applied > before; }, 10000);
    }
};

int runGlass(RunningDisplay& d, int rounds) {
    Publisher pub(d);
    FrameWatch glass(d.window);
    pub.onApplied = [&] { glass.arm(); };

    // The bare baseline: a window of the same size, one colour change per round, and the
    // broker's round trip on a private queue of its own connection.
    QQuickWindow bare;
    bare.setGeometry(d.window->geometry());
    bare.show();
    spin([&] { return bare.isExposed(); }, 10000);
    FrameWatch bareFrame(&bare);
    Pos bareBroker;
    const std::string queue = bareBroker.declarePrivateQueue();
    settle(1000);

    std::vector<double> glassMs, baseMs, amqpMs, frameMs;
    for (int round = 0; round < rounds; ++round) {
        // The display.
        glass.disarm();
        const std::string body = pub.body(orderContext(d.posTerminal, round + 1));
        const auto t0 = Clock::now();
        pub.send(body);
        if (!spin([&] { return glass.done.load(); }, 10000)) {
            std::fprintf(stderr, "bench: round %d never reached the glass\n", round);
            return 3;
        }
        glass.disarm();
        glassMs.push_back(std::chrono::duration<double, std::milli>(glass.swapped - t0).count());

        // The bare path.
        const auto b0 = Clock::now();
        bareBroker.publish("", queue, "x");
        if (!bareBroker.receiveOne()) return 4;
        const double amqp = msSince(b0);
        bareFrame.arm();
        const auto f0 = Clock::now();
        bare.setColor(round % 2 ? Qt::white : Qt::lightGray);
        if (!spin([&] { return bareFrame.done.load(); }, 10000)) return 5;
        bareFrame.disarm();
        const double frame =
            std::chrono::duration<double, std::milli>(bareFrame.swapped - f0).count();
        amqpMs.push_back(amqp);
        frameMs.push_back(frame);
        baseMs.push_back(amqp + frame);
        settle(20);
    }
    const Stats g = stats(glassMs), b = stats(baseMs), a = stats(amqpMs), f = stats(frameMs);
    result("glass_p50", g.p50);
    result("glass_p95", g.p95);
    result("glass_p99", g.p99);
    result("base_p50", b.p50);
    result("base_p95", b.p95);
    result("base_p99", b.p99);
    result("base_amqp_p50", a.p50);
    result("base_frame_p50", f.p50);
    return 0;
}

int runMemory(RunningDisplay& d, int count) {
    Publisher pub(d);
    auto health = sl<ServiceConnectionHealth>();
    if (!pub.publishAndWait(orderContext(d.posTerminal, 1))) return 3;
    settle(3000);
    const long before = rssKb();
    result("rss_order_kb", double(before));
    const struct mallinfo2 start = mallinfo2();
    result("heap_in_use_start_kb", double(start.uordblks) / 1024.0);
    result("log_cache_start_kb", logCacheKb());
    // Two orders in turn, in batches the display keeps up with: the broker is not the subject.
    // Counted here: the health monitor's counters start again every half hour.
    const int base = pub.applied;
    const ordered_json a = orderContext(d.posTerminal, 1), b = orderContext(d.posTerminal, 2);
    constexpr int kBatch = 500;
    // A tenth in, whatever fills once (glyphs and layouts of the second order, bounded
    // caches) is full: growth from there on is what a long run keeps adding.
    const int warm = std::max(kBatch, count / 10);
    long afterWarmUp = -1;
    const auto appliedUpTo = [&](int target, int sent) {
        if (spin([&] { return pub.applied - base >= target; }, 120000)) return true;
        std::fprintf(stderr, "bench: the display stopped applying at %d of %d\n",
                     pub.applied - base, sent);
        return false;
    };
    for (int sent = 0; sent < count;) {
        const int n = std::min(kBatch, count - sent);
        for (int i = 0; i < n; ++i) pub.publish((sent + i) % 2 ? b : a);
        sent += n;
        if (afterWarmUp < 0 && sent >= warm && sent < count) {
            if (!appliedUpTo(sent, sent)) return 4;
            settle(3000);
            afterWarmUp = rssKb();
            result("rss_warm_kb", double(afterWarmUp));
        }
        if (!appliedUpTo(sent - kBatch, sent)) return 4;
    }
    if (!spin([&] { return pub.applied - base >= count; }, 120000)) {
        std::fprintf(stderr, "bench: %d of %d applied\n", pub.applied - base, count);
        return 4;
    }
    settle(3000);
    const long after = rssKb();
    result("rss_after_flood_kb", double(after));
    result("rss_growth_pct", 100.0 * double(after - before) / double(before));
    if (afterWarmUp > 0)
        result("rss_growth_after_warm_pct",
               100.0 * double(after - afterWarmUp) / double(afterWarmUp));
    // Where the growth sits: live heap, or free heap the allocator keeps.
    const struct mallinfo2 heap = mallinfo2();
    result("heap_in_use_kb", double(heap.uordblks) / 1024.0);
    result("heap_free_kb", double(heap.fordblks) / 1024.0);
    result("log_cache_kb", logCacheKb());
    if (qEnvironmentVariableIsSet("GS_BENCH_TRIM")) {
        malloc_trim(0);
        result("rss_after_trim_kb", double(rssKb()));
    }
    result("flood_applied", double(health->contextUpdates()));
    return 0;
}

int runCpu(RunningDisplay& d, int idleSec, int workSec) {
    Publisher pub(d);
    const QString images = qEnvironmentVariable("GS_BENCH_IMAGE_BASE");
    if (!pub.publishAndWait(idleContext(d.posTerminal, images))) {
        std::fprintf(stderr, "bench: the idle context was not applied\n");
        return 3;
    }
    settle(5000);
    double c0 = cpuSeconds();
    settle(idleSec * 1000);
    result("cpu_idle_pct", 100.0 * (cpuSeconds() - c0) / idleSec);
    if (!pub.publishAndWait(orderContext(d.posTerminal, 7))) {
        std::fprintf(stderr, "bench: the order was not applied\n");
        return 3;
    }
    settle(3000);
    c0 = cpuSeconds();
    settle(workSec * 1000);
    result("cpu_working_pct", 100.0 * (cpuSeconds() - c0) / workSec);
    return 0;
}

// The outside probe: its own process, reading the X server's pixels (pixel_probe).
class PixelProbe {
public:
    ~PixelProbe() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.write("quit\n");
        if (!m_process.waitForFinished(3000)) m_process.kill();
    }
    bool start(const QRect& screenRect) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/pixel_probe"),
            {QString::number(screenRect.x()), QString::number(screenRect.y()),
             QString::number(screenRect.width()), QString::number(screenRect.height())});
        return m_process.waitForStarted(5000);
    }
    // Waits, the display's loop running, until the rectangle is still and watched.
    bool arm() {
        m_process.write("arm\n");
        return line(10000) == "armed";
    }
    // When the pixels changed, on this process's steady clock, and the probe's read interval.
    std::optional<std::pair<Clock::time_point, double>> changed() {
        const QList<QByteArray> parts = line(15000).split(' ');
        if (parts.size() != 4 || parts[0] != "changed") return std::nullopt;
        return std::make_pair(Clock::time_point(std::chrono::nanoseconds(parts[1].toLongLong())),
                              parts[3].toDouble());
    }

private:
    QByteArray line(int timeoutMs) {
        if (!spin([&] { return m_process.canReadLine(); }, timeoutMs)) return {};
        return m_process.readLine().trimmed();
    }
    QProcess m_process;
};

QQuickItem* findNamed(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findNamed(child, name)) return found;
    }
    return nullptr;
}

double ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

int runPixels(RunningDisplay& d, int rounds) {
    Publisher pub(d);
    FrameWatch glass(d.window);
    pub.onApplied = [&] { glass.arm(); };
    int serial = 0;
    if (!pub.publishAndWait(orderContext(d.posTerminal, ++serial))) return 3;
    settle(500);
    // The order panel only: the other panel may animate on its own.
    QQuickItem* panel = findNamed(d.window->contentItem(), QStringLiteral("WidgetOrder"));
    if (!panel) {
        std::fprintf(stderr, "bench: no order panel on screen\n");
        return 3;
    }
    const QRectF scene = panel->mapRectToScene(panel->boundingRect());
    const QRect watched(d.window->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    PixelProbe probe;
    if (!probe.start(watched)) {
        std::fprintf(stderr, "bench: pixel_probe did not start\n");
        return 6;
    }
    std::vector<double> readUs;
    struct Case {
        const char* key;
        int lines;
        bool oneLine;
    };
    for (const Case c : {Case{"l20", 20, false}, Case{"l100", 100, false}, Case{"l300", 300, false},
                         Case{"c300", 300, true}}) {
        const int base = ++serial;
        if (c.oneLine && !pub.publishAndWait(orderContext(d.posTerminal, base, c.lines))) return 3;
        std::vector<double> pixelMs, swapMs;
        for (int round = 0; round < rounds; ++round) {
            glass.disarm();
            if (!probe.arm()) {
                std::fprintf(stderr, "bench: pixel_probe did not arm\n");
                return 7;
            }
            ordered_json context;
            if (c.oneLine) {
                // The same order with its newest line renamed: totals and title stay.
                context = orderContext(d.posTerminal, base, c.lines);
                context["order"]["orderItems"][c.lines - 1]["primary"]["name"] =
                    "Блюдо, вариант " + std::to_string(round);
            } else {
                context = orderContext(d.posTerminal, ++serial, c.lines);
            }
            const std::string body = pub.body(context);
            const auto t0 = Clock::now();
            pub.send(body);
            const auto seen = probe.changed();
            if (!seen) {
                std::fprintf(stderr, "bench: %s round %d never changed the pixels\n", c.key, round);
                return 8;
            }
            if (!spin([&] { return glass.done.load(); }, 10000)) return 8;
            glass.disarm();
            pixelMs.push_back(ms(t0, seen->first));
            swapMs.push_back(ms(t0, glass.swapped));
            readUs.push_back(seen->second);
        }
        const Stats p = stats(pixelMs), f = stats(swapMs);
        result((std::string("pixels_") + c.key + "_p50").c_str(), p.p50);
        result((std::string("pixels_") + c.key + "_p95").c_str(), p.p95);
        result((std::string("swap_") + c.key + "_p50").c_str(), f.p50);
        result((std::string("swap_") + c.key + "_p95").c_str(), f.p95);
    }

    // The bare path seen by the same probe: the broker's round trip on a private queue, then
    // a bare window over the display changes its colour.
    QQuickWindow bare;
    bare.setGeometry(d.window->geometry());
    bare.setColor(Qt::white);
    bare.show();
    bare.raise();
    spin([&] { return bare.isExposed(); }, 10000);
    FrameWatch bareFrame(&bare);
    Pos bareBroker;
    const std::string queue = bareBroker.declarePrivateQueue();
    settle(500);
    std::vector<double> barePixelMs, bareSwapMs;
    for (int round = 0; round < rounds; ++round) {
        if (!probe.arm()) return 7;
        const auto b0 = Clock::now();
        bareBroker.publish("", queue, "x");
        if (!bareBroker.receiveOne()) return 4;
        bareFrame.arm();
        bare.setColor(round % 2 ? Qt::white : Qt::lightGray);
        const auto seen = probe.changed();
        if (!seen || !spin([&] { return bareFrame.done.load(); }, 10000)) return 5;
        bareFrame.disarm();
        barePixelMs.push_back(ms(b0, seen->first));
        bareSwapMs.push_back(ms(b0, bareFrame.swapped));
        readUs.push_back(seen->second);
    }
    const Stats bp = stats(barePixelMs), bf = stats(bareSwapMs);
    result("pixels_bare_p50", bp.p50);
    result("pixels_bare_p95", bp.p95);
    result("swap_bare_p50", bf.p50);
    result("swap_bare_p95", bf.p95);
    result("probe_read_us", stats(readUs).p50);
    result("probe_area_px", double(watched.width()) * watched.height());
    return 0;
}

// Catches the first frame of the first Qt Quick window shown: its exposure is seen before the
// window handles it, so the frame it triggers cannot slip past. Timed twice: from the process's
// start (the kernel's record, in clock ticks) and, to the microsecond, from the application
// object, which splits what every start pays (loading the libraries, the platform) from what
// comes after.
class FirstFrame : public QObject {
public:
    std::atomic<bool> swapped{false};
    double at = -1;
    Clock::time_point appMade = Clock::now();
    double afterApp = -1;
    void report(const char* key) const {
        result(key, at);
        result((std::string(key) + "_after_app").c_str(), afterApp);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Expose && !m_hooked) {
            if (auto* w = qobject_cast<QQuickWindow*>(o)) {
                m_hooked = true;
                QObject::connect(
                    w, &QQuickWindow::frameSwapped, w,
                    [this] {
                        if (swapped.load()) return;
                        at = msSinceProcessStart();
                        afterApp = msSince(appMade);
                        swapped.store(true);
                    },
                    Qt::DirectConnection);
            }
        }
        return false;
    }

private:
    bool m_hooked = false;
};
}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("GS_BENCH_START_TRACE"))
        std::fprintf(stderr, "trace: application made at %.0f ms\n", msSinceProcessStart());
    QGuiApplication::setOrganizationName(QStringLiteral("GuestScreen"));
    QGuiApplication::setApplicationName(QStringLiteral("guest-screen"));
    QStringList args = QGuiApplication::arguments();
    args.removeFirst();
    const QString mode = args.value(0);
    FirstFrame first;
    app.installEventFilter(&first);

    if (mode == u"bare-start" || mode == u"bare-memory") {
        QQuickWindow bare;
        bare.setColor(Qt::white);
        if (const QScreen* screen = bare.screen()) bare.setGeometry(screen->geometry());
        bare.showFullScreen();
        if (!spin([&] { return first.swapped.load(); }, 30000)) return 3;
        if (mode == u"bare-start") {
            first.report("start_bare_ms");
        } else {
            settle(3000);
            result("rss_bare_kb", double(rssKb()));
            const double c0 = cpuSeconds();
            settle(10000);
            result("cpu_bare_pct", 100.0 * (cpuSeconds() - c0) / 10.0);
        }
        return 0;
    }

    if (mode == u"qml-start") {
        // What any first frame drawn by QML pays before the display's own work: the engine,
        // Qt Quick's types, the font database and one text.
        QQmlApplicationEngine engine;
        engine.loadData(
            "import QtQuick\n"
            "Window { visible: true; width: Screen.width; height: Screen.height; color: \"white\"\n"
            "  Text { text: \"Ваш заказ\"; font.pixelSize: 24 } }");
        if (engine.rootObjects().isEmpty()) return 3;
        if (!spin([&] { return first.swapped.load(); }, 30000)) return 3;
        first.report("start_qml_ms");
        return 0;
    }

    // Everything after the mode and its numbers is the start payload.
    int numbers = 1;
    while (numbers < args.size() && !args[numbers].startsWith(u'{')) ++numbers;
    const QStringList payload = args.mid(numbers);
    RunningDisplay display;
    if (mode == u"start") {
        runDetached(App::start(std::make_shared<ConfigProduct>(), payload));
        if (!spin([&] { return first.swapped.load(); }, 60000)) return 3;
        first.report("start_home_ms");
        if (qEnvironmentVariableIsSet("GS_BENCH_START_TRACE")) {
            const QDateTime now = QDateTime::currentDateTime();
            std::fprintf(stderr, "trace: process start %s, first frame %s\n",
                         qPrintable(now.addMSecs(qint64(-msSinceProcessStart()))
                                        .toString(QStringLiteral("hh:mm:ss.zzz"))),
                         qPrintable(now.addMSecs(qint64(first.at - msSinceProcessStart()))
                                        .toString(QStringLiteral("hh:mm:ss.zzz"))));
        }
        App::shutdown();
        return 0;
    }
    if (!display.start(payload)) {
        std::fprintf(stderr, "bench: the display did not get connected\n");
        return 2;
    }
    int code = 1;
    if (mode == u"glass") code = runGlass(display, args.value(1, QStringLiteral("500")).toInt());
    if (mode == u"pixels") code = runPixels(display, args.value(1, QStringLiteral("100")).toInt());
    if (mode == u"memory")
        code = runMemory(display, args.value(1, QStringLiteral("100000")).toInt());
    if (mode == u"cpu")
        code = runCpu(display, args.value(1, QStringLiteral("60")).toInt(),
                      args.value(2, QStringLiteral("30")).toInt());
    App::shutdown();
    return code;
}
