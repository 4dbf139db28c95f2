import QtQuick
import GuestScreen as GS

// A line of the preset's divider thickness, horizontal across the full width unless
// `vertical`, inside `margin`.
Item {
    id: root

    property bool vertical: false
    property real thickness: GS.Widgets.dividerSize
    property real margin: 0
    // Modern only: the darker line.
    property bool isStrong: false
    property color color: root.isStrong ? GS.Widgets.dividerStrongColor : GS.Widgets.dividerColor

    implicitWidth: vertical ? thickness + 2 * margin : 0
    implicitHeight: vertical ? 0 : thickness + 2 * margin

    Rectangle {
        objectName: "WidgetAppDivider_line"
        anchors.fill: parent
        anchors.margins: root.margin
        color: root.color
    }
}
