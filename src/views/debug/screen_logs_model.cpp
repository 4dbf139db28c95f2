/*
 * Loads log lines, turns them into entries, and shows the subset that passes the chips and the
 * search. The full entry list is immutable once built and shared with the worker jobs, while the
 * shown rows are a vector of indexes into it, so a filter change replaces indexes and never
 * entries. load() builds the list on a worker, publishes it on the model's thread and then calls
 * refilter(), as do the chip and search setters. Disk writing for share() and save() takes the
 * same worker route. The counter behind `busy` spans these jobs, so it must be raised before a job
 * starts and lowered once it ends.
 */
#include "views/debug/screen_logs_model.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/tools/tools_flushbar.h"
#include "support/utils/private_file.h"

namespace {
// What the loading job hands back. The entries sit behind a shared pointer to const, so taking the
// result and starting filter jobs copy a pointer and not the list. `fileError` stays empty when
// file logging is off.
struct Loaded {
    std::shared_ptr<const std::vector<LogViewItem>> items;
    QString fileError;
};

void notice(const QString& text, bool error = false) {
    if (error)
        sl<ToolsFlushbar>()->showError(text);
    else
        sl<ToolsFlushbar>()->showMessage(text);
}

// Runs `work` on the pool and hands its result to `done` on this object's thread, unless the
// object went first; `always` runs after it. A throw is logged, never fatal.
template <class T, class Work, class Done, class Always>
void runOnWorker(QObject* owner, Work work, Done done, Always always) {
    // Being a child of `owner`, the watcher is destroyed with it and the `finished` connection
    // goes too. The pool job itself still runs to its end, so `work` must capture copies or shared
    // pointers and never the model.
    auto* watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, owner, [watcher, done, always] {
        watcher->deleteLater();
        // result() rethrows here what `work` threw on the pool, so this one block covers both the
        // job and `done`. The watcher is still usable because deleteLater() waits for the event
        // loop.
        try {
            done(watcher->result());
        } catch (const std::exception& e) {
            logE(QStringLiteral("ScreenLogs"), e);
        } catch (...) {
            logE(QStringLiteral("ScreenLogs"), QStringLiteral("unknown error"));
        }
        // Reached after a throw or an early return in `done` as well; the callers lower the busy
        // counter here, and skipping it would leave `busy` on for good.
        always();
    });
    // Set after the connection is made, so that a job that ends at once cannot finish unheard.
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}
}  // namespace

// The model starts with its chips but no entries; nothing is read until load() is called.
ScreenLogsModel::ScreenLogsModel(QObject* parent)
    : QAbstractListModel(parent),
      m_filters{QStringLiteral("Request"), QStringLiteral("ToolsStorage"), QString()} {}

ScreenLogsModel::~ScreenLogsModel() = default;

int ScreenLogsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_shown.size());
}

QHash<int, QByteArray> ScreenLogsModel::roleNames() const {
    return {{KindRole, "kind"},         {DateTextRole, "dateText"},
            {BodyHtmlRole, "bodyHtml"}, {BodyColorRole, "bodyColor"},
            {ColorRole, "levelColor"},  {IsOldSessionRole, "isOldSession"},
            {ExpandedRole, "expanded"}, {HasErrorRole, "hasError"},
            {RawTextRole, "rawText"},   {RequestPayloadRole, "requestPayload"},
            {LogLevelRole, "logLevel"}};
}

QVariant ScreenLogsModel::data(const QModelIndex& index, int role) const {
    // m_shown holds positions in m_items, so a row goes through two lookups: with m_shown {4, 9},
    // row 1 is entry 9. Opened state is looked up by the entry's position, not by the row.
    if (!index.isValid() || !m_items || index.row() < 0 || index.row() >= int(m_shown.size()))
        return {};
    const int at = m_shown[size_t(index.row())];
    const LogViewItem& item = (*m_items)[size_t(at)];
    const bool expanded = m_expanded.contains(at);
    switch (role) {
        case KindRole:
            return item.kind == LogViewItem::Kind::request ? QStringLiteral("request")
                   : item.kind == LogViewItem::Kind::title ? QStringLiteral("title")
                                                           : QStringLiteral("text");
        case DateTextRole:
            return item.dateText;
        case BodyHtmlRole: {
            const QString body = item.bodyText(expanded);
            // The search is tested against the entry's display text, not against `body`, which
            // depends on whether the entry is opened. Without a match there an empty search is
            // passed on.
            const bool holds = !m_filter.search.isEmpty() &&
                               item.displayText.contains(m_filter.search, Qt::CaseInsensitive);
            return debugHighlightHtml(body, holds ? m_filter.search : QString(), true);
        }
        case BodyColorRole:
            // Requests are coloured by outcome alone, ahead of the level colour and the session.
            if (item.isRequest()) return item.hasError() ? DebugColors::red : DebugColors::blue;
            // Errors and warnings keep their colour; the rest tells this run from the file.
            if (item.color != DebugColors::white) return item.color;
            return item.isOldSession ? DebugColors::lightGrey : DebugColors::white;
        case ColorRole:
            return item.color;
        case IsOldSessionRole:
            return item.isOldSession;
        case ExpandedRole:
            return expanded;
        case HasErrorRole:
            return item.hasError();
        case RawTextRole:
            return item.rawText;
        case RequestPayloadRole:
            // Built when an opened request asks for it, never for the whole list.
            if (!item.isRequest() || !expanded) return {};
            // A new payload object is made on each read of this role, so two reads give different
            // pointers even for the same entry.
            return QVariant::fromValue(
                DebugPayloadRef{std::make_shared<const DebugPayload>(item.requestPayload())});
        case LogLevelRole:
            return QString(item.logLevel);
        default:
            return {};
    }
}

// Replaces the chip names and nothing else. The states live in m_filter under lower-cased names,
// so a name present in both the old and the new list keeps its state, and no refilter is needed.
void ScreenLogsModel::setFilters(const QStringList& filters) {
    if (filters == m_filters) return;
    m_filters = filters;
    Q_EMIT filtersChanged();
    Q_EMIT chipsChanged();
}

QVariantList ScreenLogsModel::chips() const {
    QVariantList out;
    for (const auto& name : m_filters) {
        const QString lower = name.toLower();
        // States are stored lower-cased, so the name is lowered for the lookup but shown as given.
        const QString state = m_filter.enabled.contains(lower)    ? QStringLiteral("enabled")
                              : m_filter.disabled.contains(lower) ? QStringLiteral("disabled")
                                                                  : QString();
        out << QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("state"), state}};
    }
    return out;
}

void ScreenLogsModel::setSearchText(const QString& text) {
    // The search is kept lower-cased, and that is what `searchText` reads back. A change of case
    // alone ("Abc" to "abc") is no change and starts no job.
    const QString lower = text.toLower();
    if (lower == m_filter.search) return;
    m_filter.search = lower;
    Q_EMIT searchTextChanged();
    refilter();
}

// A tap turns a neutral chip on and returns an enabled or a disabled one to neutral. A name is
// therefore never in both lists, as long as changes go through here, longPressFilter() and the
// default set in load().
void ScreenLogsModel::tapFilter(const QString& name) {
    const QString lower = name.toLower();
    if (m_filter.enabled.contains(lower))
        m_filter.enabled.removeAll(lower);
    else if (m_filter.disabled.contains(lower))
        m_filter.disabled.removeAll(lower);
    else
        m_filter.enabled << lower;
    Q_EMIT chipsChanged();
    refilter();
}

// The counterpart of tapFilter(): only the step out of neutral differs, leading to disabled. Going
// from enabled to disabled takes two presses, by way of neutral.
void ScreenLogsModel::longPressFilter(const QString& name) {
    const QString lower = name.toLower();
    if (m_filter.enabled.contains(lower))
        m_filter.enabled.removeAll(lower);
    else if (m_filter.disabled.contains(lower))
        m_filter.disabled.removeAll(lower);
    else
        m_filter.disabled << lower;
    Q_EMIT chipsChanged();
    refilter();
}

std::vector<LogViewItem> ScreenLogsModel::buildItems(const QStringList& cacheTexts,
                                                     const std::optional<LogFileTail>& file,
                                                     int cacheMaxSize) {
    std::vector<LogViewItem> items;
    // The extra 2 is for the two titles.
    items.reserve(size_t(cacheTexts.size()) + (file ? size_t(file->lines.size()) : 0) + 2);
    for (auto it = cacheTexts.crbegin(); it != cacheTexts.crend(); ++it)
        items.push_back(LogViewItem::fromLine(*it, false));
    // The older session gets its title only when there are lines to put under it; a missing or
    // empty tail adds nothing.
    if (file && !file->lines.isEmpty()) {
        items.push_back(LogViewItem::title(
            QStringLiteral("Old session logs\nLines count[") + QString::number(file->lines.size()) +
            QStringLiteral("]\nMax Cash Size[") + QString::number(fileMaxRows) + u']'));
        for (auto it = file->lines.crbegin(); it != file->lines.crend(); ++it)
            items.push_back(LogViewItem::fromLine(*it, true));
    }
    // The count is taken before this title is added and includes the title above the old lines.
    // Three cached lines and two from the file give 3 + 1 + 2 = 6 here, and seven entries in the
    // end.
    items.push_back(LogViewItem::title(
        QStringLiteral("Logs End\nLines count[") + QString::number(items.size()) +
        QStringLiteral("]\nMax Cash Size[") + QString::number(cacheMaxSize) + u']'));
    return items;
}

// The cached lines are copied on the calling thread, before the job starts; flushing, reading and
// parsing are left to the worker. The shared pointer to the file output keeps it alive until the
// job is done.
void ScreenLogsModel::load() {
    auto& r = ServiceRegistry::instance();
    QStringList cache;
    for (const auto& record : r.get<LimitedConsoleOutput>()->getCash())
        cache << record.lines.join(QString());
    std::optional<QString> filePath;
    std::shared_ptr<LimitedFileOutput> fileOutput;
    if (isFileLoggingRegistered()) {
        fileOutput = r.get<LimitedFileOutput>();
        // Without a file source the path is put together from the default directory and file name,
        // so a log left there can still be read.
        filePath = fileOutput->fileSource()
                       ? fileOutput->fileSource()->path()
                       : LimitedFileOutput::defaultDirectory() + u'/' + LimitedFileOutput::fileName;
    }
    jobStarted();
    runOnWorker<Loaded>(
        this,
        [cache, filePath, fileOutput] {
            // Lines still queued for the file are written first, off the UI thread.
            if (fileOutput) fileOutput->flush();
            std::optional<LogFileTail> tail;
            if (filePath) tail = readLogFileTail(*filePath, maxFileBytes, maxFileLines);
            Loaded out;
            out.items = std::make_shared<const std::vector<LogViewItem>>(
                buildItems(cache, tail, LimitedConsoleOutput::maxCacheSize));
            if (tail) out.fileError = tail->error;
            return out;
        },
        [this](const Loaded& loaded) {
            // Reading and parsing problems travel with the result and are logged here, on the
            // model's thread. They don't stop the list from being shown.
            if (!loaded.fileError.isEmpty()) logE(QStringLiteral("ScreenLogs"), loaded.fileError);
            for (const auto& item : *loaded.items) {
                if (!item.parseError.isEmpty()) logE(QStringLiteral("ScreenLogs"), item.parseError);
            }
            beginResetModel();
            m_items = loaded.items;
            // Rows and opened marks are positions in the previous list, so both are emptied inside
            // the same reset that swaps it. The list is briefly empty until refilter() delivers
            // its rows.
            m_shown.clear();
            m_expanded.clear();
            endResetModel();
            // Requests are switched on with each load unless their chip is disabled. A chip set
            // back to neutral is thus enabled again by the next load.
            if (!m_filter.disabled.contains(QStringLiteral("request")) &&
                !m_filter.enabled.contains(QStringLiteral("request")))
                m_filter.enabled << QStringLiteral("request");
            Q_EMIT chipsChanged();
            m_loaded = true;
            Q_EMIT loadedChanged();
            // This raises the busy counter before the loading job lowers it: 1, 2, 1, 0. `busy`
            // therefore stays on without a gap between loading and filtering.
            refilter();
        },
        [this] { jobFinished(); });
}

void ScreenLogsModel::refilter() {
    // Before the first load there is nothing to filter. The changed chips or search stay in
    // m_filter and are applied when load() calls this.
    if (!m_items) return;
    // Jobs may end out of order. If jobs 4 and 5 are under way and 4 ends last, 4 no longer equals
    // m_generation and its rows are dropped. This also discards rows computed on a list that
    // load() has since replaced, whose indexes would not fit the new one.
    const quint64 generation = ++m_generation;
    jobStarted();
    runOnWorker<std::vector<int>>(
        this, [items = m_items, filter = m_filter] { return filter.apply(*items); },
        [this, generation](const std::vector<int>& shown) {
            // A later change of the chips or the search has its own job under way.
            if (generation == m_generation) setShown(shown);
        },
        [this] { jobFinished(); });
}

// Opened marks are left alone: they belong to entries, so an entry that is filtered out and comes
// back is still opened.
void ScreenLogsModel::setShown(std::vector<int> shown) {
    beginResetModel();
    m_shown = std::move(shown);
    endResetModel();
}

void ScreenLogsModel::toggleExpanded(int row) {
    if (row < 0 || row >= int(m_shown.size())) return;
    const int at = m_shown[size_t(row)];
    // remove() returns false when the entry was not opened, which is the case for opening it.
    if (!m_expanded.remove(at)) m_expanded.insert(at);
    const QModelIndex i = index(row);
    // No roles are named, so views reread them all; the body and the request payload depend on the
    // opened state too.
    Q_EMIT dataChanged(i, i);
}

void ScreenLogsModel::copy(int row) {
    // The range check also covers the time before loading, because m_shown is empty while m_items
    // is null.
    if (row < 0 || row >= int(m_shown.size())) return;
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText((*m_items)[size_t(m_shown[size_t(row)])].rawText);
    notice(QStringLiteral("Скопировано"));
}

QString ScreenLogsModel::saveDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void ScreenLogsModel::share(int row) {
    if (row < 0 || row >= int(m_shown.size())) return;
    // No share sheet on the display's desktop: the line waits in a file of its own.
    writeFile(saveDirectory() + QStringLiteral("/log-") +
                  QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".txt"),
              {(*m_items)[size_t(m_shown[size_t(row)])].rawText});
}

// Takes the whole list in its order, newest first, whatever the chips and the search hide. Before
// the first load it does nothing, not even a notice.
void ScreenLogsModel::save() {
    if (!m_items) return;
    QStringList lines;
    lines.reserve(qsizetype(m_items->size()));
    for (const auto& item : *m_items) lines << item.rawText;
    writeFile(saveDirectory() + QStringLiteral("/logs-") +
                  QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".txt"),
              std::move(lines));
}

// Writes the lines on a worker, each ended by a newline. The job's result is an error text, and an
// empty one means success.
void ScreenLogsModel::writeFile(const QString& path, QStringList lines) {
    jobStarted();
    runOnWorker<QString>(
        this,
        [path, lines = std::move(lines)] {
            // QSaveFile takes over the permissions of a file already at the path, so this has to
            // come before the open.
            makePrivateFile(path);
            // The lines go to a temporary file that replaces the target at commit(). An early
            // return leaves the object uncommitted, and its destructor throws the partial output
            // away.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly)) return file.errorString();
            for (const auto& line : lines) {
                if (file.write(line.toUtf8() + '\n') < 0) return file.errorString();
            }
            return file.commit() ? QString() : file.errorString();
        },
        [this, path](const QString& error) {
            // On failure `savedPath` keeps the path of the last successful write.
            if (!error.isEmpty()) {
                logE(QStringLiteral("ScreenLogs не удалось записать файл path[") + path +
                         QStringLiteral("]"),
                     error);
                notice(error, true);
                return;
            }
            logI(QStringLiteral("ScreenLogs сохранено path[") + path + u']');
            m_savedPath = path;
            Q_EMIT savedPathChanged();
            notice(QStringLiteral("Saved"));
        },
        [this] { jobFinished(); });
}

// A counter rather than a flag, since jobs overlap. The signal goes out on the steps 0 to 1 and 1
// to 0 alone, after the counter has changed, so a reader of `busy` sees the new value. Both
// methods run on the model's thread, so no lock is needed.
void ScreenLogsModel::jobStarted() {
    if (m_pendingJobs++ == 0) Q_EMIT busyChanged();
}

void ScreenLogsModel::jobFinished() {
    if (--m_pendingJobs == 0) Q_EMIT busyChanged();
}
