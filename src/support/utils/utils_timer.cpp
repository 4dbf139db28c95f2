/*
 * Starting again replaces the running timer, so two never overlap.
 */
#include "support/utils/utils_timer.h"

void UtilsTimer::start() {
    m_handle.cancel();
    m_handle = m_scheduler->periodic(m_period, [this] { m_callback(*this); });
}

void UtilsTimer::cancel() {
    m_handle.cancel();
}
