#pragma once

#include <QString>
#include <functional>
#include <map>

// The technician's switches, kept in the preference store so they survive restarts.
class ServiceOrvaneDebug {
public:
    static inline const QString keyDebugEnabled =
        QStringLiteral("ServiceOrvaneDebug.keyDebugEnabled");
    static inline const QString keyUseDefaultConfig =
        QStringLiteral("ServiceOrvaneDebug.keyUseDefaultConfig");
    static inline const QString keyCachedLogsInFile =
        QStringLiteral("ServiceDebug.keyCachedLogsInFile");
    static inline const QString keySlowRequests = QStringLiteral("ServiceDebug.keySlowRequests");
    static inline const QString keySlowRequestsUrl =
        QStringLiteral("ServiceDebug.keySlowRequestsUrl");
    static inline const QString keySlowRequestsMs =
        QStringLiteral("ServiceDebug.keySlowRequestsMs");

    // False while start-up has not cleared the forced-off flag, whatever is stored.
    bool isDebugEnabled() const;
    void setDebugEnabled(bool value);
    void clearDebugForcedOff() { m_debugForcedOff = false; }
    bool isDebugForcedOff() const { return m_debugForcedOff; }

    bool isUseDefaultConfig() const;
    void setUseDefaultConfig(bool value);

    bool isSavedLogsInFile() const;
    // Flips the stored switch and rebuilds the logger with or without its file.
    void switchSavedLogsInFile();

    bool isSlowRequests() const;
    void setSlowRequests(bool value);
    QString getSlowRequestsUrl() const;
    void setSlowRequestsUrl(const QString& text);
    QString getSlowRequestsMs() const;
    void setSlowRequestsMs(const QString& text);
    // Hands the stored values to the request log; only the setters call it, so a restart
    // leaves requests unslowed until one of them changes.
    void updateSlowRequests();

    // What the last debug icon tap offered the data inspector (JSON text).
    QString lastDebugPayload() const { return m_lastDebugPayload; }
    void setLastDebugPayload(const QString& payload) { m_lastDebugPayload = payload; }

    // Called after any switch changes (the overlay icon and the debug screen redraw).
    int addListener(std::function<void()> callback);
    void removeListener(int id) { m_listeners.erase(id); }

private:
    void notify();

    bool m_debugForcedOff = true;
    int m_nextListener = 1;
    std::map<int, std::function<void()>> m_listeners;
    QString m_lastDebugPayload;
};
