// The technicians' link-health panel, drawn offscreen while health events are driven on the
// fake clock: the texts it shows and which lines turn red.
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

#include "app/services/service_connection_health.h"
#include "app/services/service_log_sender.h"
#include "app/services/service_stale_order.h"
#include "app/services/service_terminals.h"
#include "app/services/settings_pin_guard.h"
#include "app_window.h"
#include "backend_stub.h"
#include "qml_test_support.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"
#include "views/health/link_health_state.h"

// Drives the link-health panel through connection, delivery and log events on a fake clock and
// reads the texts and colours of its lines. Panel opens the QML in a window and finds lines by
// object name. Events go to the services, not to the panel, and the clock is then advanced so that
// a refresh brings them to the screen. One test covers the settings PIN by rows; the other is a
// single story whose steps build on each other, so their order matters.
Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
// The panel in a window of the program's engine.
struct Panel {
    AppWindow view;
    QQuickWindow* window = nullptr;

    explicit Panel(FakeScheduler& clock) : view(clock) {
        // If the view cannot be shown, `window` stays null; the tests check it before they read
        // any line.
        if (view.show("GS.WidgetLinkHealth { objectName: \"panel\"; width: 640 }", 640, 360,
                      "black"))
            window = view.window;
    }
    QQuickItem* line(const char* name) const {
        return findNamed(window, QString::fromLatin1(name));
    }
    // The line is used without a null check, so the name must be one the panel really has.
    QString text(const char* name) const { return line(name)->property("text").toString(); }
    QColor color(const char* name) const { return line(name)->property("color").value<QColor>(); }
};
}  // namespace

class TestWidgetLinkHealth : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A display without a settings PIN says so in red; one with a PIN shows its lock.
    void settingsPinLine_data() {
        // `configured`: the back end's PIN at the last connect; null when it gave none.
        QTest::addColumn<QString>("configured");
        // The default PIN from the device configuration, which can be in force when the back end
        // gave none.
        QTest::addColumn<QString>("fallback");
        // How many wrong PINs are entered before the panel opens.
        QTest::addColumn<int>("wrong");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("red");
        QTest::newRow("set") << "4321"
                             << "" << 0 << "PIN настроек: задан" << false;
        // Five wrong entries bring the lock. The line names it but is not red, because a PIN is
        // set.
        QTest::newRow("set, locked")
            << "4321"
            << "" << 5 << "PIN настроек: задан, ввод заблокирован ещё 30 с" << false;
        // Before pairing, a default PIN counts as set, so there is nothing to warn about.
        QTest::newRow("not paired yet, the default in force")
            << QString() << "1111" << 0 << "PIN настроек: задан" << false;
        // The same default PIN, but the back end has answered and gave an empty one: now the line
        // warns, in red.
        QTest::newRow("emptied by the back end, default in force")
            << QStringLiteral("") << "1111" << 0
            << "PIN настроек: не задан, экран отладки просит PIN по умолчанию" << true;
        QTest::newRow("none at all")
            << QString() << "" << 0 << "PIN настроек: не задан, служебные экраны открыты" << true;
    }
    void settingsPinLine() {
        QFETCH(QString, configured);
        QFETCH(QString, fallback);
        QFETCH(int, wrong);
        QFETCH(QString, text);
        QFETCH(bool, red);
        // The default PIN goes into the configuration before the services are built from it.
        auto config = std::make_shared<MapConfig>();
        config->values.insert(QStringLiteral("device/default_settings_pin"), fallback);
        TestServices services(config);
        awaitTask(sl<ToolsStorage>()->init());
        // Null stands for a display that has not connected yet, so no response is passed on. An
        // empty PIN is an answer and does go through.
        if (!configured.isNull()) {
            // The PIN the back end gave at the last connect.
            ConnectResponse connect;
            connect.config.data = TerminalConfigData{std::nullopt, configured};
            sl<ServiceTerminals>()->setData(connect);
        }
        // 0000 matches neither PIN used in the rows. The fake clock stands still meanwhile, so the
        // lock still has its full 30 seconds when the panel shows it.
        for (int i = 0; i < wrong; ++i) sl<SettingsPinGuard>()->check(QStringLiteral("0000"));
        Panel panel(services.scheduler());
        QVERIFY(panel.window);
        QmlWarnings& warnings = panel.view.warnings;
        QTRY_COMPARE(panel.text("linkHealthSettingsPin"), text);
        // The colours come from the state class, so a change of palette there does not break the
        // test.
        QCOMPARE(panel.color("linkHealthSettingsPin"),
                 red ? LinkHealthState::alertColor() : LinkHealthState::textColor());
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void showsHealthAsItHappens() {
        // The log server of the stand-in back end answers 500.
        BackendStub stub;
        // The fault is set before the services start, so no push can succeed earlier in the test.
        stub.lokiDown();
        // The configuration must name the stub as log server, or the failed push at the end would
        // have nowhere to go.
        TestServices services(TestConfig::forStubWithLogServer(stub));
        auto& clock = services.scheduler();
        auto health = sl<ServiceConnectionHealth>();
        auto stale = sl<ServiceStaleOrder>();
        auto sender = sl<ServiceLogSender>();

        Panel panel(clock);
        QVERIFY(panel.window);
        QmlWarnings& warnings = panel.view.warnings;
        const QColor white = LinkHealthState::textColor();
        const QColor red = LinkHealthState::alertColor();
        // The starting state of the lines, before any event. A broker that was never connected is
        // already shown in red.
        QCOMPARE(panel.text("linkHealthBroker"), QStringLiteral("Брокер: ещё не подключался"));
        QCOMPARE(panel.color("linkHealthBroker"), red);
        QCOMPARE(panel.text("linkHealthContextAge"),
                 QStringLiteral("Последний контекст: ещё не получен"));
        QCOMPARE(panel.text("linkHealthApplyDelay"),
                 QStringLiteral("Задержка доставки: ещё не измерена"));
        QCOMPARE(panel.text("linkHealthReconnects"), QStringLiteral("Переподключения: 0"));
        QCOMPARE(panel.text("linkHealthIgnored"), QStringLiteral("Игнорировано: нет"));
        QCOMPARE(panel.text("linkHealthStaleOrder"),
                 QStringLiteral("Актуальность заказа: актуален"));
        QCOMPARE(panel.text("linkHealthErrorReport"),
                 QStringLiteral("Отчёты об ошибках: выключены"));
        // The log of the start waits in the buffer.
        QVERIFY2(panel.text("linkHealthLogPush")
                     .startsWith(QStringLiteral("Отправка логов: ещё не было; в буфере ")),
                 qPrintable(panel.text("linkHealthLogPush")));

        // Connected, a context 240 ms after the POS made it, some messages ignored.
        const QDateTime connectedAt = clock.now();
        health->markRabbitConnected();
        // The delay is the time from when the context was made to when it arrived, 240 ms. It must
        // stay 240 after the clock moves on, while the age of the context grows.
        health->markContextUpdated(clock.now().addMSecs(-240));
        // Three messages for two reasons: the panel must count them by reason, giving 2 and 1.
        health->markRabbitIgnored(QStringLiteral("старое_сообщение"));
        health->markRabbitIgnored(QStringLiteral("чужой_терминал"));
        health->markRabbitIgnored(QStringLiteral("старое_сообщение"));
        // Nothing changes on screen before the next refresh.
        QCOMPARE(panel.text("linkHealthBroker"), QStringLiteral("Брокер: ещё не подключался"));
        // One advance lets the refresh happen and also gives the "5 s" expected in the broker line
        // and the context age.
        clock.advance(Millis(5000));
        QCOMPARE(panel.text("linkHealthBroker"), QStringLiteral("Брокер: подключен с ") +
                                                     LinkHealthState::clockText(connectedAt) +
                                                     QStringLiteral(" (5 с)"));
        QCOMPARE(panel.color("linkHealthBroker"), white);
        QCOMPARE(panel.text("linkHealthContextAge"),
                 QStringLiteral("Последний контекст: 5 с назад"));
        QCOMPARE(panel.text("linkHealthApplyDelay"), QStringLiteral("Задержка доставки: 240 мс"));
        QCOMPARE(panel.color("linkHealthApplyDelay"), white);
        QCOMPARE(panel.text("linkHealthIgnored"),
                 QStringLiteral("Игнорировано: старое_сообщение: 2, чужой_терминал: 1"));
        saveScreenshot(panel.window, QStringLiteral("link_health_connected"));

        // A context stamped in the future: the POS clock runs ahead, not a negative delay.
        health->markContextUpdated(clock.now().addMSecs(2500));
        clock.advance(Millis(1000));
        QCOMPARE(panel.text("linkHealthApplyDelay"),
                 QStringLiteral("Задержка доставки: расхождение часов с кассой (−2.5 с)"));
        QCOMPARE(panel.color("linkHealthApplyDelay"), red);
        // And one an hour old: no delivery takes that long.
        health->markContextUpdated(clock.now().addSecs(-3600));
        clock.advance(Millis(1000));
        QCOMPARE(panel.text("linkHealthApplyDelay"),
                 QStringLiteral("Задержка доставки: расхождение часов с кассой (1 ч 0 мин)"));

        // The link drops; after the stale delay the order is flagged, then it comes back.
        const QDateTime lostAt = clock.now();
        health->markRabbitDisconnected();
        clock.advance(Millis(1000));
        QCOMPARE(panel.text("linkHealthBroker"), QStringLiteral("Брокер: отключен с ") +
                                                     LinkHealthState::clockText(lostAt) +
                                                     QStringLiteral(" (1 с)"));
        QCOMPARE(panel.color("linkHealthBroker"), red);
        // One second after the loss the order is not flagged yet; the line says that the panel is
        // waiting and for how long.
        QCOMPARE(panel.text("linkHealthStaleOrder"),
                 QStringLiteral("Актуальность заказа: связь потеряна, ожидание 1 мин 0 с"));
        // Brings the time since the loss to 61 seconds, past the minute of waiting.
        clock.advance(Millis(60000));
        // The time shown is when the link was lost, not when the flag went up.
        QCOMPARE(panel.text("linkHealthStaleOrder"),
                 QStringLiteral("Актуальность заказа: не подтверждена с ") +
                     LinkHealthState::clockText(lostAt) + QStringLiteral(" (") + stale->cause() +
                     u')');
        QCOMPARE(panel.color("linkHealthStaleOrder"), red);
        health->markRabbitConnected();
        clock.advance(Millis(1000));
        // The link has been connected twice by now, and the count is 1: the first connection is
        // not a reconnection.
        QCOMPARE(panel.text("linkHealthReconnects"), QStringLiteral("Переподключения: 1"));

        // A failed log push.
        sender->addLog(LogRecord{LogLevel::info, QStringLiteral("line"), std::nullopt, {}});
        const QDateTime pushedAt = clock.now();
        // The push is awaited before the panel is read, so its result is known by the next
        // refresh.
        awaitTask(sender->sendLogs(), &clock);
        clock.advance(Millis(1000));
        // The number in the buffer is left out of the comparison, as it depends on how much the
        // services have logged so far.
        QVERIFY2(panel.text("linkHealthLogPush")
                     .startsWith(QStringLiteral("Отправка логов: ") +
                                 LinkHealthState::clockText(pushedAt) +
                                 QStringLiteral(" ошибка (код 500); в буфере ")),
                 qPrintable(panel.text("linkHealthLogPush")));
        // A failed push must keep its records for another try. The words before the number are
        // part of the comparison, so a buffer of 10 is not taken for 0.
        QVERIFY(!panel.text("linkHealthLogPush").endsWith(QStringLiteral("в буфере 0")));
        QCOMPARE(panel.color("linkHealthLogPush"), red);
        saveScreenshot(panel.window, QStringLiteral("link_health_trouble"));
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }
};

QTEST_MAIN(TestWidgetLinkHealth)
#include "test_widget_link_health.moc"
