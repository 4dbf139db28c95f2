import QtQuick

// Interim payment overlay: dims the working layout while the guest pays.
Rectangle {
    objectName: "DialogPayment"
    // The veil of the design in force (the screen's view-model chooses it).
    color: "transparent"
    // The guest cannot reach the panels beneath while paying.
    MouseArea { anchors.fill: parent }
}
