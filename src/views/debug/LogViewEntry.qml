pragma ComponentBehavior: Bound

import QtQuick
import GuestScreen as GS

// One log entry: the time in the level's colour and the body beside it; a tap opens it (all
// lines, the request's data view, copy and share), a long press copies the line.
Item {
    id: entry

    required property int index
    required property string kind
    required property string dateText
    required property string rawText
    required property string bodyHtml
    required property color bodyColor
    required property color levelColor
    required property bool expanded
    required property var requestPayload
    required property GS.ScreenLogsModel logs

    objectName: "LogViewEntry"
    implicitHeight: column.height

    TapHandler {
        onTapped: entry.logs.toggleExpanded(entry.index)
        onLongPressed: entry.logs.copy(entry.index)
    }

    Column {
        id: column
        width: parent.width
        spacing: 4

        Row {
            anchors.right: parent.right
            spacing: 12
            visible: entry.expanded

            Repeater {
                model: [{ "name": "copy", "label": "Копировать" }, { "name": "share", "label": "Отправить" }]

                Rectangle {
                    id: button
                    required property var modelData
                    objectName: "LogViewEntry_" + modelData.name
                    width: buttonText.implicitWidth + 20
                    height: buttonText.implicitHeight + 8
                    radius: 4
                    color: "transparent"
                    border.color: entry.logs.outlineColor
                    border.width: 1

                    Text {
                        id: buttonText
                        anchors.centerIn: parent
                        text: button.modelData.label
                        color: entry.logs.textColor
                        font.pixelSize: 14
                    }

                    TapHandler {
                        onTapped: {
                            if (button.modelData.name === "copy")
                                entry.logs.copy(entry.index);
                            else
                                entry.logs.share(entry.index);
                        }
                    }
                }
            }
        }

        Row {
            width: parent.width
            spacing: 8

            Text {
                id: time
                objectName: "LogViewEntry_time"
                width: 76
                text: entry.dateText
                color: entry.levelColor
                font.pixelSize: 16
                maximumLineCount: 1
            }

            Column {
                width: parent.width - time.width - parent.spacing
                spacing: 6

                Item {
                    width: parent.width
                    // Closed entries show at most three lines.
                    height: entry.expanded ? body.implicitHeight
                                           : Math.min(body.implicitHeight, metrics.lineSpacing * 3)
                    clip: true

                    Text {
                        id: body
                        objectName: "LogViewEntry_body"
                        width: parent.width
                        text: entry.bodyHtml
                        textFormat: Text.RichText
                        wrapMode: Text.WrapAnywhere
                        color: entry.bodyColor
                        font.pixelSize: 16
                    }

                    FontMetrics {
                        id: metrics
                        font: body.font
                    }
                }

                Text {
                    objectName: "LogViewEntry_ellipsis"
                    visible: !entry.expanded && body.implicitHeight > metrics.lineSpacing * 3 + 1
                    text: "…"
                    color: entry.bodyColor
                    font.pixelSize: 16
                }

                // The request's data view, filled only while the entry is open.
                Rectangle {
                    objectName: "LogViewEntry_data"
                    width: parent.width
                    visible: entry.expanded && entry.kind === "request"
                    height: visible ? dataView.implicitHeight + 16 : 0
                    color: "transparent"
                    border.color: entry.logs.outlineColor
                    border.width: 1

                    GS.WidgetDebugData {
                        id: dataView
                        x: 8
                        y: 8
                        width: parent.width - 16
                        height: implicitHeight
                        scrolls: false
                        nameSize: 14
                        valueSize: 14
                        payload: entry.expanded ? entry.requestPayload : null
                        searchText: entry.logs.searchText
                    }
                }
            }
        }
    }
}
