import QtQuick
import GuestScreen as GS

// The loyalty client's card: photo, greeting and name, the points balance while the loyalty
// system earns points, and below a divider the recommendations heading or the greeting.
Item {
    id: root
    objectName: "WidgetClient"
    implicitHeight: client.hasClient ? client.cardHeight : 0

    GS.WidgetClientState {
        id: client
    }

    Rectangle {
        id: card
        objectName: "WidgetClient_card"
        visible: client.hasClient
        width: root.width
        height: client.cardHeight
        radius: 10
        color: client.cardColor

        Item {
            id: content
            anchors.fill: parent
            anchors.leftMargin: 20 * GS.Scale.fw
            anchors.rightMargin: 20 * GS.Scale.fw
            anchors.topMargin: 20 * GS.Scale.fh
            anchors.bottomMargin: 20 * GS.Scale.fh

            Row {
                id: top
                objectName: "WidgetClient_top"
                width: content.width
                height: Math.max(photo.height, nameColumn.implicitHeight,
                                 client.showBonus ? bonusColumn.implicitHeight : 0)

                Item { width: 5 * GS.Scale.fw; height: 1 }

                GS.WidgetProfileImage {
                    id: photo
                    anchors.verticalCenter: parent.verticalCenter
                    size: 50 * GS.Scale.ff
                    imageUrl: client.imageUrl
                }

                Item { width: 20 * GS.Scale.fw; height: 1 }

                Column {
                    id: nameColumn
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, top.width - 25 * GS.Scale.fw - photo.width
                                    - (client.showBonus ? 60 * GS.Scale.fw + divider.width + bonusColumn.width : 0))

                    Item { width: 1; height: 3 }
                    GS.StyledText {
                        objectName: "WidgetClient_greeting"
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        text: client.greetingLabel
                        color: client.labelColor
                        textStyle: GS.Design.styles.small
                    }
                    Item { width: 1; height: 6 * GS.Scale.fh }
                    GS.StyledText {
                        objectName: "WidgetClient_name"
                        width: parent.width
                        text: client.name
                        color: client.nameColor
                        textStyle: GS.Design.styles.name
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }

                Item { width: 30 * GS.Scale.fw; height: 1; visible: client.showBonus }
                GS.WidgetAppDivider {
                    id: divider
                    objectName: "WidgetClient_bonusDivider"
                    vertical: true
                    height: top.height
                    visible: client.showBonus
                }
                Item { width: 30 * GS.Scale.fw; height: 1; visible: client.showBonus }

                Column {
                    id: bonusColumn
                    objectName: "WidgetClient_bonus"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: client.showBonus
                    width: Math.max(100 * GS.Scale.fw, bonusLabel.implicitWidth, points.implicitWidth)

                    Item { width: 1; height: 3 }
                    GS.StyledText {
                        id: bonusLabel
                        objectName: "WidgetClient_bonusLabel"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: client.bonusLabel
                        color: client.labelColor
                        textStyle: GS.Design.styles.small
                    }
                    Item { width: 1; height: 6 * GS.Scale.fh }
                    GS.StyledText {
                        id: points
                        objectName: "WidgetClient_points"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: client.points
                        color: client.nameColor
                        textStyle: GS.Design.styles.name
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }
            }

            GS.WidgetAppDivider {
                id: bottomDivider
                objectName: "WidgetClient_bottomDivider"
                visible: client.bottomText !== ""
                anchors.top: top.bottom
                anchors.topMargin: 20 * GS.Scale.fh
                width: content.width
            }

            GS.StyledText {
                objectName: "WidgetClient_bottomText"
                visible: client.bottomText !== ""
                anchors.top: bottomDivider.bottom
                anchors.topMargin: 20 * GS.Scale.fh
                anchors.bottom: content.bottom
                width: content.width
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                text: client.bottomText
                color: client.bottomTextColor
                textStyle: GS.Design.styles.medium
            }
        }
    }
}
