#include <QtTest>

#include "app/services/service_connection_health.h"
#include "test_support.h"

namespace {
QString summaryOf(const QStringList& lines, int nth) {
    int seen = 0;
    for (const auto& l : lines) {
        const auto at = l.indexOf(QStringLiteral("Сводка состояния подключения"));
        if (at >= 0 && seen++ == nth) return l.mid(at);
    }
    return {};
}
}  // namespace

class TestServiceConnectionHealth : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void summaryLineAndWindowReset() {
        TestServices services;
        auto& clock = services.scheduler();
        auto health = std::make_shared<ServiceConnectionHealth>();
        clock.advance(Millis(5 * 60000));  // minutes of the first window count from init
        health->init();
        QVERIFY(
            services.logContains(QStringLiteral("Мониторинг подключения запущен периодМинут[30]")));

        const QDateTime t0 = clock.now();
        health->markRabbitConnected();
        health->markRabbitMessageReceived();
        health->markRabbitMessageReceived();
        health->markRabbitIgnored(QStringLiteral("старое_сообщение"));
        health->markRabbitIgnored(QStringLiteral("неподдерживаемый_метод"));
        health->markRabbitIgnored(QStringLiteral("старое_сообщение"));
        health->markContextUpdated(t0);
        health->markRabbitDecodeError(QStringLiteral("bad"));
        health->markRabbitError(QStringLiteral("lost"));
        health->markSubscribeSuccess(QStringLiteral("rabbit_reconnect"));
        health->markSubscribeError(QStringLiteral("pluginConnectionData == null"),
                                   QStringLiteral("ручной"));
        QVERIFY(
            services.logContains(QStringLiteral("Мониторинг подключения: ошибка Rabbit [lost]")));
        QVERIFY(services.logContains(
            QStringLiteral("Мониторинг подключения: ошибка декодирования Rabbit [bad]")));
        QVERIFY(services.logContains(
            QStringLiteral("Мониторинг подключения: ошибка subscribe источник[ручной] "
                           "ошибка[pluginConnectionData == null]")));
        QVERIFY(services.logContains(
            QStringLiteral("Мониторинг подключения: контекст обновлен createdAt[") +
            t0.toString(Qt::ISODateWithMs) + u']'));

        clock.advance(Millis(30 * 60000));
        const QString iso = t0.toString(Qt::ISODateWithMs);
        const QString expected =
            QStringLiteral(
                "Сводка состояния подключения окноМинут[30] rabbitПодключенСейчас[true] "
                "rabbitПодключения[1] "
                "rabbitОтключения[0] rabbitОшибки[1] rabbitСообщения[2] обновленияКонтекста[1] "
                "ошибкиДекодированияRabbit[1] subscribeУспех[1] subscribeОшибки[1] "
                "игнорыПоПричинам[старое_сообщение:2,неподдерживаемый_метод:1] "
                "subscribeУспехПоИсточнику[rabbit_reconnect:1] "
                "subscribeОшибкиПоИсточнику[ручной:1] "
                "последнееПодключениеRabbit[%1] последнееОтключениеRabbit[null] "
                "последняяОшибкаRabbit[%1] "
                "последнееОбновлениеКонтекста[%1] последнийУспехSubscribe[%1] "
                "последняяОшибкаSubscribe[%1]")
                .arg(iso);
        QCOMPARE(summaryOf(services.logLines(), 0), expected);

        // An empty window: zeros and dashes, while the last-event times carry over.
        health->markRabbitDisconnected();
        const QString disconnectedAt = clock.now().toString(Qt::ISODateWithMs);
        clock.advance(Millis(30 * 60000));
        const QString second = summaryOf(services.logLines(), 1);
        QVERIFY2(
            second.startsWith(QStringLiteral(
                "Сводка состояния подключения окноМинут[30] rabbitПодключенСейчас[false] "
                "rabbitПодключения[0] rabbitОтключения[1] rabbitОшибки[0] rabbitСообщения[0]")),
            qPrintable(second));
        clock.advance(Millis(30 * 60000));
        const QString third = summaryOf(services.logLines(), 2);
        QVERIFY2(third.contains(
                     QStringLiteral("rabbitОтключения[0] rabbitОшибки[0] rabbitСообщения[0] "
                                    "обновленияКонтекста[0] ошибкиДекодированияRabbit[0] "
                                    "subscribeУспех[0] subscribeОшибки[0] игнорыПоПричинам[-] "
                                    "subscribeУспехПоИсточнику[-] subscribeОшибкиПоИсточнику[-]")),
                 qPrintable(third));
        QVERIFY(
            third.contains(QStringLiteral("последнееОтключениеRabbit[") + disconnectedAt + u']'));
        QVERIFY(third.contains(QStringLiteral("последнееПодключениеRabbit[") + iso + u']'));
    }

    void disposeWritesFinalSummaryAndStopsTimer() {
        TestServices services;
        auto& clock = services.scheduler();
        auto health = std::make_shared<ServiceConnectionHealth>();
        health->init();
        clock.advance(Millis(7 * 60000));
        health->markRabbitMessageReceived();
        health->onDispose();
        QVERIFY(summaryOf(services.logLines(), 0)
                    .startsWith(QStringLiteral(
                        "Сводка состояния подключения окноМинут[7] rabbitПодключенСейчас[false] "
                        "rabbitПодключения[0] rabbitОтключения[0] rabbitОшибки[0] "
                        "rabbitСообщения[1]")));
        clock.advance(Millis(60 * 60000));
        QVERIFY(summaryOf(services.logLines(), 1).isEmpty());
        health.reset();  // already disposed: no second final line
        QVERIFY(summaryOf(services.logLines(), 1).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestServiceConnectionHealth)
#include "test_service_connection_health.moc"
