/*
 * Turns each context change event on the tools bus into a delayed grab of the window, written as a
 * numbered PNG. The constructor and the event handler both go through schedule(), which keeps a
 * single pending timer, so a burst of changes gives one picture, labelled with the state at the
 * moment the timer fires.
 */
#include "views/shell/screenshot_recorder.h"

#include <QDir>
#include <QImage>

#include "app/models/app_context.h"
#include "app/services/service_app_context.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/tools/tools_event_bus.h"

namespace {
QString stateLabel() {
    const auto ctx = sl<ServiceAppContext>()->context();
    if (!ctx) return QStringLiteral("no-context");
    if (ctx->orderOpened != true) return QStringLiteral("idle");
    if (ctx->isPaymentScreen() || (ctx->order && ctx->order->isPayed()))
        return QStringLiteral("payment");
    return QStringLiteral("order-%1-lines").arg(ctx->order ? ctx->order->orderItems.size() : 0);
}
}  // namespace

ScreenshotRecorder::ScreenshotRecorder(QQuickWindow* window, QString dir)
    : m_window(window), m_dir(std::move(dir)) {
    QDir().mkpath(m_dir);
    logI(QStringLiteral("screenshots of every change go to ") + m_dir);
    auto& r = ServiceRegistry::instance();
    auto bus = r.get<ToolsEventBus>();
    m_bus = bus;
    m_subscription = bus->subscribe<EventAppContextChanged>(
        [this](const EventAppContextChanged&) { schedule(); });
    schedule();
}

ScreenshotRecorder::~ScreenshotRecorder() {
    // The timer callback and the bus handler both capture this, so both are withdrawn here; the
    // bus is held weakly and may already be gone.
    m_pending.cancel();
    if (auto bus = m_bus.lock()) bus->unsubscribe(m_subscription);
}

void ScreenshotRecorder::schedule() {
    m_pending.cancel();
    // After the transitions of the new state have settled.
    m_pending = sl<Scheduler>()->singleShot(settleDelay, [this] { capture(stateLabel()); });
}

void ScreenshotRecorder::capture(const QString& label) {
    if (!m_window || m_count >= maxPictures) return;
    // The counter goes up before the grab, so a failed save still uses a number and counts towards
    // the limit. The first picture in the idle state is named 001-idle.png.
    const QString path = QStringLiteral("%1/%2-%3.png")
                             .arg(m_dir)
                             .arg(++m_count, 3, 10, QLatin1Char('0'))
                             .arg(label);
    const QImage image = m_window->grabWindow();
    if (image.isNull() || !image.save(path)) {
        logE(QStringLiteral("could not save a screenshot to ") + path);
        return;
    }
    if (m_count == maxPictures) logI(QStringLiteral("screenshot limit reached, no more pictures"));
}
