/*
 * Keeps each member's reported size and publishes the smallest, so sizes 18, 14 and 16 give 14.
 */
#include "views/promo/name_size_group.h"

#include <algorithm>

void NameSizeGroup::report(QObject* member, double size) {
    if (!member) return;
    // Connects only for a member not yet listed, so repeated reports add no further connections.
    if (!m_sizes.contains(member))
        connect(member, &QObject::destroyed, this, [this, member] { leave(member); });
    m_sizes.insert(member, size);
    recompute();
}

void NameSizeGroup::leave(QObject* member) {
    if (m_sizes.remove(member) > 0) recompute();
}

void NameSizeGroup::recompute() {
    double size = 0;
    for (double s : std::as_const(m_sizes)) size = size == 0 ? s : std::min(size, s);
    if (size == m_size) return;
    m_size = size;
    Q_EMIT sizeChanged();
}
