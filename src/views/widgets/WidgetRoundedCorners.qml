import QtQuick

// Rounds the corners of what its parent draws by painting the colour behind the parent over
// them: `clip` cuts to the bounding box only, and the software renderer has no masks.
Item {
    id: corners
    objectName: "WidgetRoundedCorners"

    property real radius: 0
    // What lies behind the parent's corners.
    property color color: "transparent"
    property bool roundTop: true
    property bool roundBottom: true

    anchors.fill: parent
    z: 1000
    visible: radius > 0 && color.a > 0

    // qmllint disable
    // Qt 6.4's linter flags the ids a delegate reads; the engine resolves them.
    Repeater {
        // Top left, top right, bottom left, bottom right: one shape, turned.
        model: 4

        Canvas {
            id: corner
            required property int index
            readonly property bool isTop: index < 2
            readonly property color fill: corners.color

            visible: isTop ? corners.roundTop : corners.roundBottom
            width: Math.ceil(corners.radius)
            height: width
            x: index % 2 === 0 ? 0 : corners.width - width
            y: isTop ? 0 : corners.height - height
            rotation: [0, 90, 270, 180][index]

            onFillChanged: requestPaint()
            onWidthChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d");
                ctx.reset();
                const r = width;
                ctx.fillStyle = fill;
                ctx.beginPath();
                ctx.moveTo(0, 0);
                ctx.lineTo(r, 0);
                ctx.arc(r, r, r, -Math.PI / 2, Math.PI, true);
                ctx.closePath();
                ctx.fill();
            }
        }
    }
    // qmllint enable
}
