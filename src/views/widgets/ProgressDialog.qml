import QtQuick
import GuestScreen as GS

// The progress overlay's content: a full-window veil with the preloader in its centre.
Rectangle {
    id: root
    objectName: "ProgressDialog"

    anchors.fill: parent
    color: GS.Widgets.progressDialogColor

    // Nothing under the veil takes taps while it is up.
    MouseArea {
        anchors.fill: parent
    }

    WidgetAppProgressIndicator {
        objectName: "ProgressDialog_indicator"
        anchors.centerIn: parent
    }
}
