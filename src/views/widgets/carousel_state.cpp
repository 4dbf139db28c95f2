/*
 * Decides when and where an endless pager moves, without drawing it. A periodic timer turns the
 * last reported position into an optional jump and an animated step, both sent as signals. Writes
 * to the position come back from the view; they restart the timer when the rounded page changes
 * and update the indicator's index. NaN stands for "no page yet".
 */
#include "views/widgets/carousel_state.h"

#include <cmath>

#include "support/app/service_registry.h"

namespace {
// Pages far beyond any carousel run clamp instead of overflowing.
constexpr double pageLimit = 1e15;
}  // namespace

// With 3 pages, page 3 is not yet past the count: no jump, and the turn goes to 4. On page 4 it
// jumps to 4 % 3 = 1, which shows the same item, and then animates to 2.
CarouselState::Turn CarouselState::turn(std::optional<double> page, int count) {
    Turn t;
    qint64 p = 0;
    if (page && std::isfinite(*page))
        p = static_cast<qint64>(std::trunc(qBound(-pageLimit, *page, pageLimit)));
    if (count > 0 && count < p) {
        p %= count;
        t.jumpTo = static_cast<int>(p);
    }
    t.animateTo = static_cast<int>(qMin<qint64>(p + 1, std::numeric_limits<int>::max()));
    return t;
}

qint64 CarouselState::roundPage(double page) {
    if (!std::isfinite(page)) return 0;
    // 2.5 gives 2 and 2.6 gives 3; -0.5 gives -1, as it lies exactly one half above its floor.
    const double floor = std::floor(qBound(-pageLimit, page, pageLimit));
    return static_cast<qint64>(page - floor > 0.5 ? floor + 1 : floor);
}

int CarouselState::indexFor(double page, int count) {
    if (count <= 0) return 0;
    const qint64 i = roundPage(page) % count;
    // C++ % keeps the sign of the dividend: page -1 of 3 leaves -1, which is moved up to 2.
    return static_cast<int>(i < 0 ? i + count : i);
}

CarouselState::CarouselState(QObject* parent) : QObject(parent), m_scheduler(sl<Scheduler>()) {
    startAutoScroll();
}

CarouselState::~CarouselState() {
    m_autoScrollTimer.cancel();
}

void CarouselState::setCount(int count) {
    count = qMax(0, count);
    if (count == m_count) return;
    m_count = count;
    Q_EMIT countChanged();
    Q_EMIT startPageChanged();
    updateIndex();
}

void CarouselState::setStartPagesPerItem(int factor) {
    factor = qMax(0, factor);
    if (factor == m_startPagesPerItem) return;
    m_startPagesPerItem = factor;
    Q_EMIT startPageChanged();
}

int CarouselState::startPage() const {
    // Multiplied in 64 bits and capped at 1048576, so a large factor cannot overflow int.
    return static_cast<int>(qMin<qint64>(qint64(m_startPagesPerItem) * m_count, 1 << 20));
}

void CarouselState::startAutoScroll() {
    m_autoScrollTimer.cancel();
    m_autoScrollTimer = m_scheduler->periodic(autoScrollPeriod, [this] { onTick(); });
}

void CarouselState::onTick() {
    if (m_count <= 0) return;
    const std::optional<double> page =
        std::isnan(m_position) ? std::nullopt : std::optional<double>(m_position);
    const Turn t = turn(page, m_count);
    if (t.jumpTo) Q_EMIT jumpRequested(*t.jumpTo);
    Q_EMIT animateRequested(t.animateTo);
}

void CarouselState::setPosition(double position) {
    // NaN is not equal to itself, so without the second test each repeated NaN would emit
    // positionChanged.
    if (position == m_position || (std::isnan(position) && std::isnan(m_position))) return;
    m_position = position;
    Q_EMIT positionChanged();
    if (std::isnan(position)) return;
    // Each page stays its full time after it arrived, by hand or by animation.
    if (const qint64 page = roundPage(position); page != m_page) {
        m_page = page;
        startAutoScroll();
    }
    updateIndex();
}

void CarouselState::updateIndex() {
    const int index = std::isnan(m_position) ? 0 : indexFor(m_position, m_count);
    if (index == m_currentIndex) return;
    m_currentIndex = index;
    Q_EMIT currentIndexChanged();
}
