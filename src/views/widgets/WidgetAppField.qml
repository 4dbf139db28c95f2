import QtQuick
import GuestScreen as GS

// A centred text input with an underline and a label above it that fades in when
// `showLabel` is set (an error label in the preset's error colour when `isError`).
Item {
    id: root

    property string hintText
    property string labelText
    property bool showLabel: false
    property bool isError: false
    property alias text: input.text
    property alias input: input
    property font textFont: GS.Widgets.alertMessageFont
    property color textColor: GS.Widgets.alertTitleColor
    property font hintFont: root.textFont
    property color hintColor: GS.Widgets.dividerColor(false)
    property color underlineColor: GS.Widgets.dividerColor(false)
    property real underlinePadding: 0
    readonly property bool focused: input.activeFocus

    // Every change of the text, as typed.
    signal edited(string text)

    implicitWidth: 200
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width

        Text {
            objectName: "WidgetAppField_label"
            width: parent.width
            text: root.labelText
            font: GS.Widgets.fieldLabelFont
            color: {
                GS.Widgets.revision;
                return GS.Widgets.fieldLabelColor(root.isError);
            }
            horizontalAlignment: Text.AlignRight
            opacity: root.showLabel && root.labelText !== "" ? 1 : 0

            Behavior on opacity {
                NumberAnimation {
                    duration: 400
                }
            }
        }

        TextInput {
            id: input
            objectName: "WidgetAppField_input"
            width: parent.width
            font: root.textFont
            color: root.textColor
            horizontalAlignment: TextInput.AlignHCenter
            cursorDelegate: Rectangle {
                width: 2
                color: root.textColor
                visible: input.cursorVisible
            }
            onTextEdited: root.edited(input.text)

            Text {
                objectName: "WidgetAppField_hint"
                anchors.fill: parent
                visible: input.text === ""
                text: {
                    GS.Texts.revision;
                    return GS.Texts.upperText(root.hintText);
                }
                font: root.hintFont
                color: root.hintColor
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
            }
        }

        WidgetAppDivider {
            objectName: "WidgetAppField_underline"
            width: parent.width
            thickness: 1
            margin: root.underlinePadding
            color: {
                GS.Widgets.revision;
                return GS.Widgets.fieldUnderlineColor(root.isError, root.focused, root.underlineColor);
            }
        }
    }
}
