/*
 * Keeps the debug switches in ToolsStorage and tells listeners when one changes. Getters read the
 * storage on each call, so there is no second copy to keep in step. The three slow-request setters
 * all go through updateSlowRequests, which turns the stored texts into the static fields of
 * CompactLogInterceptor and then notifies.
 */
#include "app/libs/orvane_core/services/service_orvane_debug.h"

#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/rest/compact_log_interceptor.h"
#include "support/tools/tools_storage.h"
#include "support/utils/run_detached.h"

bool ServiceOrvaneDebug::isDebugEnabled() const {
    // The override wins over the stored switch without altering it.
    if (m_debugForcedOff) return false;
    return sl<ToolsStorage>()->getBool(keyDebugEnabled);
}

void ServiceOrvaneDebug::setDebugEnabled(bool value) {
    sl<ToolsStorage>()->putBool(keyDebugEnabled, value);
    notify();
}

int ServiceOrvaneDebug::addListener(std::function<void()> callback) {
    // Ids only count up, so the id of a removed listener is not handed out again.
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(callback));
    return id;
}

void ServiceOrvaneDebug::notify() {
    // A copy: a listener may remove itself while being called.
    const auto listeners = m_listeners;
    // Since the loop runs over the copy, a listener removed by another one during this round is
    // still called once.
    for (const auto& [id, callback] : listeners) guardEntry("ServiceOrvaneDebug.notify", callback);
}

bool ServiceOrvaneDebug::isUseDefaultConfig() const {
    return sl<ToolsStorage>()->getBool(keyUseDefaultConfig);
}

void ServiceOrvaneDebug::setUseDefaultConfig(bool value) {
    sl<ToolsStorage>()->putBool(keyUseDefaultConfig, value);
    notify();
}

bool ServiceOrvaneDebug::isSavedLogsInFile() const {
    // Read on every overlay build: no log line, or the log would fill with its own reads.
    return sl<ToolsStorage>()->getBool(keyCachedLogsInFile, false);
}

void ServiceOrvaneDebug::switchSavedLogsInFile() {
    const bool value = !isSavedLogsInFile();
    sl<ToolsStorage>()->putBool(keyCachedLogsInFile, value);
    // Detached, so listeners may be notified before the logger has finished switching.
    runDetached(updateLogger(value));
    notify();
}

bool ServiceOrvaneDebug::isSlowRequests() const {
    return sl<ToolsStorage>()->getBool(keySlowRequests);
}

void ServiceOrvaneDebug::setSlowRequests(bool value) {
    sl<ToolsStorage>()->putBool(keySlowRequests, value);
    updateSlowRequests();
}

QString ServiceOrvaneDebug::getSlowRequestsUrl() const {
    return sl<ToolsStorage>()->getString(keySlowRequestsUrl);
}

void ServiceOrvaneDebug::setSlowRequestsUrl(const QString& text) {
    sl<ToolsStorage>()->putString(keySlowRequestsUrl, text);
    updateSlowRequests();
}

QString ServiceOrvaneDebug::getSlowRequestsMs() const {
    return sl<ToolsStorage>()->getString(keySlowRequestsMs);
}

void ServiceOrvaneDebug::setSlowRequestsMs(const QString& text) {
    // Stored exactly as typed, even when it is not a number; updateSlowRequests decides whether it
    // can be used.
    sl<ToolsStorage>()->putString(keySlowRequestsMs, text);
    updateSlowRequests();
}

void ServiceOrvaneDebug::updateSlowRequests() {
    const QString url = getSlowRequestsUrl();
    bool ok = false;
    const int ms = getSlowRequestsMs().trimmed().toInt(&ok);
    // All conditions must hold: " 250 " is trimmed and gives 250, while "abc", "0" or an empty URL
    // switches the delay off. The other branch resets both fields so that no earlier setting
    // lingers.
    if (isSlowRequests() && !url.isEmpty() && ok && ms > 0) {
        CompactLogInterceptor::slowRequestsUrl = url;
        CompactLogInterceptor::slowRequestsMs = ms;
    } else {
        CompactLogInterceptor::slowRequestsUrl.clear();
        CompactLogInterceptor::slowRequestsMs = 0;
    }
    notify();
}
