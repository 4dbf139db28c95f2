#include "app/services/amqp_client_rabbitmq.h"

#include <amqp.h>
#include <amqp_tcp_socket.h>
#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <netdb.h>
#endif
#include <QFuture>
#include <QMetaObject>
#include <QPointer>
#include <QPromise>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <QCoro/QCoroFuture>

#include "app/services/amqp_port_probe.h"
#include "app/services/amqp_socket_open.h"
#include "support/utils/run_detached.h"

QString AmqpError::kindName(AmqpErrorKind kind) {
    switch (kind) {
        case AmqpErrorKind::connectionFailed:
            return QStringLiteral("ConnectionFailedException");
        case AmqpErrorKind::connection:
            return QStringLiteral("ConnectionException");
        case AmqpErrorKind::channel:
            return QStringLiteral("ChannelException");
        case AmqpErrorKind::fatal:
            return QStringLiteral("FatalException");
        case AmqpErrorKind::heartbeatFailed:
            return QStringLiteral("HeartbeatFailedException");
        case AmqpErrorKind::other:
            break;
    }
    return QStringLiteral("AmqpException");
}

namespace {

// How long the worker waits for a frame before it looks at its command queue again.
constexpr long kPollMicros = 20000;
constexpr int kSocketOpenSeconds = 5;
constexpr int kRpcTimeoutSeconds = 30;
// Deliveries handed to the owner's thread and not handled yet. Above this the worker stops
// reading, so a flood waits in the broker's queue (and TCP) instead of in our memory.
constexpr int kMaxInFlight = 64;

std::atomic<int> g_liveWorkers{0};

amqp_bytes_t bytes(const std::string& s) {
    return s.empty() ? amqp_empty_bytes : amqp_bytes_t{s.size(), const_cast<char*>(s.data())};
}

std::string str(amqp_bytes_t b) {
    return std::string(static_cast<const char*>(b.bytes), b.len);
}

QString statusText(int status) {
    return QString::fromUtf8(amqp_error_string2(status));
}

// A connection-level failure: the connection is gone after it.
struct ConnectionLost {
    AmqpError error;
    bool socketNotOpened = false;  // nobody accepted the TCP connection: the broker is away
};

struct Done {};

}  // namespace

// Owns the rabbitmq-c connection; lives on its own thread and knows nothing of the app. The
// thread is detached and holds the worker alive: nobody ever waits for it, as a socket open can
// take 5 seconds and an RPC 30.
class AmqpClientRabbitmq::Worker : public std::enable_shared_from_this<Worker> {
public:
    Worker(AmqpConnectionSettings settings, AmqpClientRabbitmq* owner)
        : m_settings(std::move(settings)), m_owner(owner) {
        ++g_liveWorkers;
    }
    ~Worker() { --g_liveWorkers; }

    void start() {
        std::thread([self = shared_from_this()] { self->run(); }).detach();
    }

    std::size_t waiting() {
        std::lock_guard lock(m_ownerMutex);
        return m_outbox.size();
    }

    // Returns at once: the worker closes its connection in its own time, pending operations
    // fail, and nothing it does from now on reaches the owner.
    void retire() {
        {
            std::lock_guard lock(m_ownerMutex);
            m_owner = nullptr;
        }
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_cv.notify_all();
    }

    // The value or the failure of one operation. Failures travel as values: a QFuture that
    // carries an exception turns "canceled" and its watcher never reports it finished.
    template <class T>
    struct Outcome {
        std::optional<T> value;
        std::optional<AmqpError> error;
        T take() {
            if (error) throw *error;
            return std::move(*value);
        }
    };

    // Runs `fn` on the worker; its result or AmqpError completes the future.
    template <class T, class Fn>
    QFuture<Outcome<T>> submit(Fn fn) {
        auto promise = std::make_shared<QPromise<Outcome<T>>>();
        promise->start();
        auto future = promise->future();
        auto command = [promise, fn = std::move(fn)](bool cancelled) mutable {
            Outcome<T> outcome;
            try {
                if (cancelled)
                    throw AmqpError(AmqpErrorKind::other, QStringLiteral("client closed"));
                outcome.value = fn();
            } catch (const ConnectionLost& lost) {
                outcome.error = lost.error;
            } catch (const AmqpError& e) {
                outcome.error = e;
            } catch (const std::exception& e) {
                outcome.error = AmqpError(AmqpErrorKind::other, QString::fromUtf8(e.what()));
            }
            promise->addResult(std::move(outcome));
            promise->finish();
        };
        bool cancelled = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                cancelled = true;
            else
                m_queue.push_back(std::move(command));
        }
        if (cancelled)
            command(true);
        else
            m_cv.notify_all();
        return future;
    }

    // --- worker thread only below ---

    std::shared_ptr<AmqpChannel> openChannel() {
        ensureConnected();
        const int id = m_nextChannel++;
        amqp_channel_open(m_conn, amqp_channel_t(id));
        check(amqp_get_rpc_reply(m_conn), id, "channel.open");
        return std::make_shared<AmqpChannel>(id);
    }

    void closeChannel(int id) {
        if (!m_conn) return;
        dropConsumersOf(id);
        check(amqp_channel_close(m_conn, amqp_channel_t(id), AMQP_REPLY_SUCCESS), id,
              "channel.close");
    }

    void declareExchange(int ch, const AmqpExchangeDeclaration& d) {
        requireConnection();
        const std::string name = d.name.toStdString(), type = d.type.toStdString();
        amqp_exchange_declare(m_conn, amqp_channel_t(ch), bytes(name), bytes(type), d.passive,
                              d.durable, d.autoDelete, d.internal, amqp_empty_table);
        check(amqp_get_rpc_reply(m_conn), ch, "exchange.declare");
    }

    QString declareQueue(int ch, const AmqpQueueDeclaration& d) {
        requireConnection();
        const std::string name = d.name.toStdString();
        auto* ok = amqp_queue_declare(m_conn, amqp_channel_t(ch), bytes(name), d.passive, d.durable,
                                      d.exclusive, d.autoDelete, amqp_empty_table);
        check(amqp_get_rpc_reply(m_conn), ch, "queue.declare");
        return ok ? QString::fromStdString(str(ok->queue)) : d.name;
    }

    void bindQueue(int ch, const QString& queue, const QString& exchange, const QString& key) {
        requireConnection();
        const std::string q = queue.toStdString(), e = exchange.toStdString(),
                          k = key.toStdString();
        amqp_queue_bind(m_conn, amqp_channel_t(ch), bytes(q), bytes(e), bytes(k), amqp_empty_table);
        check(amqp_get_rpc_reply(m_conn), ch, "queue.bind");
    }

    QString consume(int ch, const QString& queue, const AmqpConsumeOptions& o) {
        requireConnection();
        const std::string q = queue.toStdString(), tag = o.consumerTag.toStdString();
        auto* ok = amqp_basic_consume(m_conn, amqp_channel_t(ch), bytes(q), bytes(tag), o.noLocal,
                                      o.noAck, o.exclusive, amqp_empty_table);
        check(amqp_get_rpc_reply(m_conn), ch, "basic.consume");
        const QString consumerTag =
            ok ? QString::fromStdString(str(ok->consumer_tag)) : o.consumerTag;
        m_consumers[consumerTag] = ch;
        return consumerTag;
    }

private:
    using Command = std::function<void(bool cancelled)>;

    void run() {
        for (;;) {
            Command command;
            bool cancelled = false;
            {
                std::unique_lock lock(m_mutex);
                if (m_queue.empty() && !m_stopping && !m_conn) {
                    m_cv.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                }
                if (!m_queue.empty()) {
                    command = std::move(m_queue.front());
                    m_queue.pop_front();
                    cancelled = m_stopping;
                } else if (m_stopping) {
                    break;
                }
            }
            if (command) {
                command(cancelled);
            } else if (m_conn && m_inFlight.load() >= kMaxInFlight) {
                waitForDrain();
            } else if (m_conn) {
                pollFrames();
            }
        }
        // Quietly: nobody listens any more.
        if (m_conn) {
            m_consumers.clear();
            amqp_connection_close(m_conn, AMQP_REPLY_SUCCESS);
            destroyConnection();
        }
    }

    // Lets the owner catch up; heartbeats still go out meanwhile, as nothing else is sent.
    void waitForDrain() {
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait_for(lock, std::chrono::milliseconds(50), [this] {
                return m_stopping || !m_queue.empty() || m_inFlight.load() < kMaxInFlight;
            });
        }
        sendHeartbeatIfDue();
    }

    // Ours go out at half the negotiated period whatever rabbitmq-c was told about its own.
    void sendHeartbeatIfDue() {
        if (!m_conn || m_heartbeatSendEvery.count() <= 0 ||
            std::chrono::steady_clock::now() - m_lastHeartbeat < m_heartbeatSendEvery)
            return;
        amqp_frame_t frame{};
        frame.frame_type = AMQP_FRAME_HEARTBEAT;
        frame.channel = 0;
        if (amqp_send_frame(m_conn, &frame) != AMQP_STATUS_OK) {
            connectionLost(
                AmqpError(AmqpErrorKind::connection, QStringLiteral("heartbeat send failed")),
                true);
            return;
        }
        m_lastHeartbeat = std::chrono::steady_clock::now();
    }

    void delivered() {
        if (m_inFlight.fetch_sub(1) == kMaxInFlight) m_cv.notify_all();
    }

    bool stopping() {
        std::lock_guard lock(m_mutex);
        return m_stopping;
    }

    // Hands `fn(owner)` to the owner's thread while this worker still serves it: nothing is
    // posted once the worker is retired. The lock keeps the owner from being destroyed between
    // the check and the post; Qt drops the queued call when the owner goes before it runs.
    // Calls run in order, one per turn of the owner's event loop (only from drainOne, so a call
    // may use the worker through a plain pointer; a strong one would keep it alive in a cycle): a
    // burst of deliveries is handled a context at a time with the loop between them, so the views
    // each context replaced are freed before the next is built, and frames and input are not held
    // back.
    template <class Fn>
    void post(Fn fn) {
        std::lock_guard lock(m_ownerMutex);
        if (!m_owner) return;
        m_outbox.emplace_back(std::move(fn));
        if (!m_drainPending) {
            m_drainPending = true;
            scheduleDrain(m_owner);
        }
    }

    // Under m_ownerMutex.
    void scheduleDrain(AmqpClientRabbitmq* owner) {
        QMetaObject::invokeMethod(
            owner, [owner, self = shared_from_this()] { self->drainOne(owner); },
            Qt::QueuedConnection);
    }

    // On the owner's thread. Calls posted before a retirement still run, as they always did.
    void drainOne(AmqpClientRabbitmq* owner) {
        std::function<void(AmqpClientRabbitmq*)> fn;
        {
            std::lock_guard lock(m_ownerMutex);
            if (m_outbox.empty()) {
                m_drainPending = false;
                return;
            }
            fn = std::move(m_outbox.front());
            m_outbox.pop_front();
        }
        const QPointer<AmqpClientRabbitmq> alive(owner);
        guardEntry("AmqpClientRabbitmq.post", fn, owner);
        std::lock_guard lock(m_ownerMutex);
        if (!alive || m_outbox.empty()) {
            m_drainPending = false;
            return;
        }
        // Queued behind whatever the call itself posted, deferred deletes included.
        scheduleDrain(owner);
    }

    void postConnected(bool connected) {
        post([connected, self = this](AmqpClientRabbitmq* owner) {
            // A retired worker's late word must not undo the state of its successor.
            if (owner->m_worker.get() == self) owner->m_connected = connected;
        });
    }

    void requireConnection() {
        if (!m_conn) throw AmqpError(AmqpErrorKind::connection, QStringLiteral("not connected"));
    }

    void ensureConnected() {
        if (m_conn) return;
        const int attempts = std::max(1, m_settings.maxConnectionAttempts);
        QString last;
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            if (stopping()) throw AmqpError(AmqpErrorKind::other, QStringLiteral("client closed"));
            bool away = false;
            try {
                connectOnce();
                postConnected(true);
                return;
            } catch (const ConnectionLost& lost) {
                last = lost.error.toString();
                away = lost.socketNotOpened;
            }
            if (attempt < attempts) waitBeforeNextAttempt(away);
        }
        throw AmqpError(AmqpErrorKind::connectionFailed,
                        QStringLiteral("could not connect to %1:%2 after %3 attempts (%4)")
                            .arg(m_settings.host)
                            .arg(m_settings.port)
                            .arg(attempts)
                            .arg(last));
    }

    // The retry table's wait between attempts. After an attempt that found nobody listening,
    // the port is probed every brokerProbePeriod and the wait ends once it accepts: a broker
    // back from a restart is used at once. One that accepts TCP and then fails us keeps the
    // whole wait, so nobody is hammered.
    void waitBeforeNextAttempt(bool brokerAway) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + m_settings.reconnectWaitTime;
        const Millis period = m_settings.brokerProbePeriod;
        const bool probing = brokerAway && period.count() > 0;
        for (;;) {
            const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
            if (left.count() <= 0) return;
            {
                std::unique_lock lock(m_mutex);
                if (m_cv.wait_for(lock, probing ? std::min(left, period) : left,
                                  [this] { return m_stopping; }))
                    return;
            }
            if (probing && Clock::now() < deadline && portAccepts(period)) {
                // Every display saw the broker come back at about the same moment: spread
                // their connects over a second.
                std::unique_lock lock(m_mutex);
                m_cv.wait_for(lock, ProbedWait::returnJitter(), [this] { return m_stopping; });
                return;
            }
        }
    }

    // One TCP connect to the broker's port on each of its addresses until one accepts, closed at
    // once; no AMQP is spoken. Any node of the cluster coming back counts.
    bool portAccepts(Millis timeout) const {
        const auto ms = std::min<long long>(timeout.count(), 1000);
        for (const std::string& address : resolve()) {
            amqp_connection_state_t probe = amqp_new_connection();
            amqp_socket_t* socket = amqp_tcp_socket_new(probe);
            timeval openTimeout{long(ms / 1000), long((ms % 1000) * 1000)};
            const bool accepted =
                socket && amqp_socket_open_noblock(socket, address.c_str(), m_settings.port,
                                                   &openTimeout) == AMQP_STATUS_OK;
            amqp_destroy_connection(probe);
            if (accepted) return true;
        }
        return false;
    }

    // The addresses the broker's host name stands for, in the resolver's order: a cluster behind
    // one name is tried node by node.
    std::vector<std::string> resolve() const {
        if (m_settings.resolveHost) {
            std::vector<std::string> out;
            for (const QString& a : m_settings.resolveHost(m_settings.host))
                out.push_back(a.toStdString());
            return out;
        }
        const std::string host = m_settings.host.toStdString();
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        std::vector<std::string> out;
        if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return out;
        for (addrinfo* a = found; a; a = a->ai_next) {
            char text[INET6_ADDRSTRLEN] = {};
            if (getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0,
                            NI_NUMERICHOST) != 0)
                continue;
            if (std::find(out.begin(), out.end(), text) == out.end()) out.emplace_back(text);
        }
        freeaddrinfo(found);
        return out;
    }

    // Opens a socket on the next node that takes one, starting after the node that last failed
    // or dropped us. Every node away: the broker is away.
    void openSocket() {
        const std::vector<std::string> addresses = resolve();
        if (addresses.empty()) {
            throw ConnectionLost{
                AmqpError(AmqpErrorKind::connection,
                          QStringLiteral("cannot resolve host [%1]").arg(m_settings.host)),
                true};
        }
        QStringList failures;
        bool allAway = true;
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            const std::size_t at = (m_nextAddress + i) % addresses.size();
            m_conn = amqp_new_connection();
            const AmqpSocketOpened opened =
                amqpOpenSocket(m_conn, m_settings, addresses[at], kSocketOpenSeconds);
            if (opened.ok) {
                // A failure from here on moves the next attempt on to the next node.
                m_nextAddress = at + 1;
                return;
            }
            destroyConnection();
            allAway = allAway && opened.unreachable;
            failures << (addresses.size() == 1 ? opened.failure
                                               : QString::fromStdString(addresses[at]) +
                                                     QStringLiteral(": ") + opened.failure);
        }
        throw ConnectionLost{
            AmqpError(AmqpErrorKind::connection, failures.join(QStringLiteral("; "))), allAway};
    }

    // One attempt. A refusal by the broker (wrong login, unknown vhost) or an unsupported
    // mechanism is final and thrown as AmqpError; anything on the socket is worth retrying.
    void connectOnce() {
        openSocket();
        timeval rpcTimeout{kRpcTimeoutSeconds, 0};
        amqp_set_rpc_timeout(m_conn, &rpcTimeout);
        amqp_set_handshake_timeout(m_conn, &rpcTimeout);

        // Ask the broker to say "access refused" instead of just dropping the socket, and to
        // tell us when it cancels our consumer (queue deleted, node gone): without that a
        // consumer can vanish under a connection whose heartbeats still look healthy.
        amqp_table_entry_t capability[2];
        capability[0].key = amqp_cstring_bytes("authentication_failure_close");
        capability[0].value.kind = AMQP_FIELD_KIND_BOOLEAN;
        capability[0].value.value.boolean = 1;
        capability[1].key = amqp_cstring_bytes("consumer_cancel_notify");
        capability[1].value.kind = AMQP_FIELD_KIND_BOOLEAN;
        capability[1].value.value.boolean = 1;
        const std::string name = m_settings.connectionName.toStdString();
        amqp_table_entry_t props[2];
        props[0].key = amqp_cstring_bytes("connection_name");
        props[0].value.kind = AMQP_FIELD_KIND_UTF8;
        props[0].value.value.bytes = bytes(name);
        props[1].key = amqp_cstring_bytes("capabilities");
        props[1].value.kind = AMQP_FIELD_KIND_TABLE;
        props[1].value.value.table = amqp_table_t{2, capability};
        const amqp_table_t properties{2, props};

        const std::string vhost = m_settings.virtualHost.toStdString();
        const std::string user = m_settings.user.toStdString();
        const std::string password = m_settings.password.toStdString();
        const int heartbeat = int(m_settings.heartbeatPeriod.count());
        amqp_rpc_reply_t r = amqp_login_with_properties(
            m_conn, vhost.c_str(), m_settings.maxChannels, m_settings.maxFrameSize, heartbeat,
            &properties, AMQP_SASL_METHOD_PLAIN, user.c_str(), password.c_str());
        if (r.reply_type == AMQP_RESPONSE_NORMAL) {
            m_nextChannel = 1;
            allowMissedHeartbeats();
            return;
        }
        if (r.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION &&
            r.library_error == AMQP_STATUS_BROKER_UNSUPPORTED_SASL_METHOD) {
            destroyConnection();
            throw AmqpError(AmqpErrorKind::fatal, statusText(r.library_error));
        }
        if (r.reply_type == AMQP_RESPONSE_SERVER_EXCEPTION &&
            r.reply.id == AMQP_CONNECTION_CLOSE_METHOD) {
            const auto* m = static_cast<amqp_connection_close_t*>(r.reply.decoded);
            const QString text = QStringLiteral("%1 %2")
                                     .arg(m->reply_code)
                                     .arg(QString::fromStdString(str(m->reply_text)));
            amqp_connection_close_ok_t ok{};
            amqp_send_method(m_conn, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &ok);
            destroyConnection();
            throw AmqpError(AmqpErrorKind::connection, text);
        }
        const QString text = r.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION
                                 ? statusText(r.library_error)
                                 : QStringLiteral("login failed");
        destroyConnection();
        throw ConnectionLost{AmqpError(AmqpErrorKind::connection, text)};
    }

    // rabbitmq-c gives up after two silent heartbeat periods. It is told a longer period on our
    // side only, so it waits out maxMissedHeartbeats; the broker keeps the negotiated one, and
    // our own heartbeats still go out at half of that (sendHeartbeatIfDue).
    void allowMissedHeartbeats() {
        const int negotiated = amqp_get_heartbeat(m_conn);
        m_heartbeatSendEvery = std::chrono::milliseconds(negotiated * 500);
        m_lastHeartbeat = std::chrono::steady_clock::now();
        if (negotiated <= 0 || m_settings.maxMissedHeartbeats <= 2) return;
        const int local = (negotiated * m_settings.maxMissedHeartbeats + 1) / 2;
        amqp_tune_connection(m_conn, amqp_get_channel_max(m_conn), amqp_get_frame_max(m_conn),
                             local);
    }

    void destroyConnection() {
        if (!m_conn) return;
        amqp_destroy_connection(m_conn);
        m_conn = nullptr;
        postConnected(false);
    }

    // Turns a failed reply into AmqpError; a connection-level one also ends the connection.
    void check(amqp_rpc_reply_t r, int ch, const char* what) {
        switch (r.reply_type) {
            case AMQP_RESPONSE_NORMAL:
                return;
            case AMQP_RESPONSE_SERVER_EXCEPTION:
                if (r.reply.id == AMQP_CHANNEL_CLOSE_METHOD) {
                    const auto* m = static_cast<amqp_channel_close_t*>(r.reply.decoded);
                    AmqpError e(AmqpErrorKind::channel,
                                QStringLiteral("%1: %2 %3")
                                    .arg(QString::fromLatin1(what))
                                    .arg(m->reply_code)
                                    .arg(QString::fromStdString(str(m->reply_text))));
                    amqp_channel_close_ok_t ok{};
                    amqp_send_method(m_conn, amqp_channel_t(ch), AMQP_CHANNEL_CLOSE_OK_METHOD, &ok);
                    dropConsumersOf(ch);
                    throw e;
                }
                if (r.reply.id == AMQP_CONNECTION_CLOSE_METHOD) {
                    const auto* m = static_cast<amqp_connection_close_t*>(r.reply.decoded);
                    AmqpError e(AmqpErrorKind::connection,
                                QStringLiteral("%1: %2 %3")
                                    .arg(QString::fromLatin1(what))
                                    .arg(m->reply_code)
                                    .arg(QString::fromStdString(str(m->reply_text))));
                    amqp_connection_close_ok_t ok{};
                    amqp_send_method(m_conn, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &ok);
                    connectionLost(e, false);
                    throw e;
                }
                throw AmqpError(
                    AmqpErrorKind::other,
                    QStringLiteral("%1: unexpected server reply").arg(QString::fromLatin1(what)));
            case AMQP_RESPONSE_LIBRARY_EXCEPTION: {
                AmqpError e(r.library_error == AMQP_STATUS_HEARTBEAT_TIMEOUT
                                ? AmqpErrorKind::heartbeatFailed
                                : AmqpErrorKind::connection,
                            QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                                         statusText(r.library_error)));
                // rabbitmq-c leaves the connection unusable after a library failure.
                connectionLost(e, false);
                throw e;
            }
            case AMQP_RESPONSE_NONE:
                break;
        }
        throw AmqpError(AmqpErrorKind::other,
                        QStringLiteral("%1: no reply").arg(QString::fromLatin1(what)));
    }

    // The connection went away: tell the owner, end every consumer, drop the state.
    void connectionLost(const AmqpError& error, bool report) {
        if (report) {
            post([error](AmqpClientRabbitmq* owner) { Q_EMIT owner->connectionError(error); });
        }
        for (const auto& [tag, ch] : m_consumers) {
            post([tag = tag](AmqpClientRabbitmq* owner) { Q_EMIT owner->consumerEnded(tag); });
        }
        m_consumers.clear();
        destroyConnection();
    }

    void dropConsumersOf(int ch) {
        std::erase_if(m_consumers, [ch](const auto& kv) { return kv.second == ch; });
    }

    void pollFrames() {
        sendHeartbeatIfDue();
        if (!m_conn) return;
        amqp_maybe_release_buffers(m_conn);
        amqp_envelope_t envelope;
        timeval timeout{0, kPollMicros};
        amqp_rpc_reply_t r = amqp_consume_message(m_conn, &envelope, &timeout, 0);
        if (r.reply_type == AMQP_RESPONSE_NORMAL) {
            const QString tag = QString::fromStdString(str(envelope.consumer_tag));
            const QByteArray body(static_cast<const char*>(envelope.message.body.bytes),
                                  qsizetype(envelope.message.body.len));
            amqp_destroy_envelope(&envelope);
            ++m_inFlight;
            post([tag, body, self = this](AmqpClientRabbitmq* owner) {
                self->delivered();
                Q_EMIT owner->delivered(tag, body);
            });
            return;
        }
        if (r.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION &&
            r.library_error == AMQP_STATUS_TIMEOUT)
            return;
        if (r.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION &&
            r.library_error == AMQP_STATUS_UNEXPECTED_STATE) {
            handleOtherFrame();
            return;
        }
        const AmqpErrorKind kind = r.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION &&
                                           r.library_error == AMQP_STATUS_HEARTBEAT_TIMEOUT
                                       ? AmqpErrorKind::heartbeatFailed
                                       : AmqpErrorKind::connection;
        const QString text = r.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION
                                 ? statusText(r.library_error)
                                 : QStringLiteral("connection lost");
        connectionLost(AmqpError(kind, text), true);
    }

    // A frame that is not a delivery: the broker closing things, or cancelling a consumer.
    void handleOtherFrame() {
        amqp_frame_t frame;
        if (int st = amqp_simple_wait_frame(m_conn, &frame); st != AMQP_STATUS_OK) {
            connectionLost(
                AmqpError(st == AMQP_STATUS_HEARTBEAT_TIMEOUT ? AmqpErrorKind::heartbeatFailed
                                                              : AmqpErrorKind::connection,
                          statusText(st)),
                true);
            return;
        }
        if (frame.frame_type != AMQP_FRAME_METHOD) return;
        switch (frame.payload.method.id) {
            case AMQP_BASIC_CANCEL_METHOD: {
                const auto* m = static_cast<amqp_basic_cancel_t*>(frame.payload.method.decoded);
                const QString tag = QString::fromStdString(str(m->consumer_tag));
                m_consumers.erase(tag);
                post([tag](AmqpClientRabbitmq* owner) { Q_EMIT owner->consumerEnded(tag); });
                return;
            }
            case AMQP_CHANNEL_CLOSE_METHOD: {
                const auto* m = static_cast<amqp_channel_close_t*>(frame.payload.method.decoded);
                const AmqpError e(AmqpErrorKind::channel,
                                  QStringLiteral("%1 %2")
                                      .arg(m->reply_code)
                                      .arg(QString::fromStdString(str(m->reply_text))));
                const int ch = frame.channel;
                amqp_channel_close_ok_t ok{};
                amqp_send_method(m_conn, frame.channel, AMQP_CHANNEL_CLOSE_OK_METHOD, &ok);
                for (const auto& [tag, c] : m_consumers) {
                    if (c == ch)
                        post([tag = tag, e](AmqpClientRabbitmq* owner) {
                            Q_EMIT owner->consumerFailed(tag, e);
                        });
                }
                dropConsumersOf(ch);
                post([e](AmqpClientRabbitmq* owner) { Q_EMIT owner->connectionError(e); });
                return;
            }
            case AMQP_CONNECTION_CLOSE_METHOD: {
                const auto* m = static_cast<amqp_connection_close_t*>(frame.payload.method.decoded);
                const AmqpError e(AmqpErrorKind::connection,
                                  QStringLiteral("%1 %2")
                                      .arg(m->reply_code)
                                      .arg(QString::fromStdString(str(m->reply_text))));
                amqp_connection_close_ok_t ok{};
                amqp_send_method(m_conn, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &ok);
                connectionLost(e, true);
                return;
            }
            default:
                return;  // acks, returns and the like: we publish nothing
        }
    }

    const AmqpConnectionSettings m_settings;
    std::mutex m_ownerMutex;
    AmqpClientRabbitmq* m_owner;
    std::deque<std::function<void(AmqpClientRabbitmq*)>> m_outbox;  // under m_ownerMutex
    bool m_drainPending = false;                                    // under m_ownerMutex
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Command> m_queue;
    bool m_stopping = false;

    std::atomic<int> m_inFlight{0};
    amqp_connection_state_t m_conn = nullptr;
    std::chrono::steady_clock::time_point m_lastHeartbeat;
    std::chrono::milliseconds m_heartbeatSendEvery{0};
    int m_nextChannel = 1;
    std::size_t m_nextAddress = 0;
    std::map<QString, int> m_consumers;  // consumer tag -> channel
};

AmqpClientRabbitmq::AmqpClientRabbitmq(AmqpConnectionSettings settings, QObject* parent)
    : AmqpClient(parent), m_settings(std::move(settings)) {}

AmqpClientRabbitmq::~AmqpClientRabbitmq() {
    if (m_worker) m_worker->retire();
}

int AmqpClientRabbitmq::liveWorkers() {
    return g_liveWorkers.load();
}

int AmqpClientRabbitmq::waitingCalls() const {
    return m_worker ? int(m_worker->waiting()) : 0;
}

AmqpClientFactory AmqpClientRabbitmq::factory() {
    return [](const AmqpConnectionSettings& s) { return std::make_shared<AmqpClientRabbitmq>(s); };
}

std::shared_ptr<AmqpClientRabbitmq::Worker> AmqpClientRabbitmq::worker() {
    if (!m_worker) {
        m_worker = std::make_shared<Worker>(m_settings, this);
        m_worker->start();
    }
    return m_worker;
}

// The coroutines below keep the worker alive while they wait; they touch nothing else of the
// client after resuming, so a client dropped meanwhile is harmless. The futures are made before
// the co_await: g++ 12 destroys a closure temporary inside a co_await expression twice.
QCoro::Task<std::shared_ptr<AmqpChannel>> AmqpClientRabbitmq::channel() {
    auto worker = this->worker();
    auto future = worker->submit<std::shared_ptr<AmqpChannel>>(
        [w = worker.get()] { return w->openChannel(); });
    auto outcome = co_await future;
    co_return outcome.take();
}

QCoro::Task<void> AmqpClientRabbitmq::closeChannel(std::shared_ptr<AmqpChannel> channel) {
    auto worker = this->worker();
    const int id = channel ? channel->id() : 0;
    auto future = worker->submit<Done>([w = worker.get(), id] {
        w->closeChannel(id);
        return Done{};
    });
    auto outcome = co_await future;
    outcome.take();
}

// The connection and its worker are let go at once; a later call starts a fresh worker.
QCoro::Task<void> AmqpClientRabbitmq::close() {
    if (auto worker = std::exchange(m_worker, nullptr)) worker->retire();
    m_connected = false;
    co_return;
}

QCoro::Task<void> AmqpClientRabbitmq::declareExchange(std::shared_ptr<AmqpChannel> channel,
                                                      AmqpExchangeDeclaration declaration) {
    auto worker = this->worker();
    auto future = worker->submit<Done>([w = worker.get(), id = channel->id(), declaration] {
        w->declareExchange(id, declaration);
        return Done{};
    });
    auto outcome = co_await future;
    outcome.take();
}

QCoro::Task<QString> AmqpClientRabbitmq::declareQueue(std::shared_ptr<AmqpChannel> channel,
                                                      AmqpQueueDeclaration declaration) {
    auto worker = this->worker();
    auto future = worker->submit<QString>([w = worker.get(), id = channel->id(), declaration] {
        return w->declareQueue(id, declaration);
    });
    auto outcome = co_await future;
    co_return outcome.take();
}

QCoro::Task<void> AmqpClientRabbitmq::bindQueue(std::shared_ptr<AmqpChannel> channel, QString queue,
                                                QString exchange, QString routingKey) {
    auto worker = this->worker();
    auto future =
        worker->submit<Done>([w = worker.get(), id = channel->id(), queue, exchange, routingKey] {
            w->bindQueue(id, queue, exchange, routingKey);
            return Done{};
        });
    auto outcome = co_await future;
    outcome.take();
}

QCoro::Task<QString> AmqpClientRabbitmq::consume(std::shared_ptr<AmqpChannel> channel,
                                                 QString queue, AmqpConsumeOptions options) {
    auto worker = this->worker();
    auto future = worker->submit<QString>([w = worker.get(), id = channel->id(), queue, options] {
        return w->consume(id, queue, options);
    });
    auto outcome = co_await future;
    co_return outcome.take();
}
