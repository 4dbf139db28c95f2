import QtQuick

// A section of the debug screen: its title, a thin white line, the body on a faint band and
// another line.
Column {
    id: section

    property string title
    property color textColor: "white"
    property color bandColor: "transparent"
    default property alias content: body.data

    spacing: 6

    Text {
        text: section.title
        color: section.textColor
        font.family: "Roboto"
        font.pixelSize: 18
    }
    Rectangle {
        width: section.width
        height: 1
        color: section.textColor
    }
    Rectangle {
        width: section.width
        height: body.height + 24
        color: section.bandColor

        Column {
            id: body
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 12
        }
    }
    Rectangle {
        width: section.width
        height: 1
        color: section.textColor
    }
}
