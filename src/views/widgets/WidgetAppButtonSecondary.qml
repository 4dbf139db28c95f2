import QtQuick
import GuestScreen as GS

// The outlined button: a thin border, the caption in the given colour, the same busy rule.
Item {
    id: root

    property string text
    property color borderColor: GS.Widgets.alertOutlineColor
    property color textColor: GS.Widgets.alertOutlineColor
    property var tapAction: null
    readonly property bool busy: guard.busy

    implicitHeight: 50 * GS.Scale.fh
    implicitWidth: caption.implicitWidth + 16

    GS.TapGuard {
        id: guard
        owner: "WidgetAppButtonSecondary"
    }

    HapticWidget {
        anchors.fill: parent
        tapAction: function () {
            guard.run(root.tapAction);
        }

        Rectangle {
            objectName: "WidgetAppButtonSecondary_panel"
            anchors.fill: parent
            color: "transparent"
            radius: GS.Widgets.buttonRadius
            border.width: 1
            border.color: root.borderColor

            StyledText {
                id: caption
                objectName: "WidgetAppButtonSecondary_caption"
                width: parent.width
                height: Math.max(0, parent.height - 2)
                text: GS.Texts.upperText(root.text, GS.Texts.caps)
                textStyle: GS.Widgets.buttonStyle
                color: root.textColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }
}
