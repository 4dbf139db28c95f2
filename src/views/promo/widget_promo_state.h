#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>

#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "views/design_tokens.h"

// The rules of a promotion card for the preset and colour theme in force: the name's line
// limit, the tag labels, the classic frame and tone, the modern ornaments and the stub picture.
class WidgetPromoState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int maxLines READ maxLines NOTIFY changed FINAL)
    Q_PROPERTY(QColor firstLabelColor READ firstLabelColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor otherLabelColor READ otherLabelColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor firstLabelTextColor READ firstLabelTextColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor otherLabelTextColor READ otherLabelTextColor NOTIFY changed FINAL)
    Q_PROPERTY(TextStyleToken* labelTextStyle READ labelTextStyle CONSTANT FINAL)
    Q_PROPERTY(bool upperCaseLabels READ upperCaseLabels NOTIFY changed FINAL)
    Q_PROPERTY(QColor background READ background NOTIFY changed FINAL)
    Q_PROPERTY(QColor frameColor READ frameColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor toneBaseColor READ toneBaseColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor toneGradientColor READ toneGradientColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor ornamentColor READ ornamentColor NOTIFY changed FINAL)
    Q_PROPERTY(QString stubSource READ stubSource NOTIFY changed FINAL)

public:
    using Preset = DesignSwitch::Preset;

    // Colour roles of a tag label: its background (or outline) and its text.
    struct LabelRoles {
        QString background;
        QString text;  // empty: "banner_label_text_color" when set, else `fallbackText`
        QString fallbackText;
    };
    static LabelRoles labelRoles(Preset preset, bool first);
    // The stub picture for the preset and the design's "promotion_banner_placeholder".
    static QString stubAsset(Preset preset, const std::optional<QString>& placeholder);

    explicit WidgetPromoState(QObject* parent = nullptr);

    int maxLines() const;
    QColor firstLabelColor() const;
    QColor otherLabelColor() const;
    QColor firstLabelTextColor() const;
    QColor otherLabelTextColor() const;
    TextStyleToken* labelTextStyle() const { return m_labelTextStyle; }
    bool upperCaseLabels() const;
    QColor background() const;
    QColor frameColor() const;
    QColor toneBaseColor() const;
    QColor toneGradientColor() const;
    QColor ornamentColor() const;
    QString stubSource() const;

    static TextStyle labelTextStyleInForce();

Q_SIGNALS:
    void changed();

private:
    static QColor labelTextColor(bool first);
    TextStyleToken* m_labelTextStyle;
};
