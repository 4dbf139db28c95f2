#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QQuickItem;
class QQuickWindow;

// One right-aligned price column for the whole order panel: every drawn price cell is
// measured after the frame it was laid out in; once all expected cells reported, the widest
// becomes every cell's minimum width and the panel draws once more. Later reports are ignored.
class WidgetOrderItemPriceWidthController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double maxWidth READ maxWidth NOTIFY changed FINAL)
    Q_PROPERTY(int expectedCount READ expectedCount WRITE setExpectedCount NOTIFY changed FINAL)
    Q_PROPERTY(int reportedCount READ reportedCount NOTIFY changed FINAL)
    Q_PROPERTY(bool isComplete READ isComplete NOTIFY changed FINAL)
    // The price cell's minimum width, unscaled by the caller: maxWidth once complete, else
    // `fallbackWidth` (70 scaled, handed in by the panel).
    Q_PROPERTY(double minWidth READ minWidth NOTIFY changed FINAL)
    Q_PROPERTY(double fallbackWidth READ fallbackWidth WRITE setFallbackWidth NOTIFY changed FINAL)

public:
    explicit WidgetOrderItemPriceWidthController(QObject* parent = nullptr);

    double maxWidth() const { return m_maxWidth; }
    int expectedCount() const { return m_expectedCount; }
    void setExpectedCount(int count);
    int reportedCount() const { return m_reportedCount; }
    bool isComplete() const { return m_isComplete; }
    double minWidth() const;
    double fallbackWidth() const { return m_fallbackWidth; }
    void setFallbackWidth(double width);

    // Measures the cell's laid-out width after the next frame of its window.
    Q_INVOKABLE void layout(QQuickItem* cell);
    Q_INVOKABLE void checkWidth(double width);
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void changed();
    // The column is final: the panel draws again with it.
    void completed();

private:
    void watch(QQuickWindow* window);
    void measurePending();

    double m_maxWidth = 0;
    int m_expectedCount = 0;
    int m_reportedCount = 0;
    bool m_isComplete = false;
    double m_fallbackWidth = 70;
    QList<QPointer<QQuickItem>> m_pending;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_frameConnection;
};
