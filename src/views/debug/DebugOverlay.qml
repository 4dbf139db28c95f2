import QtQuick
import GuestScreen as GS

// Floats the debug icon over a screen while the technician's switch asks for it: a tap shows
// the screen's data, a long press opens the debug screen, a drag hides the icon for good.
Item {
    id: overlay
    objectName: "DebugOverlay"

    default property alias content: slot.data
    // Returns the screen's data for the inspector as JSON text; "" or null: nothing to show.
    property var dataProvider: null
    property bool hiddenByDrag: false

    GS.DebugOverlayState {
        id: debugState
    }

    Item {
        id: slot
        anchors.fill: parent
    }

    Rectangle {
        objectName: "DebugOverlay_icon"
        visible: debugState.iconWanted && !overlay.hiddenByDrag
        width: debugState.iconSize
        height: width
        radius: width / 2
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: debugState.edgeGap
        anchors.bottomMargin: debugState.edgeGap
        color: debugState.badgeColor
        opacity: debugState.iconOpacity

        GS.WidgetOrderDebugIcon {
            objectName: "DebugOverlay_glyph"
            anchors.fill: parent
            anchors.margins: 6
            color: debugState.iconColor
            // Drawing only: the badge takes the taps.
            enabled: false
        }

        TapHandler {
            onTapped: {
                // qmllint disable
                // The provider is whatever function the screen hands over.
                const payload = overlay.dataProvider ? overlay.dataProvider() : "";
                // qmllint enable
                debugState.openDataInspector(payload ? String(payload) : "");
            }
            onLongPressed: debugState.openDebugScreen()
        }
        DragHandler {
            target: null
            onActiveChanged: {
                if (active)
                    overlay.hiddenByDrag = true;
            }
        }
    }
}
