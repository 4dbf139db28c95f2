// UI-thread cost of logging and of log shipping: CPU time of the UI thread per 1000 logged
// lines (cache, file on its writer thread, shipping buffer) and per push of a full buffer
// (bodies built on a worker; the server is an in-process stand-in answering 204, so no
// network time is counted). Median over rounds. Run the Release build for figures.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "app/services/service_log_sender.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/utils/scheduler.h"

namespace {
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A line as the display writes many: a broker message quoted in it, 2 KB.
QString typicalLine(int i) {
    return QStringLiteral("Rabbit message seq[%1] body[{\"method\":\"create_task\",\"data\":\"")
               .arg(i) +
           QString(1900, u'x') + QStringLiteral("\"}]");
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    auto& r = ServiceRegistry::instance();
    r.registerSingleton<Scheduler>(std::make_shared<RealScheduler>());
    r.registerSingleton<LimitedFileOutput>(
        std::make_shared<LimitedFileOutput>(LimitedFileOutput::defaultMaxBytes, 5000, dir.path()));

    int pushes = 0;
    auto sender = std::make_shared<ServiceLogSender>(
        r.get<Scheduler>(),
        ServiceLogSender::Settings{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("u"),
                                   QStringLiteral("p")},
        [&pushes](RequestOptions o) -> QCoro::Task<HttpResponse> {
            ++pushes;
            HttpResponse answer;
            answer.statusCode = 204;
            answer.request = std::move(o);
            co_return answer;
        });
    sender->contextProvider = [] { return std::shared_ptr<const AppContext>(); };
    sender->guestIdProvider = [] { return QStringLiteral("bench-display"); };
    registerLogger(true, {std::make_shared<LogSenderOutput>(sender)});

    const int rounds = 15;
    std::vector<double> perThousand, perPush;
    int line = 0;
    for (int round = 0; round < rounds; ++round) {
        const double before = threadCpuMs();
        for (int i = 0; i < 1000; ++i) logI(typicalLine(line++));
        perThousand.push_back(threadCpuMs() - before);

        // The buffer is full (1001 records): one push of all of it. The loop sleeps while
        // the worker builds the bodies, so only the UI thread's own work is counted.
        QEventLoop loop;
        const double pushStart = threadCpuMs();
        // Parameters, not captures: they live in the coroutine's own frame.
        auto pushOnce = [](std::shared_ptr<ServiceLogSender> s,
                           QEventLoop* waiting) -> QCoro::Task<void> {
            co_await s->sendLogs();
            waiting->quit();
        };
        auto push = pushOnce(sender, &loop);
        if (!push.isReady()) loop.exec();
        perPush.push_back(threadCpuMs() - pushStart);
        r.get<LimitedFileOutput>()->flush();
    }
    std::printf("logging, UI-thread CPU per 1000 lines of 2 KB (cache, file, shipping): %.2f ms\n",
                median(perThousand));
    std::printf(
        "log shipping, UI-thread CPU per push of 1001 records of 2 KB: %.2f ms "
        "(%d requests in %d pushes)\n",
        median(perPush), pushes, rounds);
    r.reset();
    return 0;
}
