import QtQuick
import GuestScreen as GS

// A price and its "₽", right-aligned in a box at least as wide as the panel's price column.
Item {
    id: cell
    objectName: "WidgetOrderPriceCell"

    required property string text
    required property color textColor
    required property GS.TextStyleToken textStyle
    required property GS.WidgetOrderItemPriceWidthController controller

    implicitWidth: Math.max(cell.controller.minWidth, content.implicitWidth)
    implicitHeight: content.implicitHeight
    width: implicitWidth
    height: implicitHeight

    Row {
        id: content
        anchors.right: parent.right

        GS.StyledText {
            objectName: "WidgetOrderPriceCell_value"
            text: cell.text
            color: cell.textColor
            textStyle: cell.textStyle
        }
        GS.StyledText {
            objectName: "WidgetOrderPriceCell_currency"
            text: " ₽"
            color: cell.textColor
            textStyle: cell.textStyle
        }
    }
}
