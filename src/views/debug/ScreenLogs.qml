pragma ComponentBehavior: Bound

import QtQuick
import GuestScreen as GS

// The technician's log viewer: this run's lines and the log file's, newest first, with quick
// filter chips, a search and saving. The list draws only what is on screen.
Rectangle {
    id: root
    objectName: "ScreenLogs"
    color: logsModel.backgroundColor

    GS.ScreenLogsModel {
        id: logsModel
        objectName: "ScreenLogs_model"
    }

    Component.onCompleted: logsModel.load()

    Column {
        id: header
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        Row {
            width: parent.width
            spacing: 16

            Text {
                id: back
                objectName: "ScreenLogs_back"
                text: "←"
                color: logsModel.textColor
                font.pixelSize: 32

                TapHandler {
                    onTapped: GS.Shell.pop()
                }
            }

            Rectangle {
                id: saveButton
                objectName: "ScreenLogs_save"
                width: 48
                height: 48
                radius: 24
                color: "transparent"
                border.color: logsModel.outlineColor
                border.width: 2

                Text {
                    anchors.centerIn: parent
                    text: "↓"
                    color: logsModel.textColor
                    font.pixelSize: 24
                }

                TapHandler {
                    onTapped: logsModel.save()
                }
            }

            Item {
                width: parent.width - back.width - saveButton.width - 2 * parent.spacing
                height: 48

                TextInput {
                    id: search
                    objectName: "ScreenLogs_search"
                    anchors.fill: parent
                    verticalAlignment: TextInput.AlignVCenter
                    color: logsModel.textColor
                    font.pixelSize: 20
                    clip: true
                    onTextChanged: logsModel.searchText = text

                    Text {
                        anchors.fill: parent
                        verticalAlignment: Text.AlignVCenter
                        visible: search.text === ""
                        text: "Поиск"
                        color: logsModel.hintColor
                        font.pixelSize: 20
                    }
                }

                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: logsModel.hintColor
                }
            }
        }

        Flow {
            objectName: "ScreenLogs_chips"
            width: parent.width
            spacing: 8

            Repeater {
                model: logsModel.chips

                GS.LogViewChip {
                    required property var modelData
                    name: modelData.name
                    chipState: modelData.state
                    logs: logsModel
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "ScreenLogs_list"
        anchors.top: header.bottom
        anchors.topMargin: 16
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.bottom: parent.bottom
        clip: true
        spacing: 12
        model: logsModel
        boundsBehavior: Flickable.StopAtBounds
        // Rows beyond the view are built on demand, not incubated ahead: a search resets the
        // model, and an incubation still pending for a row that is gone makes Qt complain.
        cacheBuffer: 0

        delegate: GS.LogViewEntry {
            width: list.width
            height: implicitHeight
            logs: logsModel
        }
    }
}
