/*
 * Finds the widest of an expected number of price widths and offers it as the minimum width once
 * all are in. checkWidth() takes one width, take() a whole column; both count through report(),
 * which sends no signal, and leave the signals to announce(). The old minWidth() is read before
 * the state changes, so minWidthChanged goes out only on a real difference.
 */
#include "views/order/widget_order_item_price_width_controller.h"

#include "support/libs/logger/logger.h"

WidgetOrderItemPriceWidthController::WidgetOrderItemPriceWidthController(QObject* parent)
    : QObject(parent) {}

void WidgetOrderItemPriceWidthController::setExpectedCount(int count) {
    if (count == m_expectedCount) return;
    m_expectedCount = count;
    Q_EMIT changed();
}

void WidgetOrderItemPriceWidthController::setFallbackWidth(double width) {
    if (width == m_fallbackWidth) return;
    const double before = minWidth();
    m_fallbackWidth = width;
    announce(before, false);
}

double WidgetOrderItemPriceWidthController::minWidth() const {
    return m_isComplete && m_maxWidth != 0 ? m_maxWidth : m_fallbackWidth;
}

bool WidgetOrderItemPriceWidthController::report(double width) {
    if (m_isComplete) return false;
    ++m_reportedCount;
    if (width > m_maxWidth) m_maxWidth = width;
    // Completion is tested only here and by equality, so the expected count has to be set before
    // the report that reaches it.
    if (m_reportedCount != m_expectedCount) return false;
    m_isComplete = true;
    logI(QStringLiteral("Orders fullCreated maxWidth[%1]")
             .arg(m_maxWidth == 0 ? QStringLiteral("null") : QString::number(m_maxWidth)));
    return true;
}

void WidgetOrderItemPriceWidthController::announce(double minWidthBefore, bool completedNow) {
    Q_EMIT changed();
    if (minWidth() != minWidthBefore) Q_EMIT minWidthChanged();
    if (completedNow) Q_EMIT completed();
}

void WidgetOrderItemPriceWidthController::checkWidth(double width) {
    if (m_isComplete) return;
    const double before = minWidth();
    announce(before, report(width));
}

void WidgetOrderItemPriceWidthController::reset() {
    const double before = minWidth();
    m_maxWidth = 0;
    m_expectedCount = 0;
    m_isComplete = false;
    m_reportedCount = 0;
    announce(before, false);
}

void WidgetOrderItemPriceWidthController::take(const QList<double>& widths) {
    const double before = minWidth();
    m_maxWidth = 0;
    m_expectedCount = int(widths.size());
    m_isComplete = false;
    m_reportedCount = 0;
    bool completedNow = false;
    // With 52, 84 and 61 the third report completes the column, and minWidth goes from a fallback
    // of 70 to 84 in one signal. An empty list gets no report, so the fallback holds.
    for (double width : widths) completedNow = report(width) || completedNow;
    announce(before, completedNow);
}
