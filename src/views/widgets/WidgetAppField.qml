pragma ComponentBehavior: Bound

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
    property GS.TextStyleToken textStyle: GS.Widgets.alertMessageStyle
    property color textColor: GS.Widgets.alertTitleColor
    property GS.TextStyleToken hintStyle: root.textStyle
    property color hintColor: GS.Design.readableOn(GS.Widgets.dividerColor, GS.Widgets.dialogPanelColor)
    property color underlineColor: GS.Widgets.dividerColor
    property real underlinePadding: 0
    readonly property bool focused: input.activeFocus

    // Every change of the text, as typed.
    signal edited(string text)

    implicitWidth: 200
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width

        StyledText {
            objectName: "WidgetAppField_label"
            width: parent.width
            text: root.labelText
            textStyle: GS.Widgets.fieldLabelStyle
            color: root.isError ? GS.Widgets.fieldLabelErrorColor : GS.Widgets.fieldLabelColor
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
            font: root.textStyle.font
            color: root.textColor
            horizontalAlignment: TextInput.AlignHCenter
            cursorDelegate: Rectangle {
                width: 2
                color: root.textColor
                visible: input.cursorVisible
            }
            onTextEdited: root.edited(input.text)

            StyledText {
                objectName: "WidgetAppField_hint"
                anchors.fill: parent
                visible: input.text === ""
                text: GS.Texts.upperText(root.hintText, GS.Texts.caps)
                textStyle: root.hintStyle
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
            color: root.isError ? GS.Widgets.fieldUnderlineErrorColor
                                : root.focused ? GS.Widgets.fieldUnderlineFocusedColor : root.underlineColor
        }
    }
}
