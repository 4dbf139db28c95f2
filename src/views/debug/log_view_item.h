#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "support/libs/records/json_serializable_model.h"
#include "views/debug/debug_payload.h"

// One entry of the log viewer: a plain log line, a request line of the compact log
// interceptor, or a section title the viewer makes. Built on a worker thread: no logging and
// no Qt objects in here; a request line that does not read keeps `parseError` for the viewer
// to log.
struct LogViewItem {
    enum class Kind { text, request, title };

    Kind kind = Kind::text;
    QString rawText;
    QString dateText;
    QString displayText;
    QString lowerDisplay;
    bool isOldSession = false;
    QChar logLevel;
    QColor color;
    // Request lines only.
    QString url;
    std::optional<QString> code;
    std::optional<QString> headers;
    QString data;
    QString parseError;

    bool isRequest() const { return kind == Kind::request; }
    bool hasError() const;
    // The text the entry's body shows before highlighting: the address of a request, else the
    // message, cut to 200 characters (2000 when opened).
    QString bodyText(bool expanded) const;
    // "Code", "Headers" and "Body" for the data view of an opened request.
    DebugPayload requestPayload() const;

    static LogViewItem fromLine(const QString& line, bool isOldSession);
    static LogViewItem title(const QString& text);
    // JSON of a text, or of a one-level "{key: value, key: value}" map text; none otherwise.
    static std::optional<ordered_json> readJson(const QString& text);
    // A failure line's bracketed parts in the order address, code, headers, data.
    static QString rebuildFailureParts(const QString& text);
    static QColor colorOf(QChar level);
};

// Which entries show: the enabled and disabled chips and the search, all lower-cased.
struct LogViewFilter {
    QStringList enabled;
    QStringList disabled;
    QString search;

    bool accepts(const LogViewItem& item) const;
    // Indexes of the entries that show, in order.
    std::vector<int> apply(const std::vector<LogViewItem>& items) const;
};

// The last lines of a log file, read with bounds: at most `maxBytes` from its end and at
// most `maxLines` lines (the newest). Malformed UTF-8 is replaced, never fatal. `error` gets
// the reason when the file cannot be read; a missing file is no lines and no error.
struct LogFileTail {
    QStringList lines;
    bool truncated = false;
    QString error;
};
LogFileTail readLogFileTail(const QString& path, qint64 maxBytes, int maxLines);
