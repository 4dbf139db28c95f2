pragma ComponentBehavior: Bound

import QtQuick

// The technician's debug glyph: a small bug, drawn in `color`.
Item {
    id: icon

    property color color: "black"
    signal tapped

    Rectangle {
        // body
        x: icon.width * 0.3
        y: icon.height * 0.28
        width: icon.width * 0.4
        height: icon.height * 0.6
        radius: width / 2
        color: icon.color
    }
    Rectangle {
        // head
        x: icon.width * 0.38
        y: icon.height * 0.1
        width: icon.width * 0.24
        height: icon.height * 0.2
        radius: width / 2
        color: icon.color
    }
    Repeater {
        model: 3
        Rectangle {
            required property int index
            x: icon.width * 0.12
            y: icon.height * (0.42 + 0.16 * index)
            width: icon.width * 0.76
            height: Math.max(1, icon.height * 0.06)
            color: icon.color
        }
    }

    TapHandler {
        onTapped: icon.tapped()
    }
}
