pragma ComponentBehavior: Bound

import QtQuick
import GuestScreen as GS

// The data inspector's tree: item names, simple values and lists that open on a tap, with
// the search marked in red. Scrolls itself on its own screen; inside a log entry it takes
// the height of its rows.
Item {
    id: root

    property alias payload: tree.payload
    property alias searchText: tree.searchText
    property int nameSize: 20
    property int valueSize: 16
    property bool scrolls: true
    readonly property alias model: tree
    readonly property int indent: 12

    implicitHeight: view.contentHeight

    GS.WidgetDebugDataModel {
        id: tree
    }

    ListView {
        id: view
        objectName: "WidgetDebugData_list"
        anchors.fill: parent
        model: tree
        clip: true
        interactive: root.scrolls
        boundsBehavior: Flickable.StopAtBounds

        delegate: Item {
            id: row

            required property int index
            required property string kind
            required property int depth
            required property string html
            required property string plainText
            required property bool marked
            required property bool nameMarked
            required property bool opened

            // Items stand 20 pixels apart.
            readonly property int gap: kind === "item" && index > 0 ? 20 : 2

            width: view.width
            height: gap + content.height

            // The frame of every opened list this row sits in.
            Repeater {
                model: row.depth
                Rectangle {
                    required property int index
                    x: index * root.indent
                    width: 2
                    height: row.height
                    color: tree.frameColor
                }
            }

            Item {
                id: content
                x: row.depth * root.indent + (row.depth > 0 ? 6 : 0)
                y: row.gap
                width: row.width - x
                height: row.kind === "item" ? itemBox.height
                      : row.kind === "list" ? listName.height : valueText.height

                Rectangle {
                    id: itemBox
                    objectName: "WidgetDebugData_itemBox"
                    visible: row.kind === "item"
                    width: Math.min(itemName.implicitWidth + 8, content.width)
                    height: itemName.implicitHeight + 8
                    radius: 4
                    color: row.marked ? tree.markColor : "transparent"

                    Text {
                        id: itemName
                        objectName: "WidgetDebugData_itemName"
                        x: 4
                        y: 4
                        width: content.width - 8
                        text: row.kind === "item" ? row.html : ""
                        textFormat: Text.RichText
                        wrapMode: Text.Wrap
                        color: row.nameMarked ? tree.nameMarkColor : tree.textColor
                        font.pixelSize: root.nameSize
                    }
                }

                Rectangle {
                    visible: row.kind === "list"
                    width: Math.min(listName.implicitWidth, content.width)
                    height: listName.height
                    color: row.marked ? tree.markColor : "transparent"
                }

                Text {
                    id: listName
                    objectName: "WidgetDebugData_listName"
                    visible: row.kind === "list"
                    width: content.width
                    text: row.kind === "list" ? row.html : ""
                    textFormat: Text.RichText
                    wrapMode: Text.Wrap
                    color: tree.listColor
                    font.pixelSize: root.valueSize
                    height: visible ? implicitHeight : 0

                    TapHandler {
                        onTapped: tree.toggle(row.index)
                    }
                }

                TextEdit {
                    id: valueText
                    objectName: "WidgetDebugData_value"
                    visible: row.kind === "simple"
                    width: content.width
                    height: visible ? implicitHeight : 0
                    text: row.kind === "simple" ? row.html : ""
                    textFormat: TextEdit.RichText
                    wrapMode: TextEdit.Wrap
                    readOnly: true
                    selectByMouse: true
                    color: tree.valueColor
                    font.pixelSize: root.valueSize
                }
            }
        }
    }
}
