#include "views/order/widget_order_item_price_width_controller.h"

#include <QQuickItem>
#include <QQuickWindow>

#include "support/libs/logger/logger.h"
#include "support/utils/run_detached.h"

WidgetOrderItemPriceWidthController::WidgetOrderItemPriceWidthController(QObject* parent)
    : QObject(parent) {}

void WidgetOrderItemPriceWidthController::setExpectedCount(int count) {
    if (count == m_expectedCount) return;
    m_expectedCount = count;
    Q_EMIT changed();
}

void WidgetOrderItemPriceWidthController::setFallbackWidth(double width) {
    if (width == m_fallbackWidth) return;
    m_fallbackWidth = width;
    Q_EMIT changed();
}

double WidgetOrderItemPriceWidthController::minWidth() const {
    return m_isComplete && m_maxWidth != 0 ? m_maxWidth : m_fallbackWidth;
}

void WidgetOrderItemPriceWidthController::layout(QQuickItem* cell) {
    if (!cell || m_isComplete) return;
    m_pending.append(cell);
    if (cell->window()) {
        watch(cell->window());
        return;
    }
    // Not shown yet: measured after the first frame of the window it lands in.
    connect(
        cell, &QQuickItem::windowChanged, this, [this](QQuickWindow* w) { watch(w); },
        Qt::SingleShotConnection);
}

void WidgetOrderItemPriceWidthController::watch(QQuickWindow* window) {
    if (!window || (m_frameConnection && m_window == window)) return;
    QObject::disconnect(m_frameConnection);
    m_window = window;
    // Queued: the frame is swapped on the render loop's side; the widths are read on ours.
    m_frameConnection =
        connect(window, &QQuickWindow::frameSwapped, this,
                guarded("WidgetOrderItemPriceWidthController.frame", [this] { measurePending(); }),
                Qt::QueuedConnection);
}

void WidgetOrderItemPriceWidthController::measurePending() {
    QObject::disconnect(m_frameConnection);
    m_frameConnection = {};
    const auto pending = std::exchange(m_pending, {});
    for (const auto& cell : pending) {
        // A cell destroyed before its frame was never drawn: it reports nothing.
        if (cell) checkWidth(cell->width());
    }
}

void WidgetOrderItemPriceWidthController::checkWidth(double width) {
    if (m_isComplete) return;
    ++m_reportedCount;
    if (width > m_maxWidth) m_maxWidth = width;
    if (m_reportedCount != m_expectedCount) {
        Q_EMIT changed();
        return;
    }
    m_isComplete = true;
    logI(QStringLiteral("Orders fullCreated maxWidth[%1]")
             .arg(m_maxWidth == 0 ? QStringLiteral("null") : QString::number(m_maxWidth)));
    Q_EMIT changed();
    Q_EMIT completed();
}

void WidgetOrderItemPriceWidthController::reset() {
    QObject::disconnect(m_frameConnection);
    m_frameConnection = {};
    m_pending.clear();
    m_maxWidth = 0;
    m_expectedCount = 0;
    m_isComplete = false;
    m_reportedCount = 0;
    Q_EMIT changed();
}
