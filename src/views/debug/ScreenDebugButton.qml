import QtQuick

// A red button of the debug screen: filled, or only red text when `textOnly`.
Rectangle {
    id: button

    property string label
    property bool textOnly: false
    property color accentColor: "red"
    property color textColor: "white"
    signal tapped

    implicitWidth: caption.implicitWidth + 32
    implicitHeight: 44
    radius: 8
    color: textOnly ? "transparent" : accentColor

    Text {
        id: caption
        objectName: button.objectName + "_text"
        anchors.centerIn: parent
        text: button.label
        // Red text alone on the dark screen is a lighter red: the fill's red reads 1.8:1 there.
        color: button.textOnly ? Qt.lighter(button.accentColor, 1.9) : button.textColor
        font.family: "Roboto"
        font.pixelSize: 18
    }

    TapHandler {
        onTapped: button.tapped()
    }
}
