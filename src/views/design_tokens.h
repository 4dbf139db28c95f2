#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QObject>
#include <functional>
#include <optional>

#include "app/libs/orvane_core/models/design_values.h"

class QQmlEngine;
class QJSEngine;

// One text style as QML reads it: the font (size already scaled as a font), and the line
// height the style asks for. A style with a height gets fixed lines of size x height pixels;
// one without keeps the font's natural spacing (proportional 1.0). StyledText applies all
// three, so a styled text cannot forget its line height.
class TextStyleToken : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Text styles come from GS.Design.styles or from a view-model")
    Q_PROPERTY(QFont font READ font NOTIFY changed FINAL)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY changed FINAL)
    // Pixels with Text.FixedHeight, a factor with Text.ProportionalHeight.
    Q_PROPERTY(double lineHeight READ lineHeight NOTIFY changed FINAL)
    // Text.FixedHeight (1) when the style has a height, Text.ProportionalHeight (0) otherwise.
    Q_PROPERTY(int lineHeightMode READ lineHeightMode NOTIFY changed FINAL)

public:
    // The style in force, its size already scaled (DesignSwitch::textSwitch and friends).
    using Source = std::function<TextStyle()>;

    TextStyleToken(Source source, QObject* parent);
    // A token that follows every design and scale change by itself.
    static TextStyleToken* following(Source source, QObject* parent);

    const TextStyle& style() const;
    QFont font() const;
    double fontSize() const;
    double lineHeight() const;
    int lineHeightMode() const;

    // The design or the scale changed: read the source again on the next access.
    void invalidate();

Q_SIGNALS:
    void changed();

private:
    struct Stamp {
        const void* design = nullptr;
        int generation = -1;
        double fontFactor = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampInForce();

    Source m_source;
    mutable std::optional<TextStyle> m_style;
    // What the cached style was read under; a new registry (tests) brings new services.
    mutable Stamp m_stamp;
};

// Colour roles of the preset and theme in force, by JSON key: GS.Design.colors.general.
// A role the preset in force does not have is logged once at error level and reads as
// transparent.
class DesignColors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read GS.Design.colors")
    Q_PROPERTY(QColor plain_1 READ plain_1 NOTIFY changed FINAL)
    Q_PROPERTY(QColor plain_2 READ plain_2 NOTIFY changed FINAL)
    Q_PROPERTY(QColor basic_1 READ basic_1 NOTIFY changed FINAL)
    Q_PROPERTY(QColor basic_2 READ basic_2 NOTIFY changed FINAL)
    Q_PROPERTY(QColor basic_3 READ basic_3 NOTIFY changed FINAL)
    Q_PROPERTY(QColor dark_1 READ dark_1 NOTIFY changed FINAL)
    Q_PROPERTY(QColor dark_2 READ dark_2 NOTIFY changed FINAL)
    Q_PROPERTY(QColor superdark READ superdark NOTIFY changed FINAL)
    Q_PROPERTY(QColor light READ light NOTIFY changed FINAL)
    Q_PROPERTY(QColor general READ general NOTIFY changed FINAL)
    Q_PROPERTY(QColor general_v2 READ general_v2 NOTIFY changed FINAL)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed FINAL)
    Q_PROPERTY(QColor secondary_v2 READ secondary_v2 NOTIFY changed FINAL)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed FINAL)
    Q_PROPERTY(QColor green READ green NOTIFY changed FINAL)
    Q_PROPERTY(QColor error READ error NOTIFY changed FINAL)
    Q_PROPERTY(QColor success READ success NOTIFY changed FINAL)
    Q_PROPERTY(QColor hint READ hint NOTIFY changed FINAL)
    Q_PROPERTY(QColor process READ process NOTIFY changed FINAL)

public:
    explicit DesignColors(QObject* parent) : QObject(parent) {}

#define GS_COLOR_ROLE(name)                 \
    QColor name() const {                   \
        return role(QStringLiteral(#name)); \
    }
    GS_COLOR_ROLE(plain_1)
    GS_COLOR_ROLE(plain_2)
    GS_COLOR_ROLE(basic_1)
    GS_COLOR_ROLE(basic_2)
    GS_COLOR_ROLE(basic_3)
    GS_COLOR_ROLE(dark_1)
    GS_COLOR_ROLE(dark_2)
    GS_COLOR_ROLE(superdark)
    GS_COLOR_ROLE(light)
    GS_COLOR_ROLE(general)
    GS_COLOR_ROLE(general_v2)
    GS_COLOR_ROLE(secondary)
    GS_COLOR_ROLE(secondary_v2)
    GS_COLOR_ROLE(tertiary)
    GS_COLOR_ROLE(green)
    GS_COLOR_ROLE(error)
    GS_COLOR_ROLE(success)
    GS_COLOR_ROLE(hint)
    GS_COLOR_ROLE(process)
#undef GS_COLOR_ROLE

Q_SIGNALS:
    void changed();

private:
    static QColor role(const QString& key);
};

// Text styles of the preset in force, by JSON key: GS.Design.styles.medium. A style the
// preset in force does not have is logged once at error level and reads as the default
// style (size 14, natural spacing).
class DesignStyles : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read GS.Design.styles")
    Q_PROPERTY(TextStyleToken* small READ small CONSTANT FINAL)
    Q_PROPERTY(TextStyleToken* small_2 READ small_2 CONSTANT FINAL)
    Q_PROPERTY(TextStyleToken* g_small_2 READ g_small_2 CONSTANT FINAL)
    Q_PROPERTY(TextStyleToken* medium READ medium CONSTANT FINAL)
    Q_PROPERTY(TextStyleToken* name READ name CONSTANT FINAL)
    Q_PROPERTY(TextStyleToken* basic READ basic CONSTANT FINAL)
    Q_PROPERTY(TextStyleToken* big READ big CONSTANT FINAL)
    Q_PROPERTY(TextStyleToken* title READ title CONSTANT FINAL)

public:
    explicit DesignStyles(QObject* parent);

    TextStyleToken* small() const { return m_small; }
    TextStyleToken* small_2() const { return m_small2; }
    TextStyleToken* g_small_2() const { return m_gSmall2; }
    TextStyleToken* medium() const { return m_medium; }
    TextStyleToken* name() const { return m_name; }
    TextStyleToken* basic() const { return m_basic; }
    TextStyleToken* big() const { return m_big; }
    TextStyleToken* title() const { return m_title; }

    void invalidate();

private:
    TextStyleToken* token(const char* key);

    TextStyleToken* m_small;
    TextStyleToken* m_small2;
    TextStyleToken* m_gSmall2;
    TextStyleToken* m_medium;
    TextStyleToken* m_name;
    TextStyleToken* m_basic;
    TextStyleToken* m_big;
    TextStyleToken* m_title;
};
