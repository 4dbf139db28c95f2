import QtQuick
import QtQuick.Window

Window {
    id: root
    objectName: "rootWindow"
    width: 1024
    height: 768
    visible: true
    color: "#FEFEFE"
    title: "Guest screen"

    ScreenHome {
        anchors.fill: parent
    }
}
