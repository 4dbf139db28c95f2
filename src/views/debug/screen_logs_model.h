#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

#include "views/debug/log_view_item.h"

// ScreenLogs' state: every entry (this run's cached lines newest first, then the log file's),
// the entries that show for the chips and the search, and which are opened. Reading, parsing
// and filtering run on a worker thread on copies; only the newest result is taken.
class ScreenLogsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList filters READ filters WRITE setFilters NOTIFY filtersChanged FINAL)
    // One per chip, in order: {name, state} with state "enabled", "disabled" or "".
    Q_PROPERTY(QVariantList chips READ chips NOTIFY chipsChanged FINAL)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged FINAL)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged FINAL)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged FINAL)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY loadedChanged FINAL)
    Q_PROPERTY(QString savedPath READ savedPath NOTIFY savedPathChanged FINAL)
    // The technician's screens are white on black, whatever the preset.
    Q_PROPERTY(QColor backgroundColor READ backgroundColor CONSTANT FINAL)
    Q_PROPERTY(QColor textColor READ textColor CONSTANT FINAL)
    Q_PROPERTY(QColor hintColor READ hintColor CONSTANT FINAL)
    Q_PROPERTY(QColor enabledChipColor READ enabledChipColor CONSTANT FINAL)
    Q_PROPERTY(QColor disabledChipColor READ disabledChipColor CONSTANT FINAL)
    Q_PROPERTY(QColor outlineColor READ outlineColor CONSTANT FINAL)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,  // "text", "request", "title"
        DateTextRole,
        BodyHtmlRole,
        BodyColorRole,
        ColorRole,  // the level colour: the time is drawn in it
        IsOldSessionRole,
        ExpandedRole,
        HasErrorRole,
        RawTextRole,
        RequestPayloadRole,
        LogLevelRole,
    };

    // The cap on what is read back from the log file: far above what the logger keeps.
    static constexpr qint64 maxFileBytes = 8 * 1024 * 1024;
    static constexpr int maxFileLines = 5000;
    // The file output's size limit; the logger is always registered with its defaults.
    static constexpr int fileMaxRows = 500;

    explicit ScreenLogsModel(QObject* parent = nullptr);
    ~ScreenLogsModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QStringList filters() const { return m_filters; }
    void setFilters(const QStringList& filters);
    QVariantList chips() const;
    QString searchText() const { return m_filter.search; }
    void setSearchText(const QString& text);
    bool busy() const { return m_pendingJobs > 0; }
    bool loaded() const { return m_loaded; }
    int totalCount() const { return m_items ? int(m_items->size()) : 0; }
    QString savedPath() const { return m_savedPath; }
    static QColor backgroundColor() { return QColor(0, 0, 0); }
    static QColor textColor() { return DebugColors::white; }
    static QColor hintColor() { return QColor(0xFF, 0xFF, 0xFF, 0x8A); }
    static QColor enabledChipColor() { return DebugColors::green; }
    static QColor disabledChipColor() { return DebugColors::red; }
    static QColor outlineColor() { return DebugColors::white; }

    // Reads this run's lines and, when the file output is on, the log file's.
    Q_INVOKABLE void load();
    Q_INVOKABLE void tapFilter(const QString& name);
    Q_INVOKABLE void longPressFilter(const QString& name);
    Q_INVOKABLE void toggleExpanded(int row);
    // Copies the entry's line and says "Скопировано".
    Q_INVOKABLE void copy(int row);
    // Writes the entry's line to a file of its own in the documents folder.
    Q_INVOKABLE void share(int row);
    // Writes every entry's line to "logs-<ms>.txt" in the documents folder and says "Saved".
    Q_INVOKABLE void save();

    // Built from lines, newest first; the pure part of loading (tests use it directly).
    static std::vector<LogViewItem> buildItems(const QStringList& cacheTexts,
                                               const std::optional<LogFileTail>& file,
                                               int cacheMaxSize);
    static QString saveDirectory();

Q_SIGNALS:
    void filtersChanged();
    void chipsChanged();
    void searchTextChanged();
    void busyChanged();
    void loadedChanged();
    void savedPathChanged();

private:
    void refilter();
    void setShown(std::vector<int> shown);
    void jobStarted();
    void jobFinished();
    void writeFile(const QString& path, QStringList lines);

    QStringList m_filters;
    LogViewFilter m_filter;
    std::shared_ptr<const std::vector<LogViewItem>> m_items;
    std::vector<int> m_shown;
    QSet<int> m_expanded;  // by index into all entries
    quint64 m_generation = 0;
    int m_pendingJobs = 0;
    bool m_loaded = false;
    QString m_savedPath;
};
