/*
 * Turns a window size into three scale factors and tells listeners when they have been recomputed.
 * init picks the reference canvas closer in shape, divides the window by it and then runs the
 * callbacks, so these already see the new factors. The static helpers read the most recently built
 * instance through s_current.
 */
#include "app/services/service_display_scale.h"

#include <QWindow>
#include <algorithm>
#include <cmath>

#include "support/libs/logger/logger.h"

namespace {
// 17 significant digits are enough to restore the exact double from the log.
QString num(double v) {
    return QString::number(v, 'g', 17);
}
}  // namespace

ServiceDisplayScale::ServiceDisplayScale() {
    s_current = this;
}

ServiceDisplayScale::~ServiceDisplayScale() {
    // A newer instance may have registered itself since; only the registered one clears the
    // pointer.
    if (s_current == this) s_current = nullptr;
}

void ServiceDisplayScale::init(const QWindow* window) {
    if (!window) {
        logE(QStringLiteral("Error init context is Null or not mounted"));
        return;
    }
    init(window->size(), window->devicePixelRatio());
}

void ServiceDisplayScale::init(QSizeF logicalSize, double devicePixelRatio) {
    const double width = logicalSize.width() * devicePixelRatio;
    const double height = logicalSize.height() * devicePixelRatio;
    logI(QStringLiteral("Display size h[") + num(height) + QStringLiteral("] w[") + num(width) +
         u']');

    // The switch lies halfway between 1 and 1.3333, at about 1.1667. A 1920 x 1080 window has
    // aspect 1.778, nearer to 4:3, so it gets 1024 x 768.
    const double aspect = width / height;
    const double d43 = std::abs(aspect - 1.3333333333333333);
    const double d11 = std::abs(aspect - 1.0);
    // A tie or a non-number keeps the landscape canvas.
    const QSizeF chosen = (d11 < d43) ? referenceSizes[1] : referenceSizes[0];
    defaultSize = chosen * devicePixelRatio;
    logI(QStringLiteral("Default size Size(") + num(defaultSize.width()) + QStringLiteral(", ") +
         num(defaultSize.height()) + u')');

    // The pixel ratio is in both terms and cancels out. 960 x 540 at ratio 2 gives 1920 / 2048 =
    // 0.9375 and 1080 / 1536 = 0.703; factorF takes the smaller, so text fits both ways.
    factorW = width / defaultSize.width();
    factorH = height / defaultSize.height();
    factorF = factorW < factorH ? factorW : factorH;
    if (std::isnan(factorW) || std::isnan(factorH)) factorF = factorH;
    logI(QStringLiteral("ScaleFactor in app w[") + num(factorW) + QStringLiteral("] h[") +
         num(factorH) + QStringLiteral("] fs[") + num(factorF) + u']');

    // The listeners present when the round starts, in order; one removed meanwhile (a
    // screen that went away during an earlier callback) is skipped, one added waits for
    // the next round.
    std::vector<int> ids;
    ids.reserve(m_listeners.size());
    for (const auto& entry : m_listeners) ids.push_back(entry.first);
    for (const int id : ids) {
        // Searched afresh each time, because a callback may change the vector and invalidate
        // iterators.
        const auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                                     [id](const auto& entry) { return entry.first == id; });
        if (it == m_listeners.end()) continue;
        const Listener callback = it->second;  // the callback may remove itself
        callback();
    }
}

int ServiceDisplayScale::addListener(Listener callback) {
    const int id = m_nextId++;
    m_listeners.emplace_back(id, std::move(callback));
    return id;
}

void ServiceDisplayScale::removeListener(int id) {
    std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; });
}
