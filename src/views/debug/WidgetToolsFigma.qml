import QtQuick
import GuestScreen as GS

// Wraps the whole application. With the layout overlay switched on, the application is
// narrowed to the mock-up's width, the downloaded frame is laid over it half-transparent, and
// a panel below offers the frame's shift and opacity.
Item {
    id: tools
    objectName: "WidgetToolsFigma"

    default property alias content: appSlot.data
    // The panel's height as last drawn; the frame keeps clear of it while the panel is closed.
    property real panelHeight: 0

    GS.WidgetToolsFigmaState {
        id: figma
        objectName: "widgetToolsFigmaState"
    }

    Item {
        id: stack
        objectName: "WidgetToolsFigma_stack"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: parent.height - (panel.visible ? panel.height : 0)
        clip: figma.enabled

        Item {
            id: appSlot
            objectName: "WidgetToolsFigma_app"
            width: figma.enabled ? Math.min(figma.appWidth, stack.width) : stack.width
            height: stack.height
            x: (stack.width - width) / 2
        }

        // Takes no input: every touch reaches the application underneath.
        Item {
            anchors.fill: parent
            anchors.bottomMargin: figma.imageBottomMargin + (figma.panelOpen ? 0 : tools.panelHeight)
            visible: figma.enabled && figma.hasImage
            clip: true

            GS.FigmaImage {
                objectName: "WidgetToolsFigma_image"
                width: figma.imageWidth
                height: implicitHeight
                x: (parent.width - width) / 2
                y: figma.topOffset
                opacity: figma.alpha
            }
        }

        Rectangle {
            objectName: "WidgetToolsFigma_open"
            visible: figma.enabled && !figma.panelOpen
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 8
            width: 44
            height: 44
            radius: 22
            color: figma.panelColor

            Text {
                anchors.centerIn: parent
                text: "↑"
                color: "white"
                font.pixelSize: 24
            }
            TapHandler {
                onTapped: figma.panelOpen = true
            }
        }
    }

    Rectangle {
        id: panel
        objectName: "WidgetToolsFigma_panel"
        visible: figma.enabled && figma.panelOpen
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: panelContent.height + 16
        color: figma.panelColor
        onHeightChanged: {
            if (visible && height > 0)
                tools.panelHeight = height;
        }
        onVisibleChanged: {
            if (visible && height > 0)
                tools.panelHeight = height;
        }

        // The panel's controls come with the tool: the application does not load Qt Quick
        // Controls for a technician's panel it may never open.
        Loader {
            id: panelContent
            objectName: "WidgetToolsFigma_panelContent"
            x: 12
            y: 8
            width: parent.width - 24
            active: figma.enabled

            function load() {
                if (active)
                    setSource(Qt.resolvedUrl("WidgetToolsFigmaPanel.qml"), {
                        "figma": figma
                    });
            }
            onActiveChanged: load()
            Component.onCompleted: load()
        }
    }
}
