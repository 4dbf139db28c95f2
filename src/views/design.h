#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QObject>
#include <memory>

#include "app/libs/orvane_core/models/design_values.h"
#include "views/design_tokens.h"

class QQmlEngine;
class QJSEngine;
class EventBusSubscriber;
class ToolsEventBus;

// The design switches for QML, read through properties only: colour roles and text styles
// of the preset and theme in force (colors.general, styles.medium), the preset and theme
// flags. Role names are the JSON keys of the preset records ("plain_1", "small_2").
class Design : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(DesignColors* colors READ colors CONSTANT FINAL)
    Q_PROPERTY(DesignStyles* styles READ styles CONSTANT FINAL)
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

    DesignColors* colors() const { return m_colors; }
    DesignStyles* styles() const { return m_styles; }
    QString preset() const;
    bool isBasic() const;
    bool isClassic() const;
    bool isModern() const;
    QString colorTheme() const;
    bool isDark() const;
    bool isLight() const;
    double dividerSize() const;
    bool isDefaultUpperCase() const;

    // A colour role of the preset in force by JSON key. A role the preset lacks is logged
    // once at error level and reads as transparent.
    QColor roleColor(const QString& key) const;
    // A text style of the preset in force by JSON key, unscaled. A style the preset lacks is
    // logged once at error level and reads as the default style.
    TextStyle roleStyle(const QString& key) const;

    // C++ helpers for view-models: configSwitch over roles, textSwitch over styles.
    QColor color(const QString& basic, const QString& classic, const QString& modern) const;
    QFont font(const QString& basic, const QString& classic, const QString& modern) const;
    // Line height of that style as a multiple of its size (1 when it sets none).
    double lineHeight(const QString& basic, const QString& classic, const QString& modern) const;
    // The same by record field name ("colorGeneralFF1E1E", "styleMedium20").
    QColor fieldColor(const QString& basic, const QString& classic, const QString& modern) const;
    QFont fieldFont(const QString& basic, const QString& classic, const QString& modern) const;
    // JSON key of a record field of the preset in force; empty when the record has no such field.
    static QString keyOfField(const QString& field);
    // A top-level colour of the design ("button_primary_text_color"), or the fallback.
    QColor configColor(const QString& key, const QColor& fallback) const;

    // `text` when a guest can read it on `background` (WCAG 2.x AA: 4.5:1, 3:1 for large
    // text); otherwise the colour role of the preset in force nearest to `text` that can be
    // read there. A role table that puts text on its own colour is mended in one place.
    Q_INVOKABLE QColor readableOn(const QColor& text, const QColor& background,
                                  bool large = false) const;
    // The same for text drawn in `font`: large text (24 px, bold 19 px) reads at 3:1.
    QColor readableOn(const QColor& text, const QColor& background, const QFont& font) const {
        return readableOn(text, background, isLargeText(font));
    }
    static bool isLargeText(const QFont& font);
    // The colour roles the preset in force has, by JSON key, sorted.
    QStringList colorRoles() const;
    // WCAG 2.x contrast ratio of two opaque colours, 1 to 21.
    static double contrast(const QColor& a, const QColor& b);

    static QColor toColor(ArgbColor argb) { return QColor::fromRgba(argb); }
    static QFont toFont(const TextStyle& style);

    // Follows the current event bus (tests rebuild the registry).
    void attach();
    void notifyChanged();

Q_SIGNALS:
    void designChanged();

private:
    Design();
    const QString& role(const QString& basic, const QString& classic, const QString& modern) const;
    void refreshCache() const;
    void reportUnknown(const char* kind, const QString& key) const;

    DesignColors* m_colors = nullptr;
    DesignStyles* m_styles = nullptr;
    std::shared_ptr<EventBusSubscriber> m_subscription;
    std::weak_ptr<ToolsEventBus> m_bus;
    mutable int m_cachedGeneration = -1;
    // A rebuilt registry brings a new design service that counts from the start again.
    mutable const void* m_cachedService = nullptr;
    mutable QHash<QString, QColor> m_colorCache;
    mutable QHash<QString, TextStyle> m_styleCache;
};
