#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "support/errors/app_error.h"

enum class LogLevel { trace, debug, info, warning, error, fatal };

struct LogRecord {
    LogLevel level = LogLevel::info;
    QString message;
    std::optional<QString> error;
    QStringList lines;  // always exactly one printed line here
};

class LogFilter {
public:
    virtual ~LogFilter() = default;
    virtual bool shouldLog(const LogRecord& record) const = 0;
};

class LogFilterAll : public LogFilter {
public:
    bool shouldLog(const LogRecord&) const override { return true; }
};

// "2026-12-16 10:46:13.123456 [I] message  ERROR: cause"
class SupportPrinter {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    explicit SupportPrinter(Clock clock = nullptr);
    QStringList log(const LogRecord& record) const;
    static QString levelLabel(LogLevel level);
    static QString formatTime(std::chrono::system_clock::time_point t);

private:
    Clock m_clock;
};

class LogOutput {
public:
    virtual ~LogOutput() = default;
    virtual void output(const LogRecord& record) = 0;
};

class MultiOutput : public LogOutput {
public:
    explicit MultiOutput(std::vector<std::shared_ptr<LogOutput>> outputs)
        : m_outputs(std::move(outputs)) {}
    void output(const LogRecord& record) override;

private:
    std::vector<std::shared_ptr<LogOutput>> m_outputs;
};

// Bounded in-memory cache read by the log viewer; prints nothing.
class LimitedConsoleOutput : public LogOutput {
public:
    static constexpr int maxCacheSize = 1000;
    static constexpr double trimRatio = 0.1;

    void output(const LogRecord& record) override;
    std::vector<LogRecord> getCash() const { return m_records; }

private:
    std::vector<LogRecord> m_records;
};

// Echoes every printed line to standard output (demo and field debugging).
class StdoutLogOutput : public LogOutput {
public:
    void output(const LogRecord& record) override;
};

class FileSource {
public:
    explicit FileSource(QString path) : m_path(std::move(path)) {}
    bool isExist() const;
    QStringList readLines() const;
    void setLines(const QStringList& lines);
    void addLine(const QString& line);
    void updateRowsCount();
    int rowsCount() const { return m_rowsCount; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    int m_rowsCount = 0;
};

// Bounded log file "app_logs.txt" in the documents directory, written on a thread of its own:
// output() only queues the printed line (a full queue drops it and the writer says how many
// went), the writer appends to the file it keeps open and, once the file would pass
// maxBytes, moves it to "app_logs.1.txt" and starts a new one. Nothing on the UI thread
// waits for the disk.
class LimitedFileOutput : public LogOutput {
public:
    static constexpr qint64 defaultMaxBytes = 1024 * 1024;
    static constexpr int defaultMaxLineLength = 5000;
    static constexpr int maxQueuedLines = 2000;
    static inline const QString fileName = QStringLiteral("app_logs.txt");
    static inline const QString previousFileName = QStringLiteral("app_logs.1.txt");

    explicit LimitedFileOutput(qint64 maxBytes = defaultMaxBytes,
                               int maxLineLength = defaultMaxLineLength, QString directory = {});
    ~LimitedFileOutput() override;
    void output(const LogRecord& record) override;
    const FileSource* fileSource() const { return m_source.get(); }
    static QString defaultDirectory();
    // Returns once every line queued so far is on disk (readers of the file, tests).
    void flush();
    // Lines the full queue turned away since the start.
    qint64 droppedLines() const;

private:
    struct Writer;
    int m_maxLineLength;
    std::unique_ptr<FileSource> m_source;
    std::shared_ptr<Writer> m_writer;
};

class Logger {
public:
    Logger(std::shared_ptr<LogFilter> filter, std::shared_ptr<SupportPrinter> printer,
           std::shared_ptr<LogOutput> output)
        : m_filter(std::move(filter)), m_printer(std::move(printer)), m_output(std::move(output)) {}

    void log(LogLevel level, const QString& message, std::optional<QString> error = std::nullopt);
    void info(const QString& tag, const QString& text);
    void error(const QString& tag, const QString& text);

private:
    std::shared_ptr<LogFilter> m_filter;
    std::shared_ptr<SupportPrinter> m_printer;
    std::shared_ptr<LogOutput> m_output;
};

struct LoggerTools {
    static QStringList& hideLogsWithThisText();
    static QString modifyLogMessage(const QString& message);
};

// Assembles the logger in the registry: cache, optional file, then the extra outputs, which
// are kept for every later registration.
void registerLogger(bool saveToFile,
                    std::vector<std::shared_ptr<LogOutput>> additionalListLogOutput = {});
// The same with the extra outputs given last time.
void reregisterLogger(bool saveToFile);
// Switches the file output; the cached texts are replayed into the new logger 10 ms apart.
QCoro::Task<void> updateLogger(bool saveToFile);
bool isFileLoggingRegistered();

// Routes Qt's own messages (QML warnings among them) into the pipeline.
void installQtMessageRouting();

// Name of the calling function from a compiler signature: "ServiceRabbit.onConnected".
QString callerFromSignature(const char* prettyFunction);

void logWithCaller(LogLevel level, const char* prettyFunction, const QString& message,
                   std::optional<QString> error = std::nullopt);

#define logI(message) ::logWithCaller(LogLevel::info, Q_FUNC_INFO, (message))
#define logD(message) ::logWithCaller(LogLevel::debug, Q_FUNC_INFO, (message))
#define logT(message) ::logWithCaller(LogLevel::trace, Q_FUNC_INFO, (message))
#define logW(message) ::logWithCaller(LogLevel::warning, Q_FUNC_INFO, (message))
#define logE(message, ...) \
    ::logWithCaller(LogLevel::error, Q_FUNC_INFO, (message)__VA_OPT__(, errorText(__VA_ARGS__)))
