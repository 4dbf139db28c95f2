import QtQuick
import GuestScreen as GS

// A dish card: the picture on top, the name, then the size and the price. Its background
// may come from a corner of the dish picture.
Rectangle {
    id: card
    objectName: "WidgetRecommendation"

    property var recommendation: ({})
    property bool isSingle: false
    // Shared by the cards of one carousel: their names end at one size.
    property GS.NameSizeGroup sizeGroup: null
    // What the card lies on: the picture's top corners are rounded in it.
    property color behindColor: "transparent"

    readonly property string imageUrl: recommendation.imageUrl || ""
    readonly property real unit: width / 176
    readonly property real padding: isSingle ? 40 : 16 * unit
    // The picture failed once: the placeholder stays.
    property bool imageFailed: imageUrl === ""

    // The shape of the card: width over height.
    readonly property real aspectRatio: isSingle ? 427 / 548 : 176 / 225

    color: rules.background
    radius: rules.cornerRadius
    clip: true

    GS.WidgetRecommendationState {
        id: rules
        imageUrl: card.imageUrl
        name: card.recommendation.name || ""
        unit: card.unit
        nameWidth: nameText.width
        nameHeight: nameText.height
        sizeGroup: card.sizeGroup
    }

    Item {
        id: pictureBox
        objectName: "WidgetRecommendation_pictureBox"
        width: card.width
        height: 135 * card.unit
        clip: true

        Image {
            id: picture
            objectName: "WidgetRecommendation_image"
            anchors.centerIn: parent
            visible: !card.imageFailed && status === Image.Ready
            source: card.imageFailed ? "" : rules.source
            asynchronous: true
            width: parent.width
            height: rules.coverPicture ? parent.height
                                       : (implicitWidth > 0 ? width * implicitHeight / implicitWidth : 0)
            fillMode: rules.coverPicture ? Image.PreserveAspectCrop : Image.Stretch
            onStatusChanged: {
                if (status === Image.Error && !card.imageFailed)
                    card.imageFailed = true;
            }
        }

        GS.WidgetShimmerPlaceholder {
            objectName: "WidgetRecommendation_loading"
            anchors.fill: parent
            visible: !card.imageFailed && picture.status === Image.Loading
        }

        GS.WidgetDishPlaceholder {
            objectName: "WidgetRecommendation_placeholder"
            visible: card.imageFailed
            anchors.fill: parent
        }

        GS.WidgetRoundedCorners {
            radius: card.radius
            color: card.behindColor
            roundBottom: false
        }
    }

    Item {
        id: body
        x: card.padding
        y: pictureBox.height + card.padding
        width: card.width - 2 * card.padding
        height: card.height - y - card.padding

        Text {
            id: nameText
            objectName: "WidgetRecommendation_name"
            width: parent.width
            height: Math.max(0, parent.height - row.height - 10 - (card.isSingle ? 14 : 0))
            text: rules.displayName
            color: rules.nameColor
            font: rules.nameFont
            lineHeightMode: Text.ProportionalHeight
            lineHeight: rules.lineHeightFactor
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        Item {
            id: row
            objectName: "WidgetRecommendation_row"
            y: nameText.height + 10
            width: parent.width
            height: Math.max(sizeText.implicitHeight, price.implicitHeight)

            Text {
                id: sizeText
                objectName: "WidgetRecommendation_size"
                visible: text !== ""
                text: card.recommendation.sizeText || ""
                color: rules.sizeColor
                font: rules.rowFont
                lineHeightMode: Text.ProportionalHeight
                lineHeight: rules.lineHeightFactor
            }

            Row {
                id: price
                objectName: "WidgetRecommendation_price"
                anchors.right: parent.right
                width: Math.min(implicitWidth, row.width - (sizeText.visible ? sizeText.implicitWidth + 5 : 0))

                Text {
                    objectName: "WidgetRecommendation_priceNumber"
                    text: card.recommendation.priceText || ""
                    color: rules.priceColor
                    font: rules.rowFont
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: rules.lineHeightFactor
                }
                Text {
                    objectName: "WidgetRecommendation_currency"
                    text: "\u00a0" + rules.currency
                    color: rules.currencyColor
                    font: rules.rowFont
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: rules.lineHeightFactor
                }
            }
        }
    }
}
