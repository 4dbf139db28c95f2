import QtQuick

// Placeholder until the home screen arrives: never a blank window.
Rectangle {
    id: screenHome
    objectName: "ScreenHome"
    color: "#FEFEFE"

    Text {
        objectName: "homePlaceholderText"
        anchors.centerIn: parent
        text: "Экран гостя"
        font.pixelSize: 32
        color: "#303030"
    }
}
