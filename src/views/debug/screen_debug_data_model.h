#pragma once

#include <QCoro/QCoroTask>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "views/debug/debug_payload.h"

// ScreenDebugData's state: the payload it was opened with and the lower-cased search text.
// Opened through the navigator by name, so the payload is handed over just before the push;
// without one the screen shows the display's own data.
class ScreenDebugDataModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant payload READ payload CONSTANT FINAL)
    Q_PROPERTY(QString title READ title CONSTANT FINAL)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged FINAL)
    Q_PROPERTY(QString savedPath READ savedPath NOTIFY savedPathChanged FINAL)
    // The technician's screens are white on black, whatever the preset.
    Q_PROPERTY(QColor backgroundColor READ backgroundColor CONSTANT FINAL)
    Q_PROPERTY(QColor textColor READ textColor CONSTANT FINAL)
    Q_PROPERTY(QColor hintColor READ hintColor CONSTANT FINAL)

public:
    explicit ScreenDebugDataModel(QObject* parent = nullptr);

    // Opens the screen with that payload (slide, like the debug screen); completes when closed.
    static QCoro::Task<QVariant> open(DebugPayload payload);
    // The payload the next ScreenDebugData shows.
    static void setNextPayload(std::shared_ptr<const DebugPayload> payload);
    // The display's data: the terminal id, the stored settings, the current context and the
    // start payload of the command line.
    static DebugPayload displayPayload();
    // Where the shared text goes: "debug.txt" in the documents folder.
    static QString shareFilePath();

    QVariant payload() const { return QVariant::fromValue(DebugPayloadRef{m_payload}); }
    QString title() const { return m_payload->title(); }
    QString searchText() const { return m_search; }
    void setSearchText(const QString& text);
    QString savedPath() const { return m_savedPath; }
    static QColor backgroundColor() { return QColor(0, 0, 0); }
    static QColor textColor() { return DebugColors::white; }
    static QColor hintColor() { return QColor(0xFF, 0xFF, 0xFF, 0x8A); }

    // Writes the shared text to the share file (replacing it) and says so.
    Q_INVOKABLE bool share();

Q_SIGNALS:
    void searchTextChanged();
    void savedPathChanged();

private:
    std::shared_ptr<const DebugPayload> m_payload;
    QString m_search;
    QString m_savedPath;
};
