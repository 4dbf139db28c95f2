import QtQuick
import GuestScreen as GS

// The invitation to join the loyalty programme: greeting, the loyalty text with its numbers
// highlighted, and the QR code to scan.
Item {
    id: root
    objectName: "WidgetAnonym"
    implicitHeight: anonym.shown ? 208 * GS.Scale.fh : 0

    GS.WidgetAnonymState {
        id: anonym
    }

    Rectangle {
        id: card
        objectName: "WidgetAnonym_card"
        visible: anonym.shown
        width: root.width
        height: 208 * GS.Scale.fh
        radius: 10
        color: anonym.cardColor

        Item {
            id: content
            anchors.fill: parent
            anchors.leftMargin: 20 * GS.Scale.fw
            anchors.rightMargin: 20 * GS.Scale.fw
            anchors.topMargin: 20 * GS.Scale.fh
            anchors.bottomMargin: 20 * GS.Scale.fh

            // The loyalty text at its full size, unseen: the shown one takes no more room than
            // this and shrinks when the card cannot hold it.
            GS.StyledText {
                id: loyaltyAtFullSize
                visible: false
                width: texts.width
                wrapMode: Text.WordWrap
                textFormat: Text.StyledText
                text: anonym.loyaltyMarkup
                textStyle: GS.Design.styles.name
                // The same line spacing as the shown one.
                shrinkToFit: true
                fontSizeMode: Text.FixedSize
            }

            Column {
                id: texts
                objectName: "WidgetAnonym_texts"
                anchors.verticalCenter: content.verticalCenter
                width: content.width - (code.visible ? code.width + 20 * GS.Scale.fw : 0)

                readonly property real gap: 20 * GS.Scale.fh

                // Words stay whole: a word wider than the column makes the text smaller.
                GS.StyledText {
                    id: greeting
                    objectName: "WidgetAnonym_greeting"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    shrinkToFit: true
                    fontSizeMode: Text.HorizontalFit
                    text: anonym.greeting
                    color: anonym.greetingColor
                    textStyle: GS.Design.styles.medium
                }
                Item {
                    width: 1
                    height: texts.gap
                    visible: anonym.loyaltyText !== ""
                }
                GS.StyledText {
                    objectName: "WidgetAnonym_loyalty"
                    visible: anonym.loyaltyText !== ""
                    width: parent.width
                    height: Math.max(0, Math.min(loyaltyAtFullSize.implicitHeight,
                                                 content.height - greeting.height - texts.gap))
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WordWrap
                    shrinkToFit: true
                    textFormat: Text.StyledText
                    text: anonym.loyaltyMarkup
                    textStyle: GS.Design.styles.name
                }
            }

            GS.WidgetBarcode {
                id: code
                objectName: "WidgetAnonym_code"
                visible: anonym.qrData !== ""
                anchors.right: content.right
                anchors.verticalCenter: content.verticalCenter
                size: 168 * GS.Scale.ff
                width: size
                height: size
                type: "qr"
                data: anonym.qrData
            }
        }
    }
}
