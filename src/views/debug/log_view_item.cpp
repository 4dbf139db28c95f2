/*
 * Reads the end of a log file as lines, turns a line into an entry with time, level, colour and
 * message, and picks the entries that pass a filter. `fromLine` hands request lines to
 * `readRequest`, which takes address, code, headers and data off the front of the message one
 * after another; failure lines whose parts stand in another order go through `rebuildFailureParts`
 * first. What `readRequest` throws ends in `parseError`, so a line that does not read still gives
 * an entry. The filter looks only at `lowerDisplay`, so its own words must be lower-cased
 * beforehand.
 */
#include "views/debug/log_view_item.h"
#include "support/libs/records/bounded_json.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

namespace {
// Counted from the start of the raw line, not of the message. It is used only when no label names
// the level; a line of 28 characters or fewer has nothing at this index and counts as 'E'.
constexpr int levelPosition = 28;
constexpr int shortBody = 200;
constexpr int longBody = 2000;

struct BracketPart {
    QString word;
    QString text;  // with its brackets
};

// "headers[{a: b}] [GET http://x] code[500] data[{"a": [1]}]" -> its worded parts.
std::vector<BracketPart> bracketParts(const QString& text) {
    std::vector<BracketPart> parts;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'[', pos);
        if (open < 0) break;
        const QString before = text.mid(pos, open - pos);
        QString word;
        // A word belongs to a bracket only when it touches it: "code[500]" has the word "code",
        // while the blank before "[GET" leaves that part without one.
        if (!before.isEmpty() && !before.back().isSpace()) {
            const QStringList words = before.split(u' ', Qt::SkipEmptyParts);
            if (!words.isEmpty()) word = words.last();
        }
        qsizetype close = -1;
        if (word == u"data") {
            // A body may hold brackets that do not pair up, so data runs to the last bracket of
            // the text and whatever follows its opening is taken as part of it. The other parts
            // are closed by counting depth.
            close = text.lastIndexOf(u']');
        } else {
            int depth = 0;
            for (qsizetype k = open; k < text.size(); ++k) {
                if (text.at(k) == u'[') ++depth;
                if (text.at(k) == u']' && --depth == 0) {
                    close = k;
                    break;
                }
            }
        }
        // A part that is never closed takes the rest of the text. This also keeps `pos` moving
        // forward, so the loop ends.
        if (close < open) close = text.size() - 1;
        parts.push_back({word, text.mid(open, close - open + 1)});
        pos = close + 1;
    }
    return parts;
}

void readRequest(LogViewItem& item) {
    const QString& d = item.displayText;
    const qsizetype open = d.indexOf(u'[');
    const qsizetype close = d.indexOf(u']');
    if (open < 0 || close < open) throw std::runtime_error("no address in brackets");
    const qsizetype start = std::max<qsizetype>(0, open - 3);
    item.url = d.mid(start, close - start).remove(u'[');

    QString rest = d.mid(close + 1).trimmed();
    // A failure line may have free text ahead of its parts. With "headers" before the first
    // bracket the parts are put back in the usual order; otherwise everything up to the first
    // bracket is dropped.
    if (rest.startsWith(QStringLiteral("ERROR "))) {
        const qsizetype headersAt = rest.indexOf(QStringLiteral("headers"));
        const qsizetype bracketAt = rest.indexOf(u'[');
        if (headersAt >= 0 && (bracketAt < 0 || headersAt < bracketAt))
            rest = LogViewItem::rebuildFailureParts(rest.mid(headersAt));
        else if (bracketAt >= 0)
            rest = rest.mid(bracketAt);
    }
    const QString address = u'[' + item.url.mid(3) + u']';
    // A failure line brings its address again, and it has to go before the checks below, which
    // look only at the start of `rest`.
    if (rest.startsWith(address)) rest = rest.mid(address.size()).trimmed();
    // Code, headers and data are tried in this order, and each one found is cut off so that the
    // next stands at the start. For "code[500]" the closing bracket is at 8, so 8 - 5 = 3
    // characters are read.
    if (rest.startsWith(QStringLiteral("code["))) {
        const qsizetype end = rest.indexOf(u']');
        if (end < 0) throw std::runtime_error("code without its closing bracket");
        item.code = rest.mid(5, end - 5);
        rest = rest.mid(end + 1).trimmed();
    }
    if (rest.startsWith(QStringLiteral("headers["))) {
        const qsizetype a = rest.indexOf(u'[');
        const qsizetype end = rest.indexOf(u']');
        if (end < 0) throw std::runtime_error("headers without their closing bracket");
        item.headers = rest.mid(a + 1, end - a - 1);
        rest = rest.mid(end + 1).trimmed();
    }
    if (rest.startsWith(QStringLiteral("data["))) {
        const qsizetype a = rest.indexOf(u'[');
        // The last bracket closes the data, so a body with arrays stays whole: data[{"a": [1]}]
        // gives {"a": [1]}.
        const qsizetype end = rest.lastIndexOf(u']');
        if (end < a) throw std::runtime_error("data without its closing bracket");
        item.data = rest.mid(a + 1, end - a - 1).trimmed();
    }
}
}  // namespace

QColor LogViewItem::colorOf(QChar level) {
    if (level == u'E' || level == u'F') return DebugColors::red;
    if (level == u'W') return DebugColors::yellow;
    return DebugColors::white;
}

// A missing code or one that is not a whole number is no error; 400 and 599 both count as errors.
bool LogViewItem::hasError() const {
    if (!code) return false;
    bool ok = false;
    const int n = code->toInt(&ok);
    return ok && n >= 400 && n <= 599;
}

QString LogViewItem::bodyText(bool expanded) const {
    const QString& text = isRequest() ? url : displayText;
    return text.left(expanded ? longBody : shortBody);
}

LogViewItem LogViewItem::title(const QString& text) {
    LogViewItem item;
    item.kind = Kind::title;
    item.displayText = text;
    item.lowerDisplay = text.toLower();
    // No stored line: a title has no level and shows like a short line, in red.
    item.logLevel = u'E';
    item.color = colorOf(item.logLevel);
    return item;
}

LogViewItem LogViewItem::fromLine(const QString& line, bool isOldSession) {
    // The three groups are the time stamp, an optional level letter in brackets and the message.
    // The dot matches line breaks too, so a message of several lines is kept whole.
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(^(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}(?:\.\d+)?)(?: \[([A-Z])\])?\s*(.*)$)"),
        QRegularExpression::DotMatchesEverythingOption);
    LogViewItem item;
    item.rawText = line;
    item.isOldSession = isOldSession;
    const auto m = pattern.match(line);
    QChar labelLevel;
    if (m.hasMatch()) {
        // The day takes ten characters and a separator one, so the time starts at 11; eight
        // characters give "13:45:06" and leave any fraction out.
        item.dateText = m.captured(1).mid(11, 8);
        item.displayText = m.captured(3);
        if (!m.captured(2).isEmpty())
            labelLevel = m.captured(2).at(0);
        else if (item.displayText.startsWith(QStringLiteral("[FATAL]")))
            labelLevel = u'F';
    } else {
        // Without a time stamp the whole line is the message and `dateText` stays empty.
        item.displayText = line;
    }
    item.lowerDisplay = item.displayText.toLower();
    // The printed label names the level; the fixed position is for lines without one.
    if (!labelLevel.isNull())
        item.logLevel = labelLevel;
    else
        item.logLevel = line.size() > levelPosition ? line.at(levelPosition) : QChar(u'E');
    item.color = colorOf(item.logLevel);
    if ((item.displayText.startsWith(QStringLiteral("Request <=")) ||
         item.displayText.startsWith(QStringLiteral("Request =>"))) &&
        line.contains(QStringLiteral("data"))) {
        // Set before reading, so a line that fails halfway stays a request and keeps the fields
        // read up to then.
        item.kind = Kind::request;
        try {
            readRequest(item);
        } catch (const std::exception& e) {
            item.parseError = QString::fromUtf8(e.what());
        }
    }
    return item;
}

// The text is tried as it stands first, because the quoting below would spoil real JSON. The
// second try turns {a: 1, b: x} into {"a": "1", "b": "x"}, so all values of a map text come out as
// strings.
std::optional<ordered_json> LogViewItem::readJson(const QString& text) {
    auto parsed = bounded_json::tryParse(text);
    if (!parsed.is_discarded()) return parsed;
    QString map = text;
    map.replace(u'{', QStringLiteral("{\""))
        .replace(u'}', QStringLiteral("\"}"))
        .replace(QStringLiteral(": "), QStringLiteral("\": \""))
        .replace(QStringLiteral(", "), QStringLiteral("\", \""));
    parsed = bounded_json::tryParse(map);
    if (!parsed.is_discarded()) return parsed;
    return std::nullopt;
}

// The first unworded part containing "http" is the address; for a repeated code, headers or data
// part the last one wins. Absent parts add nothing, and the result has no blanks between parts,
// which `readRequest` accepts.
QString LogViewItem::rebuildFailureParts(const QString& text) {
    QString address, code, headers, data;
    for (const auto& part : bracketParts(text)) {
        if (part.word.isEmpty() && part.text.contains(QStringLiteral("http")) && address.isEmpty())
            address = part.text;
        else if (part.word == u"code")
            code = QStringLiteral("code") + part.text;
        else if (part.word == u"headers")
            headers = QStringLiteral("headers") + part.text;
        else if (part.word == u"data")
            data = QStringLiteral("data") + part.text;
    }
    return address + code + headers + data;
}

// Headers and body are offered as JSON where they can be read, so that `put` can mask them field
// by field; otherwise they go in as one text. "Body" is put even when the data is empty, the other
// two only when the line had them.
DebugPayload LogViewItem::requestPayload() const {
    DebugPayload p;
    if (code) p.put(QStringLiteral("Code"), *code);
    const auto headersJson = headers ? readJson(*headers) : std::nullopt;
    if (headersJson)
        p.put(QStringLiteral("Headers"), *headersJson);
    else if (headers)
        p.put(QStringLiteral("Headers"), *headers);
    const auto dataJson = readJson(data);
    if (dataJson)
        p.put(QStringLiteral("Body"), *dataJson);
    else
        p.put(QStringLiteral("Body"), data);
    return p;
}

// An empty `enabled` list lets everything through, otherwise one matching word is enough.
// `disabled` then outranks it: with "request" enabled and "error" disabled, "request error" is
// hidden.
bool LogViewFilter::accepts(const LogViewItem& item) const {
    if (!enabled.isEmpty()) {
        bool any = false;
        for (const auto& f : enabled) {
            if (item.lowerDisplay.contains(f)) {
                any = true;
                break;
            }
        }
        if (!any) return false;
    }
    for (const auto& f : disabled) {
        if (item.lowerDisplay.contains(f)) return false;
    }
    return search.isEmpty() || item.lowerDisplay.contains(search);
}

// The indexes are valid only for this same vector and must be worked out again when its entries
// change.
std::vector<int> LogViewFilter::apply(const std::vector<LogViewItem>& items) const {
    std::vector<int> shown;
    shown.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (accepts(items[i])) shown.push_back(int(i));
    }
    return shown;
}

LogFileTail readLogFileTail(const QString& path, qint64 maxBytes, int maxLines) {
    LogFileTail tail;
    QFile file(path);
    if (!file.exists()) return tail;
    if (!file.open(QIODevice::ReadOnly)) {
        tail.error = file.errorString();
        return tail;
    }
    const qint64 size = file.size();
    if (size > maxBytes) {
        tail.truncated = true;
        file.seek(size - maxBytes);
    }
    // The limit applies here as well, so a file that grows after its size was taken does not bring
    // in more.
    QByteArray bytes = file.read(maxBytes);
    if (tail.truncated) {
        // The first line is cut somewhere in the middle: it starts after the first break.
        const qsizetype lf = bytes.indexOf('\n');
        // With no line break in the window there is no complete line to show. Cutting after a
        // break also means the text does not start inside a multi-byte UTF-8 character.
        bytes = lf < 0 ? QByteArray() : bytes.mid(lf + 1);
    }
    // "\r\n" is listed first so that the pair counts as one break and not as two with an empty
    // line between.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = QString::fromUtf8(bytes).split(breaks);
    // A closing line break leaves an empty piece after it, and an empty file gives one empty
    // piece; neither is a line.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (lines.size() > maxLines) {
        tail.truncated = true;
        // With 5 lines and a limit of 3, the slice starts at 2 and keeps the newest three.
        lines = lines.mid(lines.size() - maxLines);
    }
    tail.lines = std::move(lines);
    return tail;
}
