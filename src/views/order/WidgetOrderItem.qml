import QtQuick
import GuestScreen as GS

// qmllint disable
// Qt 6.4: a Loader cannot create a bound component, so the components here read the file's
// ids unqualified.

// One order line: the product with its modifiers, or for a split line its name over both
// halves, each with its price and modifiers.
Column {
    id: orderItem
    objectName: "WidgetOrderItem"

    required property var item
    required property bool isFirst
    required property bool isLast
    required property GS.WidgetOrderState panel
    required property GS.WidgetOrderItemPriceWidthController priceWidthController

    readonly property bool split: orderItem.item.split

    GS.WidgetOrderProductRow {
        width: orderItem.width
        product: orderItem.item.primary
        onlyName: orderItem.split
        isFirst: orderItem.isFirst
        panel: orderItem.panel
        controller: orderItem.priceWidthController
    }

    Loader {
        active: orderItem.item.modifiers.length > 0
        width: orderItem.width
        visible: active
        sourceComponent: GS.WidgetOrderModifiers {
            modifiers: orderItem.item.modifiers
            panel: orderItem.panel
            controller: orderItem.priceWidthController
        }
    }

    Loader {
        objectName: "WidgetOrderItem_halves"
        active: orderItem.split
        visible: active
        width: orderItem.width
        sourceComponent: Column {
            leftPadding: 20 * GS.Scale.fw

            Repeater {
                model: [
                    {
                        product: orderItem.item.primary,
                        modifiers: orderItem.item.primaryModifiers
                    },
                    {
                        product: orderItem.item.secondary,
                        modifiers: orderItem.item.secondaryModifiers
                    }
                ]

                Column {
                    id: half
                    objectName: "WidgetOrderItem_half"
                    required property var modelData
                    width: orderItem.width - 20 * GS.Scale.fw
                    topPadding: 20 * GS.Scale.fh

                    GS.WidgetAppDivider {
                        width: half.width
                        isStrong: true
                    }
                    Item {
                        width: 1
                        height: 20 * GS.Scale.fh
                    }
                    GS.WidgetOrderProductRow {
                        width: half.width
                        product: half.modelData.product
                        onlyName: false
                        isFirst: orderItem.isFirst
                        panel: orderItem.panel
                        controller: orderItem.priceWidthController
                    }
                    Loader {
                        active: half.modelData.modifiers.length > 0
                        visible: active
                        width: half.width
                        sourceComponent: GS.WidgetOrderModifiers {
                            modifiers: half.modelData.modifiers
                            panel: orderItem.panel
                            controller: orderItem.priceWidthController
                        }
                    }
                }
            }
        }
    }

    Item {
        objectName: "WidgetOrderItem_bottomGap"
        width: 1
        height: orderItem.isLast ? 0 : orderItem.item.modifiers.length > 0 ? 34 * GS.Scale.fh : 24 * GS.Scale.fh
    }
}
// qmllint enable
