#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickItem>

// Reports a double tap anywhere over its children without taking their presses: it watches
// the double clicks delivered inside it (buttons, lists and overlays keep theirs) and takes
// the presses nothing under it wanted. Touch reaches it as synthesised mouse events, whose
// double taps the window detects.
class DoubleTapArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit DoubleTapArea(QQuickItem* parent = nullptr);

Q_SIGNALS:
    void doubleTapped();

protected:
    bool childMouseEventFilter(QQuickItem* item, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void report();
};
