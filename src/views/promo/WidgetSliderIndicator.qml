pragma ComponentBehavior: Bound

import QtQuick
import GuestScreen as GS

// Where a carousel stands: nothing for one page, dots up to five, "3 / 8" beyond.
Item {
    id: indicator
    objectName: "WidgetSliderIndicator"

    property int count: 0
    property int current: 0

    implicitWidth: rules.form === "text" ? textBox.width : rules.form === "dots" ? dotBox.width : 0
    implicitHeight: rules.form === "text" ? textBox.height : rules.form === "dots" ? dotBox.height : 0
    visible: rules.form !== "none"

    GS.WidgetSliderIndicatorState {
        id: rules
        count: indicator.count
        current: indicator.current
    }

    Rectangle {
        id: textBox
        objectName: "WidgetSliderIndicator_text"
        visible: rules.form === "text"
        width: rules.textBoxWidth
        height: rules.textBoxHeight
        radius: rules.textBoxRadius
        color: rules.background

        GS.StyledText {
            objectName: "WidgetSliderIndicator_label"
            anchors.centerIn: parent
            text: rules.text
            color: rules.textColor
            textStyle: rules.textStyle
        }
    }

    Rectangle {
        id: dotBox
        objectName: "WidgetSliderIndicator_dots"
        visible: rules.form === "dots"
        width: dots.width + 2 * rules.padding
        height: dots.height + 2 * rules.padding
        radius: rules.dotsRadius
        color: rules.background

        Row {
            id: dots
            x: rules.padding
            y: rules.padding
            spacing: rules.spacing

            Repeater {
                model: rules.form === "dots" ? indicator.count : 0

                Rectangle {
                    required property int index
                    readonly property bool isCurrent: index === indicator.current
                    objectName: isCurrent ? "WidgetSliderIndicator_currentDot"
                                          : "WidgetSliderIndicator_dot"
                    anchors.verticalCenter: parent.verticalCenter
                    width: isCurrent ? rules.currentDotSize : rules.otherDotSize
                    height: width
                    radius: Math.min(rules.dotRadius, width / 2)
                    color: isCurrent ? rules.currentDotColor : rules.otherDotColor
                    border.color: isCurrent ? rules.currentDotBorderColor : rules.otherDotBorderColor
                    border.width: isCurrent ? rules.currentDotBorderWidth : rules.otherDotBorderWidth
                }
            }
        }
    }
}
