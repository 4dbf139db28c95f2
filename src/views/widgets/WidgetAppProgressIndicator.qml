pragma ComponentBehavior: Bound

import QtQuick
import GuestScreen as GS

// The preloader: the design's packaged picture or SVG when it names one, otherwise four
// dots turning once a second.
Item {
    id: root

    readonly property string kind: GS.Widgets.preloaderKind
    // What is on screen: "dots", "picture", "svg" or "nothing".
    readonly property string shown: {
        if (root.kind === "picture")
            return picture.status === Image.Error ? "dots" : "picture";
        return root.kind;
    }
    readonly property real _dot: 12 * GS.Scale.ff
    readonly property real _gap: 6 * GS.Scale.ff

    implicitWidth: root.shown === "dots" ? dots.width : (root.shown === "nothing" ? 0 : picture.implicitWidth)
    implicitHeight: root.shown === "dots" ? dots.height : (root.shown === "nothing" ? 0 : picture.implicitHeight)

    Item {
        id: dots
        objectName: "WidgetAppProgressIndicator_dots"
        anchors.centerIn: parent
        visible: root.shown === "dots"
        width: 2 * root._dot + root._gap
        height: width

        RotationAnimation on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: dots.visible
        }

        Repeater {
            model: 4

            Rectangle {
                required property int index
                x: (index % 2) * (root._dot + root._gap)
                y: Math.floor(index / 2) * (root._dot + root._gap)
                width: root._dot
                height: root._dot
                radius: GS.Widgets.preloaderDotsSquare ? 0 : root._dot / 2
                color: GS.Widgets.preloaderDotColor
            }
        }
    }

    Image {
        id: picture
        objectName: "WidgetAppProgressIndicator_picture"
        anchors.centerIn: parent
        visible: root.shown === "picture" || root.shown === "svg"
        source: root.kind === "picture" || root.kind === "svg" ? GS.Widgets.preloaderSource : ""
    }
}
