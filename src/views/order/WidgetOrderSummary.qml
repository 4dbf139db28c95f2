import QtQuick
import GuestScreen as GS

// The bottom of the order panel: cost, discount, points spent and the amount to pay, the
// discount and the amount counting from their previous values.
Column {
    id: summary
    objectName: "WidgetOrderSummary"

    required property GS.WidgetOrderState panel

    readonly property real rightPadding_: 5 * GS.Scale.fw
    // The least room between a label and its amount.
    readonly property real labelGap: 10 * GS.Scale.fw


    Item {
        width: summary.width - summary.rightPadding_
        height: 20 * GS.Scale.fh

        GS.StyledText {
            objectName: "WidgetOrderSummary_costLabel"
            anchors.verticalCenter: parent.verticalCenter
            // Never into the amount: a long label ends in an ellipsis before it.
            width: Math.max(0, parent.width - costRow.width - summary.labelGap)
            elide: Text.ElideRight
            text: summary.panel.summaryNameLabel
            color: summary.panel.summaryLabelColor
            textStyle: summary.panel.summaryStyle
        }
        Row {
            id: costRow
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            GS.StyledText {
                objectName: "WidgetOrderSummary_cost"
                text: summary.panel.costText
                color: summary.panel.costColor
                textStyle: summary.panel.summaryStyle
            }
            GS.StyledText {
                objectName: "WidgetOrderSummary_costCurrency"
                text: " ₽"
                color: summary.panel.summaryLabelColor
                textStyle: summary.panel.summaryStyle
            }
        }
    }

    Item { width: 1; height: 9 * GS.Scale.fh }
    GS.WidgetAppDivider { objectName: "WidgetOrderSummary_divider"; width: summary.width - summary.rightPadding_; color: summary.panel.summaryDividerColor }
    Item { width: 1; height: 9 * GS.Scale.fh }

    Item {
        width: summary.width - summary.rightPadding_
        height: 20 * GS.Scale.fh

        GS.StyledText {
            objectName: "WidgetOrderSummary_discountLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, parent.width - discountRow.width - summary.labelGap)
            elide: Text.ElideRight
            text: summary.panel.summaryDiscountLabel
            color: summary.panel.summaryLabelColor
            textStyle: summary.panel.summaryStyle
        }
        Row {
            id: discountRow
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            GS.WidgetAnimatedCounter {
                objectName: "WidgetOrderSummary_discount"
                value: summary.panel.discountValue
                duration: 2000
                prefix: summary.panel.discountPrefix
                separator: " "
                precision: summary.panel.discountPrecision
                color: summary.panel.discountColor
                textStyle: summary.panel.summaryStyle
            }
            GS.StyledText {
                objectName: "WidgetOrderSummary_discountCurrency"
                text: " ₽"
                color: summary.panel.discountCurrencyColor
                textStyle: summary.panel.summaryStyle
            }
        }
    }

    Item { width: 1; height: 10 * GS.Scale.fh }
    GS.WidgetAppDivider { width: summary.width - summary.rightPadding_; color: summary.panel.summaryDividerColor }
    Item { width: 1; height: 10 * GS.Scale.fh }

    Item {
        width: summary.width - summary.rightPadding_
        height: 20 * GS.Scale.fh

        GS.StyledText {
            objectName: "WidgetOrderSummary_pointsLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, parent.width - points.width - summary.labelGap)
            elide: Text.ElideRight
            text: summary.panel.summaryPointsLabel
            color: summary.panel.summaryLabelColor
            textStyle: summary.panel.summaryStyle
        }
        GS.StyledText {
            id: points
            objectName: "WidgetOrderSummary_points"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: summary.panel.pointsSpentText
            color: summary.panel.pointsSpentColor
            textStyle: summary.panel.summaryStyle
        }
    }

    Item { width: 1; height: 9 * GS.Scale.fh }
    GS.WidgetAppDivider { width: summary.width - summary.rightPadding_; color: summary.panel.summaryDividerColor }
    Item { width: 1; height: 9 * GS.Scale.fh }

    Item {
        width: summary.width
        height: Math.max(20 * GS.Scale.fh, total.implicitHeight)

        GS.StyledText {
            objectName: "WidgetOrderSummary_totalLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, parent.width - total.width - summary.labelGap)
            elide: Text.ElideRight
            text: summary.panel.summaryTotalLabel
            color: summary.panel.summaryLabelColor
            textStyle: summary.panel.totalLabelStyle
        }
        GS.WidgetAnimatedCounter {
            id: total
            objectName: "WidgetOrderSummary_total"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            value: summary.panel.totalValue
            duration: 2000
            suffix: " ₽"
            separator: "."
            precision: summary.panel.totalPrecision
            color: summary.panel.totalColor
            textStyle: summary.panel.totalStyle
        }
    }
}
