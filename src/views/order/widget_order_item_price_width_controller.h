#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>

// One right-aligned price column for the whole order panel. The panel hands in the width of
// every price cell of the order, computed from the price text style, so the column is final
// before the rows are drawn: the widest becomes every cell's minimum width. Reports after
// completion are ignored.
class WidgetOrderItemPriceWidthController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double maxWidth READ maxWidth NOTIFY changed FINAL)
    Q_PROPERTY(int expectedCount READ expectedCount WRITE setExpectedCount NOTIFY changed FINAL)
    Q_PROPERTY(int reportedCount READ reportedCount NOTIFY changed FINAL)
    Q_PROPERTY(bool isComplete READ isComplete NOTIFY changed FINAL)
    // The price cell's minimum width, unscaled by the caller: maxWidth once complete, else
    // `fallbackWidth` (70 scaled, handed in by the panel). Its own signal: the cells bind to
    // it and must not re-evaluate while the column is taken.
    Q_PROPERTY(double minWidth READ minWidth NOTIFY minWidthChanged FINAL)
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

    Q_INVOKABLE void checkWidth(double width);
    Q_INVOKABLE void reset();
    // A new column in one step: reset, expect one report per width, report them all.
    Q_INVOKABLE void take(const QList<double>& widths);

Q_SIGNALS:
    void changed();
    void minWidthChanged();
    // The column is final.
    void completed();

private:
    // One report; true when it completes the column.
    bool report(double width);
    void announce(double minWidthBefore, bool completedNow);

    double m_maxWidth = 0;
    int m_expectedCount = 0;
    int m_reportedCount = 0;
    bool m_isComplete = false;
    double m_fallbackWidth = 70;
};
