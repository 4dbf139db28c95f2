import QtQuick
import QtQuick.Window
// Qualified: QtQuick has a Scale type of its own.
import GuestScreen as GS

Window {
    id: root
    objectName: "rootWindow"
    width: 1024
    height: 768
    visible: true
    color: "#FEFEFE"
    title: "Guest screen"

    // Display scaling is recomputed whenever the window is laid out again.
    onWidthChanged: GS.Scale.init(root)
    onHeightChanged: GS.Scale.init(root)
    Component.onCompleted: GS.Scale.init(root)

    Loader {
        anchors.fill: parent
        active: GS.Startup.errorText === ""
        sourceComponent: ScreenHome {}
    }

    // A broken packaged file: say so instead of showing an empty screen.
    Rectangle {
        objectName: "startupError"
        anchors.fill: parent
        visible: GS.Startup.errorText !== ""
        color: "#202020"

        Text {
            objectName: "startupErrorText"
            anchors.fill: parent
            anchors.margins: 48
            text: GS.Startup.errorText
            color: "#F8F8F8"
            font.pixelSize: 24
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
