#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class EventBusSubscriber;
class ToolsEventBus;
class ServiceOrvaneDebug;

// The debug screen's rules: the technician's switches, the design overrides, the build
// configuration from another address, and the ways to the other tools.
class ScreenDebugState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The screen's own look: white texts on dark grey, red for what is chosen or pressable.
    Q_PROPERTY(QColor backgroundColor READ backgroundColor CONSTANT FINAL)
    Q_PROPERTY(QColor textColor READ textColor CONSTANT FINAL)
    Q_PROPERTY(QColor accentColor READ accentColor CONSTANT FINAL)
    Q_PROPERTY(QColor bandColor READ bandColor CONSTANT FINAL)
    Q_PROPERTY(QColor chipColor READ chipColor CONSTANT FINAL)
    Q_PROPERTY(QStringList presetChips READ presetChips CONSTANT FINAL)
    Q_PROPERTY(QStringList themeChips READ themeChips CONSTANT FINAL)

    Q_PROPERTY(QString currentPreset READ currentPreset NOTIFY changed FINAL)
    Q_PROPERTY(QString currentTheme READ currentTheme NOTIFY changed FINAL)
    // "Default" when no override is set.
    Q_PROPERTY(QString presetChoice READ presetChoice NOTIFY changed FINAL)
    Q_PROPERTY(QString themeChoice READ themeChoice NOTIFY changed FINAL)
    Q_PROPERTY(bool useDefaultConfig READ useDefaultConfig NOTIFY changed FINAL)
    Q_PROPERTY(QString storedConfigUrl READ storedConfigUrl CONSTANT FINAL)
    Q_PROPERTY(bool canUseBuiltInConfig READ canUseBuiltInConfig NOTIFY changed FINAL)
    Q_PROPERTY(bool slowRequests READ slowRequests NOTIFY changed FINAL)
    Q_PROPERTY(QString slowRequestsUrl READ slowRequestsUrl CONSTANT FINAL)
    Q_PROPERTY(QString slowRequestsMs READ slowRequestsMs CONSTANT FINAL)
    Q_PROPERTY(bool savedLogsInFile READ savedLogsInFile NOTIFY changed FINAL)

public:
    static inline const QString messageConfigUpdated = QStringLiteral("Конфиг обновлен");
    static inline const QString messageConfigFailed =
        QStringLiteral("Не удалось обновить build config. Ошибка в логах");
    static inline const QString messageKeyNeeded =
        QStringLiteral("Для адреса на другом хосте введите ключ заново");
    // Closes the application after the return to the built-in configuration; tests swap it.
    static inline std::function<void()> closeApplication;

    explicit ScreenDebugState(QObject* parent = nullptr);
    ~ScreenDebugState() override;

    static QColor backgroundColor() { return QColor(0x30, 0x30, 0x30); }
    static QColor textColor() { return QColor(0xFF, 0xFF, 0xFF); }
    // Dark enough for white captions (5.6:1).
    static QColor accentColor() { return QColor(0xC6, 0x28, 0x28); }
    static QColor bandColor() { return QColor(0xFF, 0xFF, 0xFF, 0x14); }
    static QColor chipColor() { return QColor(0x60, 0x60, 0x60); }
    static QStringList presetChips();
    static QStringList themeChips();

    QString currentPreset() const;
    QString currentTheme() const;
    QString presetChoice() const;
    QString themeChoice() const;
    bool useDefaultConfig() const;
    QString storedConfigUrl() const;
    // The key on file, only when `url` points at the host (and port) it was given for: the
    // endpoint last loaded, else the configured one. Empty otherwise.
    static QString keyOnFileFor(const QString& url);
    bool canUseBuiltInConfig() const;
    bool slowRequests() const;
    QString slowRequestsUrl() const;
    QString slowRequestsMs() const;
    bool savedLogsInFile() const;

    Q_INVOKABLE void choosePreset(const QString& chip);
    Q_INVOKABLE void chooseTheme(const QString& chip);
    Q_INVOKABLE void setUseDefaultConfig(bool value);
    // Loads a build configuration from another address; the outcome is a notice. An empty
    // key means the key on file, which never leaves for another host.
    Q_INVOKABLE void loadConfig(const QString& url, const QString& secret);
    // Back to the packaged configuration, then the application closes. The screen clears its
    // two fields on `configFieldsCleared`.
    Q_INVOKABLE void useBuiltInConfig();
    Q_INVOKABLE void setSlowRequests(bool value);
    Q_INVOKABLE void setSlowRequestsUrl(const QString& text);
    Q_INVOKABLE void setSlowRequestsMs(const QString& text);
    Q_INVOKABLE void switchSavedLogsInFile();
    // Drops the token and the pairing.
    Q_INVOKABLE void resetApp();

Q_SIGNALS:
    void changed();
    void configFieldsCleared();

private:
    std::shared_ptr<ServiceOrvaneDebug> debug() const;

    std::shared_ptr<EventBusSubscriber> m_designSubscription;
    std::weak_ptr<ToolsEventBus> m_bus;
    std::weak_ptr<ServiceOrvaneDebug> m_debug;
    int m_listener = 0;
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};
