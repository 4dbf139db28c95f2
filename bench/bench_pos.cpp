// The POS side for the soak: publishes a flood of context messages straight to the display's
// exchange with rabbitmq-c, two orders in turn, as fast as the broker takes them.
//
//   bench_pos <display terminal id> <POS terminal id> <count>
// The broker comes from GS_BENCH_RABBIT_{HOST,PORT,USER,PASSWORD,VHOST}.
#include <amqp.h>
#include <amqp_tcp_socket.h>
#include <QDateTime>
#include <QtGlobal>
#include <cstdio>
#include <string>

#include "support/libs/records/json_serializable_model.h"

// Opens one broker connection with one channel, publishes the requested number of JSON messages in
// a single loop and closes down again. Socket, login and channel must come in that order before
// the first publish. The exit code is 2 for missing arguments, 1 when connecting, logging in or
// publishing fails, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_pos <display terminal id> <POS terminal id> <count>\n");
        return 2;
    }
    const std::string display = argv[1], pos = argv[2];
    // Text that is not a number becomes 0, and then nothing is published.
    const long count = std::atol(argv[3]);
    amqp_connection_state_t c = amqp_new_connection();
    amqp_socket_t* socket = amqp_tcp_socket_new(c);
    // Only the host has a default; an unset port reads as 0, so it must be given.
    const QByteArray host = qgetenv("GS_BENCH_RABBIT_HOST");
    if (amqp_socket_open(socket, host.isEmpty() ? "127.0.0.1" : host.constData(),
                         qEnvironmentVariableIntValue("GS_BENCH_RABBIT_PORT")) != AMQP_STATUS_OK) {
        std::fprintf(stderr, "bench_pos: broker not reachable\n");
        return 1;
    }
    // The zeros set no channel limit and turn heartbeats off, so the loop need not service them.
    const auto r = amqp_login(c, qgetenv("GS_BENCH_RABBIT_VHOST").constData(), 0, 131072, 0,
                              AMQP_SASL_METHOD_PLAIN, qgetenv("GS_BENCH_RABBIT_USER").constData(),
                              qgetenv("GS_BENCH_RABBIT_PASSWORD").constData());
    if (r.reply_type != AMQP_RESPONSE_NORMAL) {
        std::fprintf(stderr, "bench_pos: login failed\n");
        return 1;
    }
    amqp_channel_open(c, 1);
    amqp_get_rpc_reply(c);
    const std::string exchange = display + "-guest-screen-app";
    for (long i = 0; i < count; ++i) {
        ordered_json items = ordered_json::array();
        for (int l = 0; l < 5; ++l) {
            // Prices follow the parity of i: even messages carry 100 to 104, odd ones 101 to 105,
            // so neighbouring contexts always differ.
            items.push_back({{"itemType", 0},
                             {"primary",
                              {{"name", "Блюдо " + std::to_string(l)},
                               {"quantity", "1"},
                               {"price", std::to_string(100 + l + i % 2)},
                               {"cost", std::to_string(100 + l + i % 2)},
                               {"modifiers", ordered_json::array()}}}});
        }
        // Only the last message carries "FLOOD-END", which marks the end of the run for whoever
        // watches the display. The order id alternates between flood-0 and flood-1.
        const ordered_json context = {
            {"terminalId", pos},
            {"currentIikoScreen", i + 1 == count ? "FLOOD-END" : "OrderEditScreen"},
            {"orderOpened", true},
            {"order",
             {{"orderItems", items}, {"id", "flood-" + std::to_string(i % 2)}, {"status", "New"}}}};
        // The envelope is addressed to the display, while the payload inside names the POS
        // terminal.
        const ordered_json message = {
            {"method", "create_task"},
            {"data",
             {{"id", "flood"},
              {"terminal_id", display},
              {"component_key", "guest-screen-app"},
              {"relative_expiration", 60},
              {"method", "gs_update_context"},
              {"payload", context},
              {"created_at",
               QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()}}}};
        const std::string body = message.dump();
        // The exchange name doubles as the routing key. amqp_bytes_t only points into body, which
        // must therefore outlive the call. AMQP_STATUS_OK means the message was sent, not that the
        // broker confirmed it.
        if (amqp_basic_publish(c, 1, amqp_cstring_bytes(exchange.c_str()),
                               amqp_cstring_bytes(exchange.c_str()), 0, 0, nullptr,
                               amqp_bytes_t{body.size(), const_cast<char*>(body.data())}) !=
            AMQP_STATUS_OK) {
            std::fprintf(stderr, "bench_pos: publish failed at %ld\n", i);
            return 1;
        }
    }
    // Closed from the inside out: channel, connection, then the memory of the connection state.
    amqp_channel_close(c, 1, AMQP_REPLY_SUCCESS);
    amqp_connection_close(c, AMQP_REPLY_SUCCESS);
    amqp_destroy_connection(c);
    std::printf("published %ld\n", count);
    return 0;
}
