import QtQuick
import GuestScreen as GS

// Interim payment overlay: dims the working layout while the guest pays.
Rectangle {
    objectName: "DialogPayment"
    color: GS.Design.revision, GS.Design.configColor("preloader_tone", Qt.rgba(0, 0, 0, 0.4))
    // The guest cannot reach the panels beneath while paying.
    MouseArea { anchors.fill: parent }
}
