/*
 * Keeps a list of open progress requests and calls the host only when that list turns from empty
 * to non-empty or back. show() returns a key, and hiding removes the entry with that key 100 ms
 * later, so a request opened within the delay keeps the overlay up without a flicker.
 */
#include "support/tools/tools_progress_indicator.h"

#include <QUuid>
#include <algorithm>

QString ToolsProgressIndicator::show(bool isCancelable, std::function<void()> onCancel) {
    QString key = QStringLiteral("progress-%1").arg(++m_nextKey);
    m_requests.push_back(DialogParams{std::move(onCancel), isCancelable, key});
    update();
    return key;
}

QCoro::Task<void> ToolsProgressIndicator::hide(QString key) {
    co_await m_scheduler->sleep(hideDelay);
    std::erase_if(m_requests, [&](const DialogParams& p) { return p.key == key; });
    update();
}

void ToolsProgressIndicator::hideSoon(const QString& key) {
    std::weak_ptr<bool> alive = m_alive;
    (void)m_scheduler->singleShot(hideDelay, [this, alive, key] {
        // The scheduler may outlive this object; the flag expires with it, so a late timer touches
        // no members.
        if (alive.expired()) return;
        std::erase_if(m_requests, [&](const DialogParams& p) { return p.key == key; });
        update();
    });
}

void ToolsProgressIndicator::setHost(ProgressOverlayHost* host) {
    m_host = host;
    // A new host has drawn nothing yet, so update() has to show the overlay again while requests
    // are open.
    m_overlayShown = false;
    update();
}

void ToolsProgressIndicator::update() {
    if (!m_host || !m_host->isReady()) return;
    if (!m_requests.empty() && !m_overlayShown) {
        m_overlayShown = true;
        m_host->showOverlay();
    } else if (m_requests.empty() && m_overlayShown) {
        m_overlayShown = false;
        m_host->hideOverlay();
    }
}

bool ToolsProgressIndicator::onBackAction() {
    if (!m_requests.empty() && m_requests.front().isCancelable) {
        // A copy, because onCancel may call back into this object and change m_requests.
        const DialogParams oldest = m_requests.front();
        hideSoon(oldest.key);
        if (oldest.onCancel) oldest.onCancel();
    }
    return false;
}
