import QtQuick
import GuestScreen as GS

// The on-screen number keypad for touch-only screens: digits and a backspace, in the
// outlined button style of the design in force. It types nothing itself: the dialog passes
// each key through its own field rules.
Item {
    id: root
    objectName: "WidgetKeypad"

    readonly property string backspaceKey: "back"
    readonly property real gap: 8 * GS.Scale.ff
    readonly property real keyHeight: 44 * GS.Scale.fh

    signal keyPressed(string key)

    implicitWidth: 300 * GS.Scale.ff
    implicitHeight: 4 * root.keyHeight + 3 * root.gap

    Grid {
        columns: 3
        spacing: root.gap

        // qmllint disable
        // Keys read the keypad's sizes from their delegate.
        Repeater {
            model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "", "0", root.backspaceKey]

            Item {
                id: cell
                required property string modelData
                width: (root.width - 2 * root.gap) / 3
                height: root.keyHeight

                GS.WidgetAppButtonSecondary {
                    objectName: "WidgetKeypad_key_" + cell.modelData
                    anchors.fill: parent
                    visible: cell.modelData !== ""
                    text: cell.modelData === root.backspaceKey ? "\u2190" : cell.modelData
                    tapAction: function () {
                        root.keyPressed(cell.modelData);
                    }
                }
            }
        }
        // qmllint enable
    }
}
