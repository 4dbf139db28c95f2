import QtQuick
import GuestScreen as GS

// The filled button of the design in force. `tapAction` may return a Promise: the button
// stays busy until it settles, and taps meanwhile (or while disabled) run nothing.
Item {
    id: root

    property string text
    property bool isEnabled: true
    property var tapAction: null
    readonly property bool busy: guard.busy

    implicitHeight: 50 * GS.Scale.fh
    implicitWidth: caption.implicitWidth + 16

    GS.TapGuard {
        id: guard
        owner: "WidgetAppButton"
    }

    HapticWidget {
        objectName: "WidgetAppButton_haptic"
        anchors.fill: parent
        tapAction: function () {
            if (root.isEnabled)
                guard.run(root.tapAction);
        }

        Rectangle {
            id: panel
            objectName: "WidgetAppButton_panel"
            anchors.fill: parent
            radius: GS.Widgets.buttonRadius
            color: root.isEnabled ? GS.Widgets.buttonFill : GS.Widgets.buttonFillDisabled
            border.width: GS.Widgets.dividerSize
            border.color: panel.color
            clip: true

            Behavior on color {
                ColorAnimation {
                    duration: 200
                }
            }

            Rectangle {
                anchors.fill: parent
                radius: panel.radius
                color: root.isEnabled ? "transparent" : GS.Widgets.buttonDisabledLayer
            }

            StyledText {
                id: caption
                objectName: "WidgetAppButton_caption"
                anchors.fill: parent
                leftPadding: 8
                rightPadding: 8
                visible: root.text !== ""
                text: GS.Texts.upperText(root.text, GS.Texts.caps)
                textStyle: GS.Widgets.buttonStyle
                color: root.isEnabled ? GS.Widgets.buttonCaptionColor : GS.Widgets.buttonCaptionColorDisabled
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                maximumLineCount: 1
                elide: Text.ElideRight

                Behavior on color {
                    ColorAnimation {
                        duration: 200
                    }
                }
            }
        }
    }
}
