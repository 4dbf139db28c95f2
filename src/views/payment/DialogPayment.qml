import QtQuick
import GuestScreen as GS

// The payment overlay over the whole working layout: waiting for the payment, then the
// thank-you with the points earned. No buttons: the next context takes it away.
Rectangle {
    id: root
    objectName: "DialogPayment"
    color: payment.veilColor

    GS.DialogPaymentState {
        id: payment
    }

    // The guest cannot reach the panels beneath while paying.
    MouseArea { anchors.fill: parent }

    Rectangle {
        id: card
        objectName: "DialogPayment_card"
        readonly property real pad: 30 * GS.Scale.ff
        readonly property real widest: Math.max(title.implicitWidth, message.implicitWidth,
                                                payment.showBonus ? bonusLine.width : 0)
        anchors.centerIn: parent
        width: Math.min(root.width, Math.max(350 * GS.Scale.ff, widest + 2 * pad))
        height: content.height + 2 * pad
        radius: 20
        clip: true
        color: payment.cardColor

        Column {
            id: content
            x: card.pad
            y: card.pad
            width: card.width - 2 * card.pad

            GS.StyledText {
                id: title
                objectName: "DialogPayment_title"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                // A word wider than the box makes the title smaller, never breaks.
                shrinkToFit: true
                fontSizeMode: Text.HorizontalFit
                elide: Text.ElideRight
                text: payment.title
                color: payment.titleColor
                textStyle: payment.titleStyle
            }

            Item {
                objectName: "DialogPayment_gapAbove"
                width: 1
                height: payment.gapAboveMessage
            }

            Item {
                objectName: "DialogPayment_messageBlock"
                width: parent.width
                height: Math.max(70 * GS.Scale.fh, messageColumn.height)

                Column {
                    id: messageColumn
                    anchors.centerIn: parent
                    width: parent.width

                    GS.StyledText {
                        id: message
                        objectName: "DialogPayment_message"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: payment.message
                        color: payment.messageColor
                        textStyle: payment.messageStyle
                    }

                    Row {
                        id: bonusLine
                        objectName: "DialogPayment_bonus"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: payment.showBonus

                        GS.StyledText {
                            id: amount
                            objectName: "DialogPayment_bonusAmount"
                            text: payment.bonusAmount
                            color: payment.bonusColor
                            textStyle: payment.bonusStyle
                        }
                        GS.StyledText {
                            objectName: "DialogPayment_bonusWord"
                            anchors.baseline: amount.baseline
                            text: " " + payment.bonusWord
                            color: payment.messageColor
                            textStyle: payment.messageStyle
                        }
                    }
                }
            }

            Item {
                objectName: "DialogPayment_gapBelow"
                width: 1
                height: payment.gapBelowMessage
            }

            Item {
                width: parent.width
                height: payment.paid ? doneIcon.height : 50 * GS.Scale.ff

                GS.WidgetAppIcon {
                    id: doneIcon
                    objectName: "DialogPayment_done"
                    visible: payment.paid
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 50 * GS.Scale.ff
                    source: "assets/icons/promo_done.svg"
                    color: payment.iconColor
                }
                GS.WidgetAppProgressIndicator {
                    objectName: "DialogPayment_progress"
                    visible: !payment.paid
                    anchors.centerIn: parent
                }
            }

            Item {
                width: 1
                height: 40 * GS.Scale.fh
            }
        }
    }
}
