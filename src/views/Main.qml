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

    // Display scaling is recomputed whenever the window is laid out again.
    onWidthChanged: Scale.init(root)
    onHeightChanged: Scale.init(root)
    Component.onCompleted: Scale.init(root)

    Loader {
        anchors.fill: parent
        active: Startup.errorText === ""
        sourceComponent: ScreenHome {}
    }

    // A broken packaged file: say so instead of showing an empty screen.
    Rectangle {
        objectName: "startupError"
        anchors.fill: parent
        visible: Startup.errorText !== ""
        color: "#202020"

        Text {
            objectName: "startupErrorText"
            anchors.fill: parent
            anchors.margins: 48
            text: Startup.errorText
            color: "#F8F8F8"
            font.pixelSize: 24
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
