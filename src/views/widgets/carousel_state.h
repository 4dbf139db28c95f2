#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <limits>
#include <memory>
#include <optional>

#include "support/utils/scheduler.h"

// The endless pager behind every carousel (idle pictures, promotions, recommendations): the
// page it stands on, the indicator's index, the 6-second turn restarted whenever the page
// changes, the 500 ms ease-in-out turn and the wrap-and-jump once the page runs past the count.
// The view lays out and animates; it reports its fractional page in `position` and carries out
// `jumpRequested` (no animation) and `animateRequested`.
class CarouselState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged FINAL)
    // The first page is this many times the count (the promotions bar starts at 10 × n).
    Q_PROPERTY(int startPagesPerItem READ startPagesPerItem WRITE setStartPagesPerItem NOTIFY
                   startPageChanged FINAL)
    Q_PROPERTY(int startPage READ startPage NOTIFY startPageChanged FINAL)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged FINAL)
    // The pager's fractional page; NaN while it has none.
    Q_PROPERTY(double position READ position WRITE setPosition NOTIFY positionChanged FINAL)
    Q_PROPERTY(int turnDurationMs READ turnDurationMs CONSTANT FINAL)

public:
    static constexpr Millis autoScrollPeriod{6000};
    static constexpr int turnMs = 500;

    struct Turn {
        std::optional<int> jumpTo;  // without animation, first
        int animateTo = 0;
        bool operator==(const Turn&) const = default;
    };
    // One tick over `count` pages standing on `page` (none: no page yet).
    static Turn turn(std::optional<double> page, int count);
    // A fractional page rounded for the indicator: above one half up, exactly one half down.
    static qint64 roundPage(double page);
    // The index shown at `page`: rounded, modulo `count`, never negative.
    static int indexFor(double page, int count);

    explicit CarouselState(QObject* parent = nullptr);
    ~CarouselState() override;

    int count() const { return m_count; }
    // A rebuild with new pages keeps the page and the running wait; only the index follows.
    void setCount(int count);
    int startPagesPerItem() const { return m_startPagesPerItem; }
    void setStartPagesPerItem(int factor);
    int startPage() const;
    int currentIndex() const { return m_currentIndex; }
    double position() const { return m_position; }
    void setPosition(double position);
    int turnDurationMs() const { return turnMs; }

Q_SIGNALS:
    void countChanged();
    void startPageChanged();
    void currentIndexChanged();
    void positionChanged();
    void jumpRequested(int page);
    void animateRequested(int page);

private:
    void startAutoScroll();
    void onTick();
    void updateIndex();

    int m_count = 0;
    int m_startPagesPerItem = 0;
    int m_currentIndex = 0;
    double m_position = std::numeric_limits<double>::quiet_NaN();
    qint64 m_page = 0;
    std::shared_ptr<Scheduler> m_scheduler;
    TimerHandle m_autoScrollTimer;
};
