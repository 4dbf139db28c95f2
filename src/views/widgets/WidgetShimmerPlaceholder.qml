import QtQuick
import GuestScreen as GS

// The block shown while a picture loads: a sheen runs across it from the base tone to the
// highlight tone and back.
Rectangle {
    id: root

    implicitWidth: 100
    implicitHeight: 100
    color: GS.Widgets.shimmerBase
    clip: true

    Rectangle {
        id: sheen
        width: Math.max(1, root.width * 0.6)
        height: root.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: GS.Widgets.shimmerBase
            }
            GradientStop {
                position: 0.5
                color: GS.Widgets.shimmerHighlight
            }
            GradientStop {
                position: 1
                color: GS.Widgets.shimmerBase
            }
        }

        NumberAnimation on x {
            from: -sheen.width
            to: root.width
            duration: 1500
            loops: Animation.Infinite
            running: root.visible
        }
    }
}
