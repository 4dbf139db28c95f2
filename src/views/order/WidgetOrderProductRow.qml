import QtQuick
import GuestScreen as GS

// qmllint disable
// Qt 6.4: a Loader cannot create a bound component, so the components here read the file's
// ids unqualified.

// One product: its name taking the free width, then the quantity (unless 1) and the price
// cell, unless only the name is asked for.
Item {
    id: row
    objectName: "WidgetOrderProductRow"

    required property var product
    required property bool onlyName
    required property bool isFirst
    required property GS.WidgetOrderState panel
    required property GS.WidgetOrderItemPriceWidthController controller

    readonly property real topPadding: row.isFirst ? 0 : 12 * GS.Scale.fh
    implicitHeight: topPadding + Math.max(name.implicitHeight, price.implicitHeight)

    GS.StyledText {
        id: name
        objectName: "WidgetOrderItem_name"
        y: row.topPadding
        width: row.width - (price.active ? price.width + 10 * GS.Scale.fw : 0)
               - (quantity.visible ? quantity.implicitWidth + 10 * GS.Scale.fw : 0)
        text: row.product.name
        wrapMode: Text.Wrap
        color: row.panel.nameColor
        textStyle: row.panel.nameStyle
    }

    GS.StyledText {
        id: quantity
        objectName: "WidgetOrderItem_quantity"
        visible: !row.onlyName && row.product.quantity !== ""
        y: row.topPadding
        anchors.right: price.left
        anchors.rightMargin: 10 * GS.Scale.fw
        text: row.product.quantity
        color: row.panel.priceColor
        textStyle: row.panel.priceStyle
    }

    Loader {
        id: price
        objectName: "WidgetOrderItem_priceLoader"
        active: !row.onlyName
        y: row.topPadding
        anchors.right: parent.right
        sourceComponent: GS.WidgetOrderPriceCell {
            objectName: "WidgetOrderItem_price"
            text: row.product.price
            textColor: row.panel.priceColor
            textStyle: row.panel.priceStyle
            controller: row.controller
        }
    }
}
// qmllint enable
