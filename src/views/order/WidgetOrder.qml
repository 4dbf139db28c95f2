import QtQuick
import GuestScreen as GS

// Interim order panel: the order as plain lines, and the technician's service buttons while
// revealed. The designed order panel replaces it.
Rectangle {
    id: widgetOrder
    objectName: "WidgetOrder"
    property bool controlsVisible: false
    property var lines: []

    color: GS.Design.revision, GS.Design.color("plain_1", "basic_3", "general")

    Column {
        objectName: "orderLines"
        anchors.fill: parent
        anchors.margins: GS.Scale.factorW * 20
        spacing: GS.Scale.factorH * 6

        Repeater {
            model: widgetOrder.lines
            Text {
                required property string modelData
                width: parent.width
                text: modelData
                elide: Text.ElideRight
                color: GS.Design.revision, GS.Design.color("basic_3", "basic_1", "basic_3")
                font: GS.Design.revision, GS.Scale.factorF, GS.Design.font("medium", "medium", "medium")
            }
        }
    }

    Row {
        objectName: "orderServiceButtons"
        visible: widgetOrder.controlsVisible
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: GS.Scale.factorW * 20
        spacing: GS.Scale.factorW * 10

        Repeater {
            model: ["orderDebugButton", "orderSettingsButton"]
            Rectangle {
                required property string modelData
                objectName: modelData
                width: GS.Scale.factorW * 50
                height: width
                radius: width / 2
                color: GS.Design.revision, GS.Design.color("basic_2", "basic_2", "basic_2")
            }
        }
    }
}
