import QtQuick
import GuestScreen as GS

// A packaged SVG icon of the given width, tinted with `color` (the preset's icon colour
// unless given); a tap runs `tapAction`.
Item {
    id: root

    property string source
    property color color: GS.Widgets.iconColor
    property var tapAction: null

    implicitWidth: 24
    implicitHeight: width * svg.aspectRatio

    GS.TintedSvg {
        id: svg
        anchors.fill: parent
        source: root.source
        color: root.color
    }

    TapHandler {
        enabled: typeof root.tapAction === "function"
        onTapped: {
            const action = root.tapAction;
            action();
        }
    }
}
