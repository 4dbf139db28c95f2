import QtQuick
import QtQuick.Controls.Basic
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
        height: panelColumn.height + 16
        color: figma.panelColor
        onHeightChanged: {
            if (visible && height > 0)
                tools.panelHeight = height;
        }
        onVisibleChanged: {
            if (visible && height > 0)
                tools.panelHeight = height;
        }

        Column {
            id: panelColumn
            x: 12
            y: 8
            width: parent.width - 24
            spacing: 4

            BusyIndicator {
                objectName: "WidgetToolsFigma_loading"
                visible: figma.loading
                running: figma.loading
                width: 32
                height: 32
            }

            Text {
                objectName: "WidgetToolsFigma_error"
                visible: !figma.loading && !figma.hasImage
                width: parent.width
                text: figma.errorText
                color: "white"
                font.family: "Roboto"
                font.pixelSize: 16
                wrapMode: Text.Wrap
            }

            Column {
                objectName: "WidgetToolsFigma_controls"
                width: parent.width
                spacing: 4
                opacity: !figma.loading && figma.hasImage ? 1 : 0
                enabled: opacity > 0

                Item {
                    width: parent.width
                    height: 32

                    Rectangle {
                        objectName: "WidgetToolsFigma_close"
                        anchors.right: parent.right
                        width: 32
                        height: 32
                        radius: 16
                        color: "#40FFFFFF"

                        Text {
                            anchors.centerIn: parent
                            text: "↓"
                            color: "white"
                            font.pixelSize: 20
                        }
                        TapHandler {
                            onTapped: figma.panelOpen = false
                        }
                    }
                }

                Row {
                    width: parent.width
                    spacing: 8

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "top offset"
                        color: "white"
                        font.pixelSize: 14
                    }
                    Rectangle {
                        objectName: "WidgetToolsFigma_minus"
                        width: 32
                        height: 32
                        radius: 4
                        color: "#40FFFFFF"

                        Text {
                            anchors.centerIn: parent
                            text: "−"
                            color: "white"
                            font.pixelSize: 20
                        }
                        MouseArea {
                            anchors.fill: parent
                            onPressed: figma.pressStart(-1)
                            onReleased: figma.pressEnd()
                            onCanceled: figma.pressEnd()
                        }
                    }
                    Slider {
                        objectName: "WidgetToolsFigma_offsetSlider"
                        width: Math.max(100, panelColumn.width - 260)
                        from: figma.minOffset
                        to: figma.maxOffset
                        value: figma.topOffset
                        onMoved: figma.topOffset = value
                    }
                    Rectangle {
                        objectName: "WidgetToolsFigma_plus"
                        width: 32
                        height: 32
                        radius: 4
                        color: "#40FFFFFF"

                        Text {
                            anchors.centerIn: parent
                            text: "+"
                            color: "white"
                            font.pixelSize: 20
                        }
                        MouseArea {
                            anchors.fill: parent
                            onPressed: figma.pressStart(1)
                            onReleased: figma.pressEnd()
                            onCanceled: figma.pressEnd()
                        }
                    }
                }

                Row {
                    width: parent.width
                    spacing: 8

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "alpha"
                        color: "white"
                        font.pixelSize: 14
                    }
                    Slider {
                        objectName: "WidgetToolsFigma_alphaSlider"
                        width: Math.max(100, panelColumn.width - 160)
                        from: 0
                        to: 1
                        stepSize: 0.01
                        value: figma.alpha
                        onMoved: figma.alpha = value
                    }
                    Text {
                        objectName: "WidgetToolsFigma_alphaText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: figma.alpha.toFixed(2)
                        color: "white"
                        font.pixelSize: 14
                    }
                }
            }
        }
    }
}
