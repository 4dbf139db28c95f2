#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QObject>
#include <memory>

#include "app/libs/orvane_core/models/design_values.h"

class QQmlEngine;
class QJSEngine;
class EventBusSubscriber;
class ToolsEventBus;

// The design switches for QML. Role names are the JSON keys of the preset records
// ("plain_1", "small_2"); a binding that calls the methods also reads `revision`, or its
// screen is rebuilt on designChanged, so it follows a new design.
class Design : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int revision READ revision NOTIFY designChanged FINAL)
    Q_PROPERTY(QString preset READ preset NOTIFY designChanged FINAL)
    Q_PROPERTY(bool isBasic READ isBasic NOTIFY designChanged FINAL)
    Q_PROPERTY(bool isClassic READ isClassic NOTIFY designChanged FINAL)
    Q_PROPERTY(bool isModern READ isModern NOTIFY designChanged FINAL)
    Q_PROPERTY(QString colorTheme READ colorTheme NOTIFY designChanged FINAL)
    Q_PROPERTY(bool isDark READ isDark NOTIFY designChanged FINAL)
    Q_PROPERTY(bool isLight READ isLight NOTIFY designChanged FINAL)
    Q_PROPERTY(double dividerSize READ dividerSize NOTIFY designChanged FINAL)
    Q_PROPERTY(bool isDefaultUpperCase READ isDefaultUpperCase NOTIFY designChanged FINAL)

public:
    static Design* instance();
    static Design* create(QQmlEngine*, QJSEngine*);

    int revision() const { return m_revision; }
    QString preset() const;
    bool isBasic() const;
    bool isClassic() const;
    bool isModern() const;
    QString colorTheme() const;
    bool isDark() const;
    bool isLight() const;
    double dividerSize() const;
    bool isDefaultUpperCase() const;

    // configSwitch over colour roles; an unknown role is transparent.
    Q_INVOKABLE QColor color(const QString& basic, const QString& classic,
                             const QString& modern) const;
    // textSwitch: the style in force with its size scaled as a font.
    Q_INVOKABLE QFont font(const QString& basic, const QString& classic,
                           const QString& modern) const;
    // Line height of that style as a multiple of its size (1 when it sets none).
    Q_INVOKABLE double lineHeight(const QString& basic, const QString& classic,
                                  const QString& modern) const;
    // The same three by record field name ("colorGeneralFF1E1E", "styleMedium20").
    Q_INVOKABLE QColor fieldColor(const QString& basic, const QString& classic,
                                  const QString& modern) const;
    Q_INVOKABLE QFont fieldFont(const QString& basic, const QString& classic,
                                const QString& modern) const;
    Q_INVOKABLE double fieldLineHeight(const QString& basic, const QString& classic,
                                       const QString& modern) const;
    // JSON key of a record field of the preset in force; empty when the record has no such field.
    static QString keyOfField(const QString& field);
    // A top-level colour of the design ("button_primary_text_color"), or the fallback.
    Q_INVOKABLE QColor configColor(const QString& key, const QColor& fallback) const;
    Q_INVOKABLE QString upper(const QString& text) const;

    static QColor toColor(ArgbColor argb) { return QColor::fromRgba(argb); }
    static QFont toFont(const TextStyle& style);

    // Follows the current event bus (tests rebuild the registry).
    void attach();
    void notifyChanged();

Q_SIGNALS:
    void designChanged();

private:
    Design() = default;
    const QString& role(const QString& basic, const QString& classic, const QString& modern) const;
    void refreshCache() const;

    int m_revision = 0;
    std::shared_ptr<EventBusSubscriber> m_subscription;
    std::weak_ptr<ToolsEventBus> m_bus;
    mutable int m_cachedGeneration = -1;
    // A rebuilt registry brings a new design service that counts from the start again.
    mutable const void* m_cachedService = nullptr;
    mutable QHash<QString, QColor> m_colors;
    mutable QHash<QString, TextStyle> m_styles;
};
