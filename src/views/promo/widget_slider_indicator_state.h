/*
 * Offers QML the state of a carousel's page indicator: the view writes the page count and the
 * current page, and reads back a form, a text and the look of the dots. The static functions hold
 * the rules and depend on their arguments alone, while the getters apply them to the stored
 * numbers and the design in force. Form follows countChanged, the text follows both numbers, and
 * the look follows styleChanged.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "views/design_tokens.h"

// The page indicator under a carousel: its form for the page count, and every colour role,
// size and radius per preset and colour theme. Roles are the design's JSON keys.
class WidgetSliderIndicatorState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged FINAL)
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged FINAL)
    Q_PROPERTY(QString form READ formName NOTIFY countChanged FINAL)
    Q_PROPERTY(QString text READ text NOTIFY textChanged FINAL)

    Q_PROPERTY(QColor background READ background NOTIFY styleChanged FINAL)
    Q_PROPERTY(double padding READ padding CONSTANT FINAL)
    Q_PROPERTY(double spacing READ spacing CONSTANT FINAL)
    Q_PROPERTY(double dotsRadius READ dotsRadius NOTIFY styleChanged FINAL)
    Q_PROPERTY(double dotRadius READ dotRadius CONSTANT FINAL)
    Q_PROPERTY(double textBoxWidth READ textBoxWidth CONSTANT FINAL)
    Q_PROPERTY(double textBoxHeight READ textBoxHeight CONSTANT FINAL)
    Q_PROPERTY(double textBoxRadius READ textBoxRadius CONSTANT FINAL)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY styleChanged FINAL)
    Q_PROPERTY(TextStyleToken* textStyle READ textStyle CONSTANT FINAL)

    Q_PROPERTY(double currentDotSize READ currentDotSize NOTIFY styleChanged FINAL)
    Q_PROPERTY(QColor currentDotColor READ currentDotColor NOTIFY styleChanged FINAL)
    Q_PROPERTY(QColor currentDotBorderColor READ currentDotBorderColor NOTIFY styleChanged FINAL)
    Q_PROPERTY(double currentDotBorderWidth READ currentDotBorderWidth NOTIFY styleChanged FINAL)
    Q_PROPERTY(double otherDotSize READ otherDotSize NOTIFY styleChanged FINAL)
    Q_PROPERTY(QColor otherDotColor READ otherDotColor NOTIFY styleChanged FINAL)
    Q_PROPERTY(QColor otherDotBorderColor READ otherDotBorderColor NOTIFY styleChanged FINAL)
    Q_PROPERTY(double otherDotBorderWidth READ otherDotBorderWidth NOTIFY styleChanged FINAL)

public:
    // QML receives this as the string from formName(), since the enum is not registered with
    // Q_ENUM.
    enum class Form { none, dots, text };

    // A dot is filled, outlined or both. The hollow ones have an empty `fill` with a `border` role
    // and a width above zero.
    struct Dot {
        double size = 10;
        QString fill;  // colour role; empty: unfilled
        // From 0 to 255; it has no effect while `fill` is empty.
        int fillAlpha = 255;
        QString border;  // colour role; empty: no border
        double borderWidth = 0;
        // Being defaulted, the comparison takes in any field added later.
        bool operator==(const Dot&) const = default;
    };
    // One row of the preset table. It holds role names instead of resolved colours, so it can be
    // built and compared without asking Design.
    struct Style {
        QString background;
        double dotsRadius = 0;  // the dot row's background; the text box is always 12
        QString textStyle;
        QString textColor;
        std::optional<double> lineHeight;  // the style's own when not set
        std::optional<int> weight;         // the style's own when not set
        Dot current;
        Dot other;
        bool operator==(const Style&) const = default;
    };

    // These three read no object state, so they can be called without an indicator.
    static Form form(int count);
    static QString text(int current, int count);
    static Style style(DesignSwitch::Preset preset, bool dark);

    explicit WidgetSliderIndicatorState(QObject* parent = nullptr);

    int count() const { return m_count; }
    void setCount(int count);
    int current() const { return m_current; }
    void setCurrent(int current);
    QString formName() const;
    // Forwards to the static overload with the stored numbers.
    QString text() const { return text(m_current, m_count); }

    QColor background() const;
    // The same for every preset, which lets the property be CONSTANT. A measure that varied by
    // preset would need styleChanged as its notifier, as dotsRadius has.
    double padding() const { return 5; }
    double spacing() const { return 5; }
    double dotsRadius() const { return styleInForce().dotsRadius; }
    // More than half of either dot size in the table, 10 or 6, so a Rectangle of that size with
    // this radius is a full circle.
    double dotRadius() const { return 20; }
    double textBoxWidth() const { return 50; }
    double textBoxHeight() const { return 20; }
    double textBoxRadius() const { return 12; }
    QColor textColor() const;
    // The token stays the same object for the indicator's lifetime, hence CONSTANT; only the style
    // it carries can change.
    TextStyleToken* textStyle() const { return m_textStyle; }
    // The page-number style in force, scaled, with this indicator's weight and height.
    static TextStyle textStyleInForce();

    double currentDotSize() const { return styleInForce().current.size; }
    QColor currentDotColor() const { return fillColor(styleInForce().current); }
    // An empty border role resolves to transparent, and the table pairs it with a width of 0.
    QColor currentDotBorderColor() const { return roleColor(styleInForce().current.border); }
    double currentDotBorderWidth() const { return styleInForce().current.borderWidth; }
    double otherDotSize() const { return styleInForce().other.size; }
    QColor otherDotColor() const { return fillColor(styleInForce().other); }
    QColor otherDotBorderColor() const { return roleColor(styleInForce().other.border); }
    double otherDotBorderWidth() const { return styleInForce().other.borderWidth; }

Q_SIGNALS:
    void countChanged();
    void currentChanged();
    // Setting both count and current to new values emits this twice, once from each setter.
    void textChanged();
    void styleChanged();

private:
    // Asks for the preset and theme at every call, so no copy can go stale.
    static Style styleInForce();
    static QColor roleColor(const QString& role);
    static QColor fillColor(const Dot& dot);

    // Until QML sets a count, the form is none.
    int m_count = 0;
    // Index of the page, from zero.
    int m_current = 0;
    TextStyleToken* m_textStyle;
};
