import QtQuick
import GuestScreen as GS

// qmllint disable
// Qt 6.4: a Loader cannot create a bound component, so the components here read the file's
// ids unqualified.

// The modifiers of a line or a half, indented: the heading with its divider, then one row per
// modifier (name only when its quantity is 0).
Column {
    id: block
    objectName: "WidgetOrderModifiers"

    required property var modifiers
    required property GS.WidgetOrderState panel
    required property GS.WidgetOrderItemPriceWidthController controller

    leftPadding: 20 * GS.Scale.fw
    topPadding: 10 * GS.Scale.fh

    Item {
        width: block.width - block.leftPadding
        height: heading.implicitHeight

        GS.StyledText {
            id: heading
            objectName: "WidgetOrderModifiers_heading"
            text: block.panel.modifiersTitle
            color: block.panel.headingColor
            textStyle: block.panel.headingStyle
        }
        GS.WidgetAppDivider {
            objectName: "WidgetOrderModifiers_divider"
            anchors.left: heading.right
            anchors.leftMargin: 30 * GS.Scale.fh
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: heading.height / 4
            thickness: block.panel.headingDividerThickness
            color: block.panel.headingDividerColor
        }
    }

    Item {
        width: 1
        height: 15 * GS.Scale.fh
    }

    Column {
        width: block.width - block.leftPadding
        spacing: 12 * GS.Scale.fh

        Repeater {
            model: block.modifiers

            Item {
                id: modifierRow
                objectName: "WidgetOrderModifier"
                required property var modelData
                width: parent.width
                implicitHeight: Math.max(modifierName.implicitHeight, modifierPrice.implicitHeight)

                GS.StyledText {
                    id: modifierName
                    objectName: "WidgetOrderModifier_name"
                    width: parent.width - (modifierPrice.active
                                           ? modifierPrice.width + modifierQuantity.implicitWidth + 20 * GS.Scale.fw
                                           : 0)
                    text: modifierRow.modelData.name
                    wrapMode: Text.Wrap
                    color: block.panel.nameColor
                    textStyle: block.panel.nameStyle
                }
                GS.StyledText {
                    id: modifierQuantity
                    objectName: "WidgetOrderModifier_quantity"
                    visible: modifierRow.modelData.showPrice
                    anchors.right: modifierPrice.left
                    anchors.rightMargin: 10 * GS.Scale.fw
                    text: modifierRow.modelData.quantity
                    color: block.panel.priceColor
                    textStyle: block.panel.priceStyle
                }
                Loader {
                    id: modifierPrice
                    active: modifierRow.modelData.showPrice
                    anchors.right: parent.right
                    sourceComponent: GS.WidgetOrderPriceCell {
                        objectName: "WidgetOrderModifier_price"
                        text: modifierRow.modelData.price
                        textColor: modifierRow.modelData.costPositive ? block.panel.modifierPriceColor
                                                                      : block.panel.modifierPriceZeroColor
                        textStyle: block.panel.priceStyle
                        controller: block.controller
                    }
                }
            }
        }
    }
}
// qmllint enable
