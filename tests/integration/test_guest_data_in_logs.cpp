// A guest with a phone and a card number reaches the display from the stand-in back end over
// real HTTP on 127.0.0.1. Neither number leaves the display whole: not in the log file, not
// in a pushed log body, not in an error report.
#include <QJsonDocument>
#include <QtTest>

#include "app/app.h"
#include "app/models/payload.h"
#include "app/services/service_auth.h"
#include "app/services/service_log_sender.h"
#include "app/services/service_payloads.h"
#include "app/services/service_terminals.h"
#include "backend_stub.h"
#include "stub_app.h"
#include "support/libs/reporting/error_reporting_client.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"

namespace {
const QString kPhone = QStringLiteral("+7 912 345-67-89");
const QString kCard = QStringLiteral("4276123412345678");
const QString kSurname = QStringLiteral("Криволапова");

const char* kContext = R"({
  "terminalId": "pos-terminal-1", "orderOpened": true, "currentIikoScreen": "order",
  "order": {"id": "ord-guest", "number": "31", "status": "New", "orderItems": [],
    "loyalty": {}, "discountAmount": 0,
    "client": {"name": "Анна", "surname": "Криволапова", "phoneNumber": "+7 912 345-67-89",
               "cardNumber": "4276123412345678", "imageUrl": ""}}})";

// Whether a text shows the phone or the card in full, however it is spaced or escaped.
bool showsGuestNumbers(const QString& text) {
    QString digits;
    for (const QChar c : text) digits += c.isDigit() ? c : u' ';
    const QString squeezed = QString(text).remove(u' ').remove(u'-');
    return squeezed.contains(QStringLiteral("79123456789")) ||
           squeezed.contains(QStringLiteral("9123456789")) || text.contains(kCard) ||
           text.contains(QStringLiteral("12341234")) ||
           digits.contains(QStringLiteral("345 67 89"));
}
}  // namespace

class TestGuestDataInLogs : public QObject {
    Q_OBJECT

    std::unique_ptr<StubApp> m_app;

    FakeScheduler& clock() { return m_app->services.scheduler(); }
    template <class T>
    T run(QCoro::Task<T> task) {
        return awaitTask(std::move(task), &clock(), 20000, 10);
    }

private Q_SLOTS:
    void init() {
        m_app = std::make_unique<StubApp>(QHash<QString, QString>{}, true);
        // As the start does: error reports go to the stand-in's ingest.
        ErrorReportingOptions reporting;
        reporting.dsn = m_app->config->errorReportingDsn();
        run(sl<ErrorReportingClient>()->init(reporting));
        // The technician's log file switch, on.
        reregisterLogger(true);
    }
    void cleanup() {
        const QString path =
            LimitedFileOutput::defaultDirectory() + u'/' + LimitedFileOutput::fileName;
        m_app.reset();
        QFile::remove(path);
    }

    void guestNumbersNeverLeaveWhole() {
        BackendStub& stub = m_app->stub;
        stub.post(QStringLiteral("/_stub/context"),
                  QJsonDocument::fromJson(QByteArray(kContext)).object());
        m_app->pair();
        run(sl<ServiceAuth>()->getNewToken(false));
        run(sl<ServiceTerminals>()->sendConnect(false));

        // The context arrives whole and is logged as it came, masked.
        const auto task = run(sl<ServiceTerminals>()->sendSubscribe(ServiceTerminals::sourceManual,
                                                                    false, false, false));
        QVERIFY(task && task->result);

        // A back end that echoes the context in a failure: the failure is reported.
        stub.fault(QStringLiteral("/tasks"), QStringLiteral("status"), 500, 0, 1,
                   QString::fromUtf8(kContext));
        try {
            run(sl<ServiceTerminals>()->sendSubscribe(ServiceTerminals::sourceManual, false, false,
                                                      false));
        } catch (...) {
        }
        QElapsedTimer waited;
        waited.start();
        while (stub.envelopes().isEmpty() && waited.elapsed() < 20000) {
            clock().runDue();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QVERIFY(!stub.envelopes().isEmpty());

        // The pushed log.
        run(sl<ServiceLogSender>()->sendLogs());
        QVERIFY(sl<ServiceLogSender>()->lastResult()->success);
        sl<LimitedFileOutput>()->flush();

        QFile file(sl<LimitedFileOutput>()->fileSource()->path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString fileText = QString::fromUtf8(file.readAll());
        QString pushed;
        for (const auto& b : stub.loki().value("bodies").toArray()) pushed += b.toString();
        const QString reports = QString::fromUtf8(QJsonDocument(stub.envelopes()).toJson());

        const QList<std::pair<const char*, QString>> outlets = {
            {"log file", fileText}, {"pushed log", pushed}, {"error reports", reports}};
        for (const auto& [name, text] : outlets) {
            QVERIFY2(!text.isEmpty(), name);
            // The guest's data did pass this way, with its tails only.
            QVERIFY2(text.contains(QStringLiteral("***6789")), name);
            QVERIFY2(text.contains(QStringLiteral("***5678")), name);
            QVERIFY2(!showsGuestNumbers(text), name);
            QVERIFY2(!text.contains(kSurname), name);
        }
    }
};

QTEST_GUILESS_MAIN(TestGuestDataInLogs)
#include "test_guest_data_in_logs.moc"
