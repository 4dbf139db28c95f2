import QtQuick

// A text field of the debug screen: white label, white text of size 24, and an underline
// that turns red while the field has the focus. `edited` fires on every change by hand.
Column {
    id: field

    property string label
    property alias text: input.text
    property alias echoMode: input.echoMode
    // Qt.ImhUrlCharactersOnly and the like, handed to the input.
    property int inputMethodHints: 0
    property int maximumLines: 1
    property color textColor: "white"
    property color accentColor: "red"
    signal edited(string text)

    spacing: 4
    width: parent ? parent.width : 300

    Text {
        text: field.label
        color: field.textColor
        font.family: "Roboto"
        font.pixelSize: 16
    }

    TextInput {
        id: input
        objectName: field.objectName + "_input"
        width: field.width
        // One to `maximumLines` lines, then it scrolls.
        height: Math.min(Math.max(contentHeight, font.pixelSize * 1.3),
                         field.maximumLines * font.pixelSize * 1.3)
        clip: true
        color: field.textColor
        selectionColor: field.accentColor
        font.family: "Roboto"
        font.pixelSize: 24
        wrapMode: field.maximumLines > 1 ? TextInput.WrapAnywhere : TextInput.NoWrap
        // qmllint disable
        // Debian's Qt 6.4 ships the Qt namespace's description apart (qml6-module-qtqml).
        inputMethodHints: field.inputMethodHints
        // qmllint enable
        onTextEdited: field.edited(text)
    }

    Rectangle {
        objectName: field.objectName + "_underline"
        width: field.width
        height: input.activeFocus ? 2 : 1
        color: input.activeFocus ? field.accentColor : field.textColor
    }
}
