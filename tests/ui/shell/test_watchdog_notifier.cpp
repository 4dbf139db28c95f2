#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "app_window.h"
#include "support/app/watchdog_notifier.h"
#include "test_support.h"

namespace {
// The service manager's end: a datagram socket of our own named by NOTIFY_SOCKET, as systemd
// hands one to a Type=notify unit.
class NotifySocket {
public:
    explicit NotifySocket(const QString& path) {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = path.toLocal8Bit();
        std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            qFatal("cannot bind the notify socket");
    }
    ~NotifySocket() { ::close(m_fd); }

    // Every message that arrived since the last call.
    QStringList take() {
        QStringList out;
        char buf[512];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n < 0) break;
            out << QString::fromUtf8(buf, int(n)).trimmed();
        }
        return out;
    }

private:
    int m_fd = -1;
};

// Runs the real event loop until the window swaps another frame.
bool nextFrame(QQuickWindow& window) {
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    const bool drawn = swapped.wait(5000);
    QCoreApplication::processEvents();
    return drawn;
}
}  // namespace

class TestWatchdogNotifier : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() {
        qunsetenv("NOTIFY_SOCKET");
        qunsetenv("WATCHDOG_USEC");
        qunsetenv("WATCHDOG_PID");
    }

    // systemd names its unit's main process; in the kiosk that is cage, our parent.
    void watchdogPeriodIsOursOnlyForUsOrTheCompositorThatStartedUs_data() {
        QTest::addColumn<QByteArray>("pid");
        QTest::addColumn<int>("periodMs");
        QTest::newRow("no pid named") << QByteArray() << 15000;
        QTest::newRow("ours") << QByteArray::number(qint64(getpid())) << 15000;
        QTest::newRow("our parent's") << QByteArray::number(qint64(getppid())) << 15000;
        QTest::newRow("somebody else's") << QByteArray::number(qint64(getppid()) + 77777) << 0;
    }
    void watchdogPeriodIsOursOnlyForUsOrTheCompositorThatStartedUs() {
        QFETCH(QByteArray, pid);
        QFETCH(int, periodMs);
        TestServices services;
        qputenv("WATCHDOG_USEC", "30000000");
        if (!pid.isEmpty()) qputenv("WATCHDOG_PID", pid);
        QCOMPARE(WatchdogNotifier::fromEnvironment(services.schedulerPtr())->pingPeriod(),
                 Millis(periodMs));
    }

    // The product as `main` starts it: the root view's home screen sends READY with its first
    // frame, and from then on the pings follow the frames.
    void readyAfterTheFirstFramePingsWhileFramesComeAndStopsWhenTheyDoNot() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notify"));
        NotifySocket manager(path);
        qputenv("NOTIFY_SOCKET", path.toLocal8Bit());
        qputenv("WATCHDOG_USEC", "30000000");
        TestServices services;
        auto& clock = services.scheduler();
        QCOMPARE(sl<WatchdogNotifier>()->pingPeriod(), Millis(15000));
        clock.advance(Millis(60000));
        QVERIFY(manager.take().isEmpty());

        AppWindow app(clock);
        QVERIFY(app.showRoot());
        QQuickWindow& window = *app.window;
        QStringList sent;
        QTRY_VERIFY_WITH_TIMEOUT((sent += manager.take(), !sent.isEmpty()), 10000);
        QCOMPARE(sent, QStringList{QStringLiteral("READY=1")});
        QVERIFY(app.item(QStringLiteral("screenHomeState")) != nullptr);
        QVERIFY(nextFrame(window));
        manager.take();

        // Each half period a ping, as long as the loop turns and draws the frame asked for.
        for (int i = 0; i < 4; ++i) {
            clock.advance(Millis(15000));
            QCOMPARE(manager.take(), QStringList{QStringLiteral("WATCHDOG=1")});
            QVERIFY(nextFrame(window));
        }

        // The loop stops turning: the frame asked for is never drawn, and 30 s on (and well
        // beyond) nothing has been pinged, so systemd's watchdog fires.
        clock.advance(Millis(15000));
        QCOMPARE(manager.take(), QStringList{QStringLiteral("WATCHDOG=1")});
        for (int i = 0; i < 4; ++i) {
            clock.advance(Millis(15000));
            QVERIFY(manager.take().isEmpty());
        }

        // Turning again, it draws and pings again.
        QVERIFY(nextFrame(window));
        clock.advance(Millis(15000));
        QCOMPARE(manager.take(), QStringList{QStringLiteral("WATCHDOG=1")});

        // A window that is not exposed (monitor gone) cannot draw: the turning loop suffices.
        window.hide();
        QCoreApplication::processEvents();
        for (int i = 0; i < 2; ++i) {
            clock.advance(Millis(15000));
            QCOMPARE(manager.take(), QStringList{QStringLiteral("WATCHDOG=1")});
        }
    }

    void withoutAServiceManagerNothingIsSentOrTimed() {
        TestServices services;
        auto notifier = WatchdogNotifier::fromEnvironment(services.schedulerPtr());
        QCOMPARE(notifier->pingPeriod(), Millis(0));
        QQuickWindow window;
        const int timers = services.scheduler().pendingCount();
        notifier->homeFrameDrawn(&window);
        QVERIFY(notifier->isReady());
        QCOMPARE(services.scheduler().pendingCount(), timers);
    }
};

QTEST_MAIN(TestWatchdogNotifier)
#include "test_watchdog_notifier.moc"
