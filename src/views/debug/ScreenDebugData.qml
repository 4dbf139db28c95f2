import QtQuick
import GuestScreen as GS

// The data inspector: a payload's tree with a search, shared as a text file.
Rectangle {
    id: root
    objectName: "ScreenDebugData"
    color: inspector.backgroundColor

    GS.ScreenDebugDataModel {
        id: inspector
        objectName: "ScreenDebugData_state"
    }

    Column {
        id: header
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        Item {
            width: parent.width
            height: Math.max(back.height, title.implicitHeight)

            Text {
                id: back
                objectName: "ScreenDebugData_back"
                text: "←"
                color: inspector.textColor
                font.pixelSize: 32

                TapHandler {
                    onTapped: GS.Shell.pop()
                }
            }

            Text {
                id: title
                objectName: "ScreenDebugData_title"
                anchors.left: back.right
                anchors.leftMargin: 40
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: inspector.title
                color: inspector.textColor
                font.pixelSize: 20
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideLeft
            }
        }

        Row {
            width: parent.width
            spacing: 16

            Rectangle {
                id: shareButton
                objectName: "ScreenDebugData_share"
                width: 48
                height: 48
                radius: 24
                color: "transparent"
                border.color: inspector.textColor
                border.width: 2

                Text {
                    anchors.centerIn: parent
                    text: "↑"
                    color: inspector.textColor
                    font.pixelSize: 24
                }

                TapHandler {
                    onTapped: inspector.share()
                }
            }

            Item {
                width: parent.width - shareButton.width - parent.spacing
                height: 48

                TextInput {
                    id: search
                    objectName: "ScreenDebugData_search"
                    anchors.fill: parent
                    verticalAlignment: TextInput.AlignVCenter
                    color: inspector.textColor
                    font.pixelSize: 20
                    clip: true
                    onTextChanged: inspector.searchText = text

                    Text {
                        anchors.fill: parent
                        verticalAlignment: Text.AlignVCenter
                        visible: search.text === ""
                        text: "Поиск"
                        color: inspector.hintColor
                        font.pixelSize: 20
                    }
                }

                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: inspector.hintColor
                }
            }
        }
    }

    GS.WidgetDebugData {
        objectName: "ScreenDebugData_tree"
        anchors.top: header.bottom
        anchors.topMargin: 16
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.bottom: parent.bottom
        payload: inspector.payload
        searchText: inspector.searchText
        nameSize: 20
        valueSize: 16
    }
}
