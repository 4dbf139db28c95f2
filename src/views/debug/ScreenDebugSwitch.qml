import QtQuick

// A labelled switch of the debug screen; a tap anywhere on the row flips it.
Item {
    id: row

    property string label
    property bool checked: false
    property color textColor: "white"
    property color accentColor: "red"
    property color offColor: "gray"
    signal toggled(bool value)

    implicitHeight: 40
    width: parent ? parent.width : 300

    Text {
        anchors.left: parent.left
        anchors.right: track.left
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        color: row.textColor
        font.family: "Roboto"
        font.pixelSize: 18
        wrapMode: Text.Wrap
    }

    Rectangle {
        id: track
        objectName: row.objectName + "_track"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 52
        height: 28
        radius: height / 2
        color: row.checked ? row.accentColor : row.offColor

        Rectangle {
            x: row.checked ? parent.width - width - 3 : 3
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            radius: 11
            color: row.textColor
        }
    }

    TapHandler {
        onTapped: row.toggled(!row.checked)
    }
}
