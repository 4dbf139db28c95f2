#pragma once

#include <QDir>
#include <QMutex>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QtTest>

// Collects every Qt warning and critical message while alive; UI tests fail on any of them
// (a QML binding error, or a colour role or text style the preset in force does not have,
// is a bug the guest would see as a wrong or empty view).
// Nested collectors (a test's own and its window's) each see every message.
class QmlWarnings {
public:
    QmlWarnings() : m_outer(s_current) {
        s_current = this;
        if (!m_outer) s_previous = qInstallMessageHandler(&QmlWarnings::handle);
    }
    ~QmlWarnings() {
        // Usually the innermost goes first; take it out of the chain wherever it is.
        QmlWarnings** link = &s_current;
        while (*link && *link != this) link = &(*link)->m_outer;
        if (*link) *link = m_outer;
        if (!s_current) qInstallMessageHandler(s_previous);
    }
    QmlWarnings(const QmlWarnings&) = delete;
    QmlWarnings& operator=(const QmlWarnings&) = delete;
    QStringList take() {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_messages, {});
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
            for (QmlWarnings* w = s_current; w; w = w->m_outer) {
                QMutexLocker lock(&w->m_mutex);
                w->m_messages.append(text);
            }
        }
        if (s_previous) s_previous(type, context, text);
    }

    static inline QmlWarnings* s_current = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    QmlWarnings* m_outer;
    QMutex m_mutex;
    QStringList m_messages;
};

// Fails the current test when QML complained since the last check.
#define GS_VERIFY_NO_QML_WARNINGS(warnings)                                 \
    do {                                                                    \
        const QStringList gsWarnings = (warnings).take();                   \
        QVERIFY2(gsWarnings.isEmpty(), qPrintable(gsWarnings.join(u'\n'))); \
    } while (false)

// Saves what the window shows under GS_SCREENSHOT_DIR for people to look at.
inline void saveScreenshot(QQuickWindow* window, const QString& name) {
    const QString dir = qEnvironmentVariable("GS_SCREENSHOT_DIR");
    if (dir.isEmpty() || !window) return;
    QDir().mkpath(dir);
    const QImage image = window->grabWindow();
    QVERIFY2(!image.isNull(), qPrintable(QStringLiteral("could not grab ") + name));
    QVERIFY2(image.save(dir + u'/' + name + QStringLiteral(".png")), qPrintable(name));
}

// The first object below `root` with that objectName, or null. Walks the visual tree as well
// as the object tree: items created at run time (dialogs, delegates) may have no QObject parent.
template <class T = QQuickItem>
T* findNamed(QObject* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) {
        if (auto* found = qobject_cast<T*>(root)) return found;
    }
    if (auto* window = qobject_cast<QQuickWindow*>(root)) {
        if (auto* found = findNamed<T>(window->contentItem(), name)) return found;
    }
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
        for (QQuickItem* child : item->childItems()) {
            if (auto* found = findNamed<T>(child, name)) return found;
        }
    }
    for (QObject* child : root->children()) {
        if (qobject_cast<QQuickItem*>(child) && qobject_cast<QQuickItem*>(root) &&
            qobject_cast<QQuickItem*>(child)->parentItem() == root)
            continue;  // already walked as a visual child
        if (auto* found = findNamed<T>(child, name)) return found;
    }
    return nullptr;
}
