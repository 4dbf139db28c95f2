#include "double_tap_area.h"

#include <QMouseEvent>

#include "support/utils/run_detached.h"

DoubleTapArea::DoubleTapArea(QQuickItem* parent) : QQuickItem(parent) {
    setFiltersChildMouseEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

bool DoubleTapArea::childMouseEventFilter(QQuickItem*, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        report();
    return false;  // the child keeps its event
}

void DoubleTapArea::mousePressEvent(QMouseEvent* event) {
    event->accept();  // so that the double click of an empty spot comes here too
}

void DoubleTapArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) report();
    event->accept();
}

void DoubleTapArea::report() {
    guardEntry("DoubleTapArea::doubleTapped", [this] { Q_EMIT doubleTapped(); });
}
