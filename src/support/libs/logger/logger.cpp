/*
 * Turns log calls and Qt's own messages into masked, timestamped lines and hands them to a set of
 * outputs. A call reaches Logger::log through logWithCaller or routeQtMessage; there the text is
 * masked and bounded, filtered, printed and passed to a MultiOutput that feeds the memory cache,
 * the optional file and the extra outputs. The file output queues its lines for a thread of its
 * own, and a mutex guards what the two sides share. The service registry holds the current logger
 * and outputs, so switching the file on or off means replacing entries there. Until a logger is
 * registered, lines from logWithCaller go to standard error.
 */
#include "support/libs/logger/logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

#include "support/app/service_registry.h"
#include "support/libs/rest/credential_mask.h"
#include "support/libs/rest/guest_data_mask.h"
#include "support/utils/private_file.h"
#include "support/utils/scheduler.h"

SupportPrinter::SupportPrinter(Clock clock) : m_clock(std::move(clock)) {}

QString SupportPrinter::levelLabel(LogLevel level) {
    switch (level) {
        case LogLevel::trace:
            return QStringLiteral("[T]");
        case LogLevel::debug:
            return QStringLiteral("[D]");
        case LogLevel::info:
            return QStringLiteral("[I]");
        case LogLevel::warning:
            return QStringLiteral("[W]");
        case LogLevel::error:
            return QStringLiteral("[E]");
        case LogLevel::fatal:
            return QStringLiteral("[FATAL]");
    }
    return {};
}

QString SupportPrinter::formatTime(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    // The stamp is split because QDateTime holds milliseconds only: for a fraction of 123456 µs,
    // "zzz" prints 123 and the remaining 456 is appended below.
    const auto us = duration_cast<microseconds>(t.time_since_epoch()).count();
    const qint64 ms = us / 1000;
    const int micro = int(us % 1000);
    QString text =
        QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // A remainder of 7 is padded to "007", so it can't be read as 700. A zero remainder adds
    // nothing, so a stamp has either three or six fractional digits.
    if (micro != 0) text += QStringLiteral("%1").arg(micro, 3, 10, QLatin1Char('0'));
    return text;
}

QStringList SupportPrinter::log(const LogRecord& record) const {
    // An empty clock means the system time; passing one in makes the stamps predictable.
    const auto t = m_clock ? m_clock() : std::chrono::system_clock::now();
    QString line = formatTime(t) + u' ' + levelLabel(record.level) + u' ' + record.message;
    if (record.error) line += QStringLiteral("  ERROR: ") + *record.error;
    return {line};
}

void MultiOutput::output(const LogRecord& record) {
    // The outputs run in order on the caller's thread. An exception from one skips those after it
    // and ends in the catch of Logger::log.
    for (auto& o : m_outputs) o->output(record);
}

void LimitedConsoleOutput::output(const LogRecord& record) {
    m_records.push_back(record);
    // Trimming goes in blocks, not record by record: the 1001st record makes keep 1000 * 0.9 +
    // 0.5, cut to 900, so the 101 oldest go and the next trim is 101 records away. The 0.5 rounds
    // to nearest, against floating-point error.
    if (int(m_records.size()) > maxCacheSize) {
        const auto keep = std::size_t(maxCacheSize * (1.0 - trimRatio) + 0.5);
        m_records.erase(m_records.begin(), m_records.end() - keep);
    }
}

void StdoutLogOutput::output(const LogRecord& record) {
    for (const auto& line : record.lines) std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    // Standard output may be buffered when it is not a terminal; flushing shows the line at once.
    std::fflush(stdout);
}

bool FileSource::isExist() const {
    return QFile::exists(m_path);
}

// Splits on LF, CR or CRLF and keeps empty lines in between: "a\r\n\r\nb\n" gives "a", "" and "b".
// A missing or unreadable file gives an empty list.
QStringList FileSource::readLines() const {
    if (!isExist()) return {};
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stdout, "Error while reading file: %s\n", qPrintable(f.errorString()));
        return {};
    }
    const QString text = QString::fromUtf8(f.readAll());  // malformed sequences become U+FFFD
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\n' || c == u'\r') {
            lines << text.mid(start, i - start);
            // Steps over the LF of a CRLF pair, which would otherwise count as a second, empty
            // line.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
            start = i + 1;
        }
    }
    // Picks up a last line without a terminator; text that ends in a line break adds no empty line
    // here.
    if (start < text.size()) lines << text.mid(start);
    return lines;
}

void FileSource::setLines(const QStringList& lines) {
    QFile f(m_path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    QByteArray bytes;
    for (const auto& l : lines) bytes += l.toUtf8() + '\n';
    f.write(bytes);
    f.flush();
    m_rowsCount = int(lines.size());
}

void FileSource::addLine(const QString& line) {
    ++m_rowsCount;
    QFile f(m_path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    f.write(line.toUtf8() + '\n');
    f.flush();
}

void FileSource::updateRowsCount() {
    // Recounts by reading the whole file; if the file is missing, the count stays as it was.
    if (isExist()) m_rowsCount = int(readLines().size());
}

// State shared by the logging side and the writer thread. The mutex guards the queue, both drop
// counters and the two flags; the paths and the limit are set before the thread starts and not
// changed afterwards, so they are read without it.
struct LimitedFileOutput::Writer {
    QString path;
    QString previousPath;
    qint64 maxBytes = 0;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<QByteArray> queue;
    // Reset with each batch the writer takes, so a notice reports only new losses; droppedTotal
    // keeps the running sum.
    qint64 droppedSinceWritten = 0;
    qint64 droppedTotal = 0;
    bool stop = false;
    // True while a batch has left the queue but is not yet flushed. Without it flush() would see
    // an empty queue and return too early.
    bool writing = false;
    std::thread thread;

    // Writer thread only.
    std::unique_ptr<QFile> file;
    qint64 size = 0;

    void open() {
        makePrivateFile(path);
        file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
            std::fprintf(stdout, "Error while wait for file %s \n",
                         qPrintable(file->errorString()));
            // With no file, write() discards its lines, while the thread keeps draining the queue.
            file.reset();
            return;
        }
        // Starts from the existing length, so bytes left by an earlier run count towards the
        // limit.
        size = file->size();
    }
    // The current file becomes the previous one: a rename, no rewrite.
    void rotate() {
        // The order matters: the file is closed before it is renamed, since some platforms refuse
        // to rename an open file, and the old previous file is removed because QFile::rename does
        // not overwrite.
        file.reset();
        QFile::remove(previousPath);
        QFile::rename(path, previousPath);
        open();
    }
    void write(const QByteArray& line) {
        if (!file) return;
        // With a limit of 100 and 90 bytes written, a 10-byte line still fits and a 20-byte one
        // rotates first. An empty file is not rotated, so a line longer than the limit is written
        // whole.
        if (size > 0 && size + line.size() > maxBytes) rotate();
        // Checked again because rotate() may have failed to reopen the file.
        if (!file) return;
        if (file->write(line) > 0) size += line.size();
    }
    void run() {
        open();
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return stop || !queue.empty(); });
            // Stopping waits for an empty queue, so lines queued before the destructor ran are
            // still written.
            if (queue.empty() && stop) break;
            std::deque<QByteArray> lines;
            // Takes the whole batch in one swap, so the disk work below runs unlocked and output()
            // waits only for short sections.
            lines.swap(queue);
            const qint64 dropped = std::exchange(droppedSinceWritten, 0);
            writing = true;
            lock.unlock();
            if (dropped > 0) {
                write(QStringLiteral("[W] Пропущено строк лога из-за переполнения очереди: %1\n")
                          .arg(dropped)
                          .toUtf8());
            }
            for (const auto& line : lines) write(line);
            if (file) file->flush();
            lock.lock();
            writing = false;
            // Lines may have arrived during the write; then flush() is left waiting for the next
            // round.
            if (queue.empty()) idle.notify_all();
        }
        file.reset();
        idle.notify_all();
    }
};

LimitedFileOutput::LimitedFileOutput(qint64 maxBytes, int maxLineLength, QString directory)
    : m_maxLineLength(maxLineLength), m_writer(std::make_shared<Writer>()) {
    const QString dir = directory.isEmpty() ? defaultDirectory() : std::move(directory);
    if (!QDir().mkpath(dir)) {
        std::fprintf(stdout, "Error while wait for file cannot create directory %s \n",
                     qPrintable(dir));
        // Without a directory there is no source and no thread; output(), flush() and the
        // destructor each check for that.
        return;
    }
    m_source = std::make_unique<FileSource>(dir + u'/' + fileName);
    m_writer->path = m_source->path();
    m_writer->previousPath = dir + u'/' + previousFileName;
    m_writer->maxBytes = std::max<qint64>(maxBytes, 1);
    // Started last, as the thread reads the fields set above. The raw pointer stays valid because
    // the destructor joins the thread before m_writer is released.
    m_writer->thread = std::thread([writer = m_writer.get()] { writer->run(); });
}

LimitedFileOutput::~LimitedFileOutput() {
    if (!m_writer->thread.joinable()) return;
    {
        // The flag is set under the mutex; otherwise the writer could test its condition, miss the
        // notification and sleep on while join() waits forever.
        std::lock_guard lock(m_writer->mutex);
        m_writer->stop = true;
    }
    m_writer->wake.notify_all();
    m_writer->thread.join();
}

QString LimitedFileOutput::defaultDirectory() {
    // The documents folder, where a technician finds the file without knowing app paths.
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void LimitedFileOutput::output(const LogRecord& record) {
    if (!m_source) return;
    QString text = record.lines.join(QString());
    // The limit counts UTF-16 units, not bytes, so a line of Cyrillic text can take about twice as
    // many bytes in the file.
    if (text.size() > m_maxLineLength) text.truncate(m_maxLineLength);
    QByteArray line = text.toUtf8() + '\n';
    {
        std::lock_guard lock(m_writer->mutex);
        // A full queue turns away the new line and keeps the older ones, so the caller never waits
        // for room.
        if (int(m_writer->queue.size()) >= maxQueuedLines) {
            ++m_writer->droppedSinceWritten;
            ++m_writer->droppedTotal;
            return;
        }
        m_writer->queue.push_back(std::move(line));
    }
    m_writer->wake.notify_one();
}

void LimitedFileOutput::flush() {
    if (!m_writer->thread.joinable()) return;
    std::unique_lock lock(m_writer->mutex);
    m_writer->idle.wait(
        lock, [this] { return m_writer->stop || (m_writer->queue.empty() && !m_writer->writing); });
}

qint64 LimitedFileOutput::droppedLines() const {
    std::lock_guard lock(m_writer->mutex);
    return m_writer->droppedTotal;
}

namespace {
// A line may quote outside data of any size: what a record keeps of its message (after
// masking) is bounded, and the cut is marked.
constexpr qsizetype kMaxMessageLength = 16 * 1024;

// What a mask may fail to see at a cut: one key with its value, cut short.
constexpr qsizetype kCutTokenRoom = 1024;

// Here whole is the length to report, which differs from the size of text when only the head of a
// line was masked. The marker comes on top of the 16384 characters kept.
QString cutLongText(const QString& text, qsizetype whole) {
    if (text.size() <= kMaxMessageLength) return text;
    return text.left(kMaxMessageLength) + QStringLiteral("… [обрезано, всего символов ") +
           QString::number(whole) + u']';
}

QString maskAll(const QString& text) {
    return GuestDataMask::maskText(CredentialMask::maskText(text));
}

// The one mask every line passes, whatever way out it takes: credentials and the guest's data.
QString maskLine(const QString& text) {
    // Of a long line only the head is kept, so only the head (and room past it) is masked.
    // Masks that shortened the head enough to pull its cut end into what is kept send the
    // whole line through the masks instead, as does a line that is one JSON text, which is
    // masked as a tree.
    const QString start = text.left(64).trimmed();
    // The shortcut starts above 16384 + 2048 = 18432 characters. Leading blanks are skipped when
    // looking for JSON, within the first 64 characters.
    if (text.size() > kMaxMessageLength + 2 * kCutTokenRoom && !start.startsWith(u'{') &&
        !start.startsWith(u'[')) {
        const QString head = maskAll(text.left(kMaxMessageLength + 2 * kCutTokenRoom));
        // For a line of 20000 characters, a head masked down to 18000 is cut at 16384 and reported
        // as 20000. Masked down to 17000 it falls below 17408, so the cut would lie too near the
        // head's raw end, and the whole line is masked.
        if (head.size() >= kMaxMessageLength + kCutTokenRoom) return cutLongText(head, text.size());
    }
    const QString masked = maskAll(text);
    return cutLongText(masked, masked.size());
}
}  // namespace

void Logger::log(LogLevel level, const QString& message, std::optional<QString> error) {
    // Credentials are masked before a line is formed, whichever caller quoted outside data:
    // every output (cache, file, console, shipping) sees the masked text only.
    // The guest's phone, card and surname likewise; then the line is bounded.
    if (error) error = maskLine(*error);
    LogRecord record{level, maskLine(message), std::move(error), {}};
    // The filter sees the masked record, with its printed lines still empty.
    if (!m_filter->shouldLog(record)) return;
    // A failure in the printer or an output is reported on standard output and does not reach the
    // code that logged.
    try {
        record.lines = m_printer->log(record);
        m_output->output(record);
    } catch (const std::exception& e) {
        std::fprintf(stdout, "Logger output failed: %s\n", e.what());
    }
}

void Logger::info(const QString& tag, const QString& text) {
    // The tag is joined before the check, so a hide entry can match the tag as well as the text.
    log(LogLevel::info, LoggerTools::modifyLogMessage(tag + u' ' + text));
}

void Logger::error(const QString& tag, const QString& text) {
    log(LogLevel::error, LoggerTools::modifyLogMessage(tag + u' ' + text));
}

QStringList& LoggerTools::hideLogsWithThisText() {
    static QStringList list;
    return list;
}

QString LoggerTools::modifyLogMessage(const QString& message) {
    if (hideLogsWithThisText().isEmpty()) return message;
    const QString lower = message.toLower();
    for (const auto& entry : hideLogsWithThisText()) {
        // Matching ignores case, and the first matching entry replaces the whole message, not just
        // the matched part.
        if (lower.contains(entry.toLower())) {
            return QStringLiteral("HIDED BY LoggerTools.collapseLogsWithThisText key[") + entry +
                   u']';
        }
    }
    return message;
}

namespace {
// The outputs added at start (console echo, log shipping): every later registration keeps them.
std::vector<std::shared_ptr<LogOutput>>& additionalOutputs() {
    static std::vector<std::shared_ptr<LogOutput>> outputs;
    return outputs;
}
}  // namespace

void registerLogger(bool saveToFile,
                    std::vector<std::shared_ptr<LogOutput>> additionalListLogOutput) {
    // Must come first, as reregisterLogger reads this list.
    additionalOutputs() = std::move(additionalListLogOutput);
    reregisterLogger(saveToFile);
}

void reregisterLogger(bool saveToFile) {
    // The logger re-wires its own entries: what exists is replaced, what is missing is made.
    auto& r = ServiceRegistry::instance();
    if (r.isRegistered<Logger>()) r.unregister<Logger>();
    // An existing cache is kept, so its records survive a plain re-registration.
    if (!r.isRegistered<LimitedConsoleOutput>()) {
        r.registerLazySingleton<LimitedConsoleOutput>(
            [] { return std::make_shared<LimitedConsoleOutput>(); });
    }
    std::vector<std::shared_ptr<LogOutput>> outputs{r.get<LimitedConsoleOutput>()};
    // False only leaves the file out of the new list; a registered file output stays registered
    // until updateLogger removes it.
    if (saveToFile) {
        if (!r.isRegistered<LimitedFileOutput>()) {
            r.registerLazySingleton<LimitedFileOutput>(
                [] { return std::make_shared<LimitedFileOutput>(); });
        }
        outputs.push_back(r.get<LimitedFileOutput>());
    }
    for (const auto& o : additionalOutputs()) outputs.push_back(o);
    auto multi = std::make_shared<MultiOutput>(std::move(outputs));
    r.registerLazySingleton<Logger>([multi] {
        return std::make_shared<Logger>(std::make_shared<LogFilterAll>(),
                                        std::make_shared<SupportPrinter>(), multi);
    });
}

bool isFileLoggingRegistered() {
    // The registration itself is the on/off state that updateLogger compares with.
    return ServiceRegistry::instance().isRegistered<LimitedFileOutput>();
}

QCoro::Task<void> updateLogger(bool saveToFile) {
    auto& r = ServiceRegistry::instance();
    if (saveToFile == isFileLoggingRegistered()) co_return;
    QStringList texts;
    if (r.isRegistered<LimitedConsoleOutput>()) {
        // Copied before the cache is unregistered below, as the new logger starts with an empty
        // one.
        for (const auto& rec : r.get<LimitedConsoleOutput>()->getCash())
            texts << rec.lines.join(QString());
    }
    if (r.isRegistered<LimitedFileOutput>()) r.unregister<LimitedFileOutput>();
    if (r.isRegistered<LimitedConsoleOutput>()) r.unregister<LimitedConsoleOutput>();
    reregisterLogger(saveToFile);
    auto scheduler = r.get<Scheduler>();
    for (const auto& text : texts) {
        // The logger is fetched on each pass because it may be replaced during the sleep. A
        // replayed line keeps its old stamp and label inside the new message and is logged as
        // info: "<now> [I] <then> [E] text".
        r.get<Logger>()->log(LogLevel::info, text);
        co_await scheduler->sleep(Millis(10));
    }
}

QString callerFromSignature(const char* prettyFunction) {
    // "QCoro::Task<void> ServiceRabbit::onConnected(int)" -> "ServiceRabbit.onConnected"
    const QString sig = QString::fromLatin1(prettyFunction);
    // Spaces and parentheses inside template brackets are ignored. In the example above the space
    // after "Task<void>" sets nameStart to 18 and the parenthesis at 44 ends the name, which
    // leaves 26 characters.
    int depth = 0;
    qsizetype paren = -1, nameStart = 0;
    for (qsizetype i = 0; i < sig.size(); ++i) {
        const QChar c = sig.at(i);
        if (c == u'<')
            ++depth;
        else if (c == u'>')
            --depth;
        else if (c == u'(' && depth == 0) {
            // "operator()" and friends keep their parentheses out of the way
            paren = i;
            // Stops before the parameters, whose spaces would move nameStart past the name.
            break;
        } else if (c == u' ' && depth == 0)
            nameStart = i + 1;
    }
    QString name = paren < 0 ? sig.mid(nameStart) : sig.mid(nameStart, paren - nameStart);
    while (name.startsWith(u'*') || name.startsWith(u'&')) name.remove(0, 1);
    // Must run before the next replacement, which would turn the "::" in this prefix into a dot.
    name.remove(QStringLiteral("{anonymous}::"));
    name.replace(QStringLiteral("::"), QStringLiteral("."));
    return name;
}

void logWithCaller(LogLevel level, const char* prettyFunction, const QString& message,
                   std::optional<QString> error) {
    // Only the message is checked against the hide list, so a hidden line still names its caller.
    const QString text = u'[' + callerFromSignature(prettyFunction) + QStringLiteral("] ") +
                         LoggerTools::modifyLogMessage(message);
    // Qt may print before the logger is wired and after it is gone.
    auto& r = ServiceRegistry::instance();
    if (!r.isRegistered<Logger>()) {
        // Before the logger starts the line goes to standard error, masked all the same.
        std::fprintf(stderr, "%s %s\n", qPrintable(SupportPrinter::levelLabel(level)),
                     qPrintable(maskLine(text)));
        return;
    }
    r.get<Logger>()->log(level, text, std::move(error));
}

namespace {
QtMessageHandler previousQtHandler = nullptr;

// A QML error as the engine prints it: "qrc:/…/File.qml:12:5: TypeError: …".
bool isQmlError(const QString& msg) {
    // Compiled once. The column is optional, so "qrc:/a/File.qml:12: " matches too, but the
    // location must open the message.
    static const QRegularExpression pattern(
        QStringLiteral(R"re(^(qrc|file|qml):[^\s]*\.(qml|js|mjs):\d+(:\d+)?: )re"));
    return pattern.match(msg).hasMatch();
}

void routeQtMessage(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    LogLevel level = LogLevel::debug;
    switch (type) {
        case QtDebugMsg:
            level = LogLevel::debug;
            break;
        case QtInfoMsg:
            level = LogLevel::info;
            break;
        case QtWarningMsg:
            // A broken binding or a script error is a fault on screen, not a remark.
            level = isQmlError(msg) ? LogLevel::error : LogLevel::warning;
            break;
        case QtCriticalMsg:
            level = LogLevel::error;
            break;
        case QtFatalMsg:
            level = LogLevel::fatal;
            break;
    }
    // The default category prints as "[Qt]", another one as "[Qt:name]". Both arguments go into
    // one arg() call, so a "%1" inside the message is not taken for a placeholder.
    const QString text = QStringLiteral("[Qt%1] %2")
                             .arg(ctx.category && qstrcmp(ctx.category, "default") != 0
                                      ? QStringLiteral(":") + QString::fromLatin1(ctx.category)
                                      : QString(),
                                  msg);
    auto* app = QCoreApplication::instance();
    // False as well while no application object exists.
    const bool onUiThread = app && QThread::currentThread() == app->thread();
    auto& r = ServiceRegistry::instance();
    // Messages from other threads stay out of the logger, whose memory cache takes no lock. Fatal
    // ones do too: the file output would only queue the line before the process aborts.
    if (type != QtFatalMsg && onUiThread && r.isRegistered<Logger>()) {
        r.get<Logger>()->log(level, text);
    } else if (!previousQtHandler) {
        // Printed here only when no earlier handler will print it below.
        std::fprintf(stderr, "%s %s\n", qPrintable(SupportPrinter::levelLabel(level)),
                     qPrintable(maskLine(text)));
    }
    // Qt's own console output still runs (and aborts on a fatal message), with the line
    // masked like every other.
    if (previousQtHandler) previousQtHandler(type, ctx, maskLine(msg));
}
}  // namespace

void installQtMessageRouting() {
    const QtMessageHandler previous = qInstallMessageHandler(routeQtMessage);
    // A second call gets routeQtMessage itself back; storing that would make the handler call
    // itself without end.
    if (previous != routeQtMessage) previousQtHandler = previous;
}
