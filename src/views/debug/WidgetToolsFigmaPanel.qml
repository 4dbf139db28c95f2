import QtQuick
import QtQuick.Controls.Basic
import GuestScreen as GS

// The layout overlay's panel: loading state, the download's error, the frame's shift and
// opacity. Loaded with the tool.
Column {
    id: panelColumn

    required property GS.WidgetToolsFigmaState figma
    spacing: 4

    BusyIndicator {
        objectName: "WidgetToolsFigma_loading"
        visible: panelColumn.figma.loading
        running: panelColumn.figma.loading
        width: 32
        height: 32
    }

    Text {
        objectName: "WidgetToolsFigma_error"
        visible: !panelColumn.figma.loading && !panelColumn.figma.hasImage
        width: parent.width
        text: panelColumn.figma.errorText
        color: "white"
        font.family: "Roboto"
        font.pixelSize: 16
        wrapMode: Text.Wrap
    }

    Column {
        objectName: "WidgetToolsFigma_controls"
        width: parent.width
        spacing: 4
        opacity: !panelColumn.figma.loading && panelColumn.figma.hasImage ? 1 : 0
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
                    onTapped: panelColumn.figma.panelOpen = false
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
                    onPressed: panelColumn.figma.pressStart(-1)
                    onReleased: panelColumn.figma.pressEnd()
                    onCanceled: panelColumn.figma.pressEnd()
                }
            }
            Slider {
                objectName: "WidgetToolsFigma_offsetSlider"
                width: Math.max(100, panelColumn.width - 260)
                from: panelColumn.figma.minOffset
                to: panelColumn.figma.maxOffset
                value: panelColumn.figma.topOffset
                onMoved: panelColumn.figma.topOffset = value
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
                    onPressed: panelColumn.figma.pressStart(1)
                    onReleased: panelColumn.figma.pressEnd()
                    onCanceled: panelColumn.figma.pressEnd()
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
                value: panelColumn.figma.alpha
                onMoved: panelColumn.figma.alpha = value
            }
            Text {
                objectName: "WidgetToolsFigma_alphaText"
                anchors.verticalCenter: parent.verticalCenter
                text: panelColumn.figma.alpha.toFixed(2)
                color: "white"
                font.pixelSize: 14
            }
        }
    }
}
