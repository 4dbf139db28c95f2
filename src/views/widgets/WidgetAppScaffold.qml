import QtQuick
import GuestScreen as GS

// A screen: its key as objectName, a background and its body. With `styleSystemBars` it
// also decides the system bars' style; the till has none, so the decision is only exposed.
Rectangle {
    id: root

    property string key
    default property alias body: bodyHolder.data
    // The colour the status bar sits on; the background when not given.
    property var statusColor: undefined
    property bool styleSystemBars: false

    // "dark" icons on a light colour, "light" on a dark one; empty when not styled.
    readonly property string statusBarIconBrightness: {
        if (!root.styleSystemBars)
            return "";
        return GS.Widgets.isLightColor(root.statusColor !== undefined ? root.statusColor : root.color) ? "dark" : "light";
    }
    readonly property color statusBarColor: "transparent"
    readonly property color systemNavigationBarColor: root.styleSystemBars ? GS.Widgets.navigationBarColor : "transparent"

    objectName: root.key

    Item {
        id: bodyHolder
        anchors.fill: parent
    }
}
