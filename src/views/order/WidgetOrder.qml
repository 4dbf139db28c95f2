pragma ComponentBehavior: Bound

import QtQuick
import GuestScreen as GS

// Interim order panel: the order as plain lines, and the technician's service buttons while
// revealed. The designed order panel replaces it.
Rectangle {
    id: widgetOrder
    objectName: "WidgetOrder"
    property bool controlsVisible: false
    property var lines: []
    property bool stale: false
    // The line colour of the preset in force (the screen's view-model chooses it).
    property color textColor: GS.Design.colors.basic_3

    Column {
        objectName: "orderLines"
        anchors.fill: parent
        anchors.margins: 20 * GS.Scale.fw
        spacing: 6 * GS.Scale.fh

        Repeater {
            model: widgetOrder.lines
            GS.StyledText {
                required property string modelData
                width: parent.width
                text: modelData
                elide: Text.ElideRight
                color: widgetOrder.textColor
                textStyle: GS.Design.styles.medium
            }
        }
    }

    Row {
        objectName: "orderServiceButtons"
        visible: widgetOrder.controlsVisible
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20 * GS.Scale.fw
        spacing: 10 * GS.Scale.fw

        Repeater {
            model: ["orderDebugButton", "orderSettingsButton"]
            Rectangle {
                required property string modelData
                objectName: modelData
                width: 50 * GS.Scale.fw
                height: width
                radius: width / 2
                color: GS.Design.colors.basic_2
            }
        }
    }
}
