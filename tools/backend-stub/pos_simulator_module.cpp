// The POS plug-in's side of the broker: publishes context changes and configuration updates to
// the display's exchange, and plays a scripted order for the demo and the end-to-end tests.
#include <amqp.h>
#include <amqp_tcp_socket.h>

#include <QObject>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>
#include <cstdio>

#include "stub_module.h"

namespace {
// Used twice: as the default component key inside messages and as the suffix of the exchange name
// built in send.
const QString kComponent = QStringLiteral("guest-screen-app");
// The demo till runs on Moscow time.
constexpr int kPosUtcOffsetSecs = 3 * 3600;

// One blocking connection on loopback, reopened after any failure.
class Publisher {
public:
    ~Publisher() { close(); }

    // Returns an empty string on success and an error text otherwise. Take a kept connection that
    // has died: the first attempt ends in ConnectionLost with m_conn reset to null, the second
    // pass opens a new connection and sends the body again. A failure on that one is returned, so
    // there are at most two sends.
    QString publish(const StubSettings& s, const QString& exchange, const QByteArray& body) {
        // A connection kept from before a broker restart is dead: the plug-in reconnects and
        // sends the message again, once, on a fresh one.
        for (int attempt = 0;; ++attempt) {
            // Has to be read before open(), which sets m_conn. It tells a failure on a brand-new
            // connection, where a retry is pointless, from one on a kept connection.
            const bool fresh = !m_conn;
            if (!m_conn && !open(s)) return m_error;
            const Sent sent = publishOnce(exchange, body);
            if (sent == Sent::Ok) return {};
            // Not retried, since a new connection would meet the same missing exchange.
            if (sent == Sent::NoExchange)
                return QStringLiteral("the broker refused the message (no exchange %1 yet?)")
                    .arg(exchange);
            if (fresh || attempt > 0) return m_error;
        }
    }

private:
    enum class Sent { Ok, NoExchange, ConnectionLost };

    // A publish has no reply of its own, so Ok means only that the write succeeded and no close
    // arrived during the short wait. It does not prove that a queue received the message. Both
    // failure results leave the connection closed.
    Sent publishOnce(const QString& exchange, const QByteArray& body) {
        amqp_basic_properties_t props;
        props._flags = AMQP_BASIC_CONTENT_TYPE_FLAG;
        props.content_type = amqp_cstring_bytes("application/json");
        // amqp_bytes_t only points at the bytes, so this array must live until the publish call
        // returns.
        const QByteArray ex = exchange.toUtf8();
        // Goes out on channel 1, the one open() set up, with the exchange name doubling as the
        // routing key. The two zeros leave the mandatory and immediate flags off, so a message
        // that no queue is bound for is dropped without notice.
        const int rc = amqp_basic_publish(
            m_conn, 1, amqp_bytes_t{size_t(ex.size()), const_cast<char*>(ex.data())},
            amqp_bytes_t{size_t(ex.size()), const_cast<char*>(ex.data())}, 0, 0, &props,
            amqp_bytes_t{size_t(body.size()), const_cast<char*>(body.data())});
        if (rc != AMQP_STATUS_OK) {
            close();
            m_error = QStringLiteral("publish failed: %1")
                          .arg(QString::fromLatin1(amqp_error_string2(rc)));
            return Sent::ConnectionLost;
        }
        // The broker closes the channel when the exchange is missing (no display listening yet),
        // and the whole connection when it stops; catch either now so the next message goes out
        // on a fresh connection.
        amqp_frame_t frame;
        // 50000 microseconds, or 50 ms. In the normal case nothing arrives and the whole wait is
        // spent, so every successful publish holds up the event loop for about that long.
        timeval wait{0, 50000};
        const int frc = amqp_simple_wait_frame_noblock(m_conn, &frame, &wait);
        if (frc == AMQP_STATUS_OK && frame.frame_type == AMQP_FRAME_METHOD &&
            frame.payload.method.id == AMQP_CHANNEL_CLOSE_METHOD) {
            // Drops the whole connection although only the channel was closed; the next publish
            // then starts from open() with a new channel 1.
            close();
            return Sent::NoExchange;
        }
        // A timeout is the good outcome and must stay out of this test. Any other error status
        // counts as a lost connection, just like an explicit close from the broker.
        if ((frc == AMQP_STATUS_OK && frame.frame_type == AMQP_FRAME_METHOD &&
             frame.payload.method.id == AMQP_CONNECTION_CLOSE_METHOD) ||
            (frc != AMQP_STATUS_OK && frc != AMQP_STATUS_TIMEOUT)) {
            close();
            m_error = QStringLiteral("the broker closed the connection");
            return Sent::ConnectionLost;
        }
        return Sent::Ok;
    }

    // Goes through socket, login and channel in the order the protocol needs. Every failure path
    // calls close(), so on return m_conn is either ready for publishing or null, which is what
    // publish relies on.
    bool open(const StubSettings& s) {
        m_conn = amqp_new_connection();
        amqp_socket_t* socket = amqp_tcp_socket_new(m_conn);
        if (!socket || amqp_socket_open(socket, s.posRabbitHost.toUtf8().constData(),
                                        s.posRabbitPort.toInt()) != 0) {
            m_error = QStringLiteral("cannot reach the broker at %1:%2")
                          .arg(s.posRabbitHost, s.posRabbitPort);
            close();
            return false;
        }
        // The zeros ask for no channel limit and no heartbeats; 131072 is the largest frame in
        // bytes. Heartbeats would need regular traffic, while this connection is touched only
        // during a publish and may sit idle between steps.
        const amqp_rpc_reply_t login = amqp_login(
            m_conn, s.rabbitVhost.toUtf8().constData(), 0, 131072, 0, AMQP_SASL_METHOD_PLAIN,
            s.rabbitUser.toUtf8().constData(), s.rabbitPassword.toUtf8().constData());
        if (login.reply_type != AMQP_RESPONSE_NORMAL) {
            m_error = QStringLiteral("broker login refused");
            close();
            return false;
        }
        amqp_channel_open(m_conn, 1);
        // amqp_channel_open does not report failure as a status code, so the result is fetched
        // from the connection here.
        if (amqp_get_rpc_reply(m_conn).reply_type != AMQP_RESPONSE_NORMAL) {
            m_error = QStringLiteral("broker channel refused");
            close();
            return false;
        }
        return true;
    }

    // May be called at any time, also twice. The result of the polite close is ignored because the
    // link may already be gone; destroying the connection also frees its socket. Resetting the
    // pointer is what makes the next publish reconnect.
    void close() {
        if (!m_conn) return;
        amqp_connection_close(m_conn, AMQP_REPLY_SUCCESS);
        amqp_destroy_connection(m_conn);
        m_conn = nullptr;
    }

    // Null means not connected; there is no separate flag.
    amqp_connection_state_t m_conn = nullptr;
    // Set on connection and send failures and not cleared on success, so it is meaningful only
    // right after one.
    QString m_error;
};

// cost covers the dish alone: two at 180 give 360, while their modifiers, two at 25, carry their
// own cost of 50. Modifiers go inside primary; the outer array stays empty.
QJsonObject line(const QString& name, double qty, double price, QJsonArray modifiers = {}) {
    return QJsonObject{{"itemType", 0},
                       {"primary", QJsonObject{{"name", name},
                                               {"quantity", qty},
                                               {"price", price},
                                               {"cost", qty * price},
                                               {"modifiers", modifiers}}},
                       {"modifiers", QJsonArray()}};
}

QJsonObject modifier(const QString& name, double qty, double price) {
    return QJsonObject{{"name", name}, {"quantity", qty}, {"price", price}, {"cost", qty * price}};
}

QJsonObject dish(const QString& name, const QString& imageUrl, double price, double weight,
                 const QString& weightType) {
    return QJsonObject{{"name", name},   {"tags", QJsonArray()}, {"imageUrl", imageUrl},
                       {"price", price}, {"weight", weight},     {"weightType", weightType}};
}

// The scripted order: idle, open, two lines with modifiers, a promotion, the guest's card,
// payment, closed, idle again.
QList<QJsonObject> scriptedOrder(const QString& posTerminalId, const QString& imageBase,
                                 int round) {
    // Dish pictures with a plain corner, from the dish picture route next to the images.
    QString dishBase = imageBase;
    // Chops the 7 characters of "/images", so "x/images" becomes "x/dishes". A base without that
    // ending just gets "/dishes" appended.
    if (dishBase.endsWith(QStringLiteral("/images"))) dishBase.chop(7);
    dishBase += QStringLiteral("/dishes");
    const QJsonArray greeting{imageBase + QStringLiteral("/promo-1.svg"),
                              imageBase + QStringLiteral("/promo-2.svg")};
    // Builds a new context on each call. The flag drives both the screen name and orderOpened, so
    // the two cannot disagree.
    auto base = [&](bool opened) {
        return QJsonObject{{"terminalId", posTerminalId},
                           {"roundingRule", "Down"},
                           {"greetingPromoImages", greeting},
                           {"currentIikoScreen", opened ? "OrderScreen" : "MainScreen"},
                           {"orderOpened", opened}};
    };
    QList<QJsonObject> steps;
    steps << base(false);

    // One order object is changed from step to step. Each step stores its value at that moment, so
    // later inserts do not alter steps already in the list.
    QJsonObject order{{"id", QStringLiteral("demo-order-%1").arg(round)},
                      {"number", QString::number(round)},
                      {"status", "New"},
                      {"discountAmount", 0},
                      {"orderItems", QJsonArray()}};
    // Captures order by reference and therefore adds its current state; call it after the changes
    // meant for that step.
    auto withOrder = [&](QJsonObject ctx) {
        ctx.insert("order", order);
        return ctx;
    };
    steps << withOrder(base(true));

    QJsonArray items{line(QStringLiteral("Борщ с говядиной"), 1, 350,
                          QJsonArray{modifier(QStringLiteral("Сметана"), 1, 40)})};
    order.insert("orderItems", items);
    steps << withOrder(base(true));

    items.append(line(QStringLiteral("Капучино 300 мл"), 2, 180,
                      QJsonArray{modifier(QStringLiteral("Сироп карамельный"), 2, 25)}));
    // order holds its own copy of the array, so appending to items is not enough: it has to be
    // inserted again. The same goes for loyalty further down.
    order.insert("orderItems", items);
    steps << withOrder(base(true));

    QJsonObject loyalty{
        {"promotions", QJsonArray{QJsonObject{{"name", "Второй @GENERAL@кофе@GENERAL@ за полцены"},
                                              {"tags", QJsonArray{"кофе", "утро"}},
                                              {"imageUrl", imageBase + "/promo-2.svg"}},
                                  QJsonObject{{"name", "!code!DEMO10!code! Скидка 10% на десерты"},
                                              {"tags", QJsonArray{"десерты"}},
                                              {"imageUrl", imageBase + "/promo-1.svg"}}}},
        {"recommendations",
         QJsonArray{dish("Чизкейк", imageBase + "/dish-1.svg", 290, 120, "г"),
                    dish("Морс клюквенный", dishBase + "/F4E4D4-F4E4D4.png", 150, 0.3, "л"),
                    dish("Тирамису", dishBase + "/F2EDE6-F2EDE6.png", 320, 110, "г")}},
        {"promotionsApplied", 1},
        {"anonymousGreetingText", "Копите баллы с картой гостя"},
        {"anonymousLoyaltyText", "Отсканируйте QR-код"},
        {"anonymousQrData", "https://example.invalid/join"},
        {"loyaltyEnabled", true},
        {"bonusEarnEnabled", true}};
    order.insert("loyalty", loyalty);
    // Matches the promotion of a second coffee at half price: half of 180 is 90.
    order.insert("discountAmount", 90);
    steps << withOrder(base(true));

    // The client's fields are added on top of the anonymous texts, which stay in the object, so a
    // display sees both from this step on.
    loyalty.insert("clientGreetingMessage", "Добрый день, Анна!");
    loyalty.insert("clientPointsTotal", 1200);
    loyalty.insert("clientPointsAvailable", 1200);
    loyalty.insert("orderPointsEarned", 38);
    order.insert("loyalty", loyalty);
    order.insert("client", QJsonObject{{"name", "Анна"},
                                       {"surname", "Иванова"},
                                       {"phoneNumber", "+79990000000"},
                                       {"cardNumber", "7700 1234"},
                                       {"imageUrl", ""}});
    steps << withOrder(base(true));

    // A separate copy, so the payment screen applies to this step only and the closed step is back
    // on OrderScreen.
    QJsonObject paying = withOrder(base(true));
    paying.insert("currentIikoScreen", "OrderPayScreen");
    steps << paying;

    order.insert("status", "Closed");
    // The order is Closed but still present, with orderOpened true; only the final idle step drops
    // it. That makes nine steps in all.
    steps << withOrder(base(true));
    steps << base(false);
    return steps;
}

// Every name gets a picture: one containing the digit 1 is green, anything else orange, so no
// image request ends in a 404.
QByteArray promoSvg(const QString& name) {
    const QString colour =
        name.contains(u'1') ? QStringLiteral("#8FC056") : QStringLiteral("#E67E22");
    return QStringLiteral(
               "<svg xmlns='http://www.w3.org/2000/svg' width='1024' height='768'>"
               "<rect width='1024' height='768' fill='%1'/>"
               "<circle cx='512' cy='384' r='200' fill='#FFFFFF' fill-opacity='0.5'/></svg>")
        .arg(colour)
        .toUtf8();
}

// Turns control requests and timer ticks into broker messages. Contexts pass through
// publishContext, configuration and raw bodies go straight to send, and both end in the one
// Publisher. All of it runs on the event loop, so a slow broker also delays HTTP answers.
class PosSimulatorModule : public QObject, public StubModule {
public:
    std::optional<StubReply> handle(const StubRequest& r, StubState& state) override {
        // Kept because timer ticks reach playStep outside any request and send needs the settings
        // then. The state must therefore outlive the timer.
        m_state = &state;
        static const QRegularExpression connectRoute(
            QStringLiteral("^/api/v1/terminals/([^/]+)/components/guest-screen-app/connect$"));
        if (const auto m = connectRoute.match(r.path); m.hasMatch()) {
            m_displayId = m.captured(1);  // the exchange is named after the display
            // Only listens in on the connect request; nullopt leaves the answer to another module.
            return std::nullopt;
        }
        if (r.path.startsWith(QStringLiteral("/images/"))) {
            return StubReply{200, "image/svg+xml", promoSvg(r.path.mid(8))};
        }
        if (!r.path.startsWith(QStringLiteral("/_stub/pos/"))) return std::nullopt;
        // 11 is the length of "/_stub/pos/", as 8 above is that of "/images/"; change prefix and
        // number together.
        const QString action = r.path.mid(11);
        const QJsonObject body = r.jsonBody();
        // Applies to every action, status included, and stays in force for later requests and
        // timer steps until another id or a connect replaces it.
        if (body.contains("display_id")) m_displayId = body.value("display_id").toString();
        // Handled before the display check so that a test can poll it while no display has
        // connected.
        if (action == u"status") {
            return StubReply::json(200, QJsonObject{{"display_id", m_displayId},
                                                    {"published", m_published},
                                                    {"step", m_step},
                                                    {"playing", m_timer.isActive()}});
        }
        // Without a display id there is no exchange name, so all actions below, stop included, get
        // a 409.
        if (m_displayId.isEmpty())
            return StubReply::json(409, QJsonObject{{"detail", "no display connected yet"}});
        if (action == u"publish") {
            // A missing terminal_id or component_key falls back to this display's own, while a
            // given one is passed on as it is. That allows messages addressed to another terminal
            // on this display's exchange.
            return answer(publishContext(body.value("context").toObject(),
                                         body.value("created_at").toString(),
                                         body.value("terminal_id").toString(m_displayId),
                                         body.value("component_key").toString(kComponent),
                                         body.value("created_at_form").toString()));
        }
        // Unlike a context message, this one has no id, expiry or creation time and leaves the
        // stored context alone.
        if (action == u"config") {
            const QJsonObject message{
                {"method", "update_config"},
                {"data", QJsonObject{{"terminal_id", m_displayId},
                                     {"key", kComponent},
                                     {"data", body.value("data").toObject()}}}};
            return answer(send(QJsonDocument(message).toJson(QJsonDocument::Compact)));
        }
        // Sends the body byte for byte, without an envelope, so malformed messages can be tried on
        // the display.
        if (action == u"raw") return answer(send(r.body));
        if (action == u"play") {
            m_posTerminalId =
                body.value("pos_terminal_id").toString(QStringLiteral("pos-terminal-1"));
            m_imageBase = body.value("image_base").toString();
            m_step = 0;
            m_timer.setInterval(body.value("interval_ms").toInt(4000));
            // Connect once only: a second connection made by another play request would run
            // playStep twice per tick and skip through the script.
            if (!m_wired) {
                QObject::connect(&m_timer, &QTimer::timeout, this, [this] { playStep(); });
                m_wired = true;
            }
            m_timer.start();
            // Plays the first step at once instead of after a full interval. Its result is not
            // part of the reply; a failure shows up on stderr only.
            playStep();
            return StubReply::json(200, QJsonObject{{"playing", true}});
        }
        if (action == u"stop") {
            m_timer.stop();
            return StubReply::json(200, QJsonObject{{"playing", false}});
        }
        return StubReply::json(404, QJsonObject{{"detail", "unknown pos action"}});
    }

private:
    // An empty string is success throughout this class; any text becomes the detail of a 502.
    static StubReply answer(const QString& error) {
        if (error.isEmpty()) return StubReply::json(200, QJsonObject{{"published", true}});
        return StubReply::json(502, QJsonObject{{"detail", error}});
    }

    QString publishContext(const QJsonObject& context, QString createdAt, const QString& terminalId,
                           const QString& component, const QString& createdAtForm = {}) {
        // A time given by the caller is used unchanged and does not move m_lastCreatedAt, so tests
        // can send stale or odd values without affecting later generated ones.
        if (createdAt.isEmpty()) createdAt = nextCreatedAt(createdAtForm);
        const QJsonObject message{
            {"method", "create_task"},
            {"data", QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                 {"terminal_id", terminalId},
                                 {"component_key", component},
                                 {"relative_expiration", 60},
                                 {"method", "gs_update_context"},
                                 {"payload", context},
                                 {"created_at", createdAt}}}};
        const QString error = send(QJsonDocument(message).toJson(QJsonDocument::Compact));
        // A subscribe asks for what the POS shows now.
        if (error.isEmpty() && m_state) m_state->context = context;
        return error;
    }

    // As the POS writes it: the till's local time with its offset, with milliseconds or (form
    // "seconds") without. Strictly increasing at millisecond grain, so quick successive steps
    // are never taken for stale ones; the whole-second form may step back below a second.
    QString nextCreatedAt(const QString& form) {
        QDateTime now = QDateTime::currentDateTimeUtc();
        // If the clock has not moved since the last call, or has gone back, the time is taken one
        // millisecond after the previous one: a second call at .005 yields .006.
        if (m_lastCreatedAt.isValid() && now <= m_lastCreatedAt) now = m_lastCreatedAt.addMSecs(1);
        m_lastCreatedAt = now;
        // Only the notation changes, not the instant: 09:00:00.006 UTC is written as
        // 12:00:00.006+03:00, or 12:00:00+03:00 in the seconds form.
        const QDateTime local = now.toOffsetFromUtc(kPosUtcOffsetSecs);
        if (form == u"seconds") return local.toString(Qt::ISODate);
        return local.toString(Qt::ISODateWithMs);
    }

    // The exchange name is the display id, a dash and the component, so display d1 gives
    // d1-guest-screen-app. m_state must be set, which handle does before any path leads here.
    QString send(const QByteArray& body) {
        const QString error =
            m_publisher.publish(m_state->settings, m_displayId + u'-' + kComponent, body);
        // Counts context, configuration and raw messages alike, but only those that were
        // published.
        if (error.isEmpty())
            ++m_published;
        else
            std::fprintf(stderr, "backend-stub: %s\n", qPrintable(error));
        return error;
    }

    // The script is built first just for its length, then again with the real round number. With
    // nine steps, m_step 0 to 8 belong to round 1, and 9 gives 9 / 9 + 1 = 2 and starts again at
    // step 0 with a new order id. It repeats until a stop request.
    void playStep() {
        const auto steps = scriptedOrder(m_posTerminalId, m_imageBase, 0);
        const auto round =
            scriptedOrder(m_posTerminalId, m_imageBase, m_step / int(steps.size()) + 1);
        publishContext(round.at(m_step % steps.size()), {}, m_displayId, kComponent);
        std::fprintf(stdout, "backend-stub: played step %d of %d\n", int(m_step % steps.size()) + 1,
                     int(steps.size()));
        std::fflush(stdout);
        // Moves on even if the publish failed, so a step missed while no display listens is not
        // repeated.
        ++m_step;
    }

    StubState* m_state = nullptr;
    Publisher m_publisher;
    QString m_displayId;
    QString m_posTerminalId;
    QString m_imageBase;
    // Held in UTC and invalid until the first generated time, which is why nextCreatedAt tests
    // isValid first.
    QDateTime m_lastCreatedAt;
    QTimer m_timer;
    bool m_wired = false;
    // Runs on across rounds and is reset only by play, so the status answer can show more than
    // nine.
    int m_step = 0;
    int m_published = 0;
};
}  // namespace

std::unique_ptr<StubModule> makePosSimulatorModule() {
    return std::make_unique<PosSimulatorModule>();
}
