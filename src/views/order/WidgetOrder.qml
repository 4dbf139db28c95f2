pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Window
import GuestScreen as GS

// The order panel: title bar (with the technician's buttons while revealed), the lines in one
// price column, the loyalty boxes and the summary. Every update rebuilds the rows, measures
// the price column once more and brings the newest line into view.
Rectangle {
    id: widgetOrder
    objectName: "WidgetOrder"

    property bool showServiceControls: false
    // The order on screen may be behind the POS: the lines stay, the rest is dimmed.
    property bool stale: false
    property real topInset: 0

    readonly property alias orderState: orderState
    readonly property alias priceWidthController: priceWidth

    signal settingsTapped

    function rebuild() {
        priceWidth.reset();
        priceWidth.expectedCount = orderState.priceCellCount;
        lines.model = orderState.lines;
        widgetOrder.scrollPending = true;
    }

    property bool scrollPending: false

    GS.WidgetOrderState {
        id: orderState
        onUpdated: widgetOrder.rebuild()
    }

    GS.WidgetOrderItemPriceWidthController {
        id: priceWidth
        fallbackWidth: 70 * GS.Scale.fw
        onCompleted: widgetOrder.scrollPending = true
    }

    Component.onCompleted: widgetOrder.rebuild()

    // qmllint disable
    // Qt 6.4: the linter knows neither Connections nor an animation's easing group; the
    // engine has both built in.
    // After the frame that drew the change, the newest line slides into view.
    Connections {
        target: widgetOrder.Window.window
        enabled: widgetOrder.scrollPending
        function onFrameSwapped() {
            widgetOrder.scrollPending = false;
            scrollToEnd.to = Math.max(0, list.contentHeight - list.height);
            scrollToEnd.restart();
        }
    }

    NumberAnimation {
        id: scrollToEnd
        target: list
        property: "contentY"
        duration: 100
        easing.type: Easing.InBounce
    }
    // qmllint enable

    Rectangle {
        id: title
        objectName: "WidgetOrder_title"
        width: parent.width
        height: 80 * GS.Scale.fh + widgetOrder.topInset
        color: orderState.titleBackground

        Row {
            x: 20 * GS.Scale.fw
            y: widgetOrder.topInset
            width: parent.width - 40 * GS.Scale.fw
            height: 80 * GS.Scale.fh
            spacing: 16 * GS.Scale.fw

            GS.StyledText {
                objectName: "WidgetOrder_titleText"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (badge.visible ? badge.width + parent.spacing : 0)
                       - (buttons.visible ? buttons.width + parent.spacing : 0)
                text: orderState.titleText
                elide: Text.ElideRight
                color: orderState.titleColor
                textStyle: orderState.titleStyle
            }

            Rectangle {
                id: badge
                objectName: "WidgetOrder_staleBadge"
                visible: widgetOrder.stale
                anchors.verticalCenter: parent.verticalCenter
                width: badgeText.implicitWidth + 20 * GS.Scale.fw
                height: badgeText.implicitHeight + 8 * GS.Scale.fh
                radius: height / 2
                color: orderState.badgeColor

                GS.StyledText {
                    id: badgeText
                    objectName: "WidgetOrder_staleText"
                    anchors.centerIn: parent
                    text: orderState.staleText
                    color: orderState.badgeTextColor
                    textStyle: orderState.boxLabelStyle
                }
            }

            Row {
                id: buttons
                objectName: "orderServiceButtons"
                visible: widgetOrder.showServiceControls
                anchors.verticalCenter: parent.verticalCenter
                spacing: 16 * GS.Scale.fw

                GS.WidgetOrderDebugIcon {
                    objectName: "orderDebugButton"
                    width: 32 * GS.Scale.fw
                    height: width
                    color: orderState.iconColor
                    onTapped: GS.ConnectDialogs.openDebug(true)
                }
                GS.WidgetAppIcon {
                    objectName: "orderSettingsButton"
                    width: 32 * GS.Scale.fw
                    source: "assets/icons/settings.32.svg"
                    color: orderState.iconColor
                    tapAction: function () {
                        widgetOrder.settingsTapped();
                    }
                }
            }
        }
    }

    Item {
        id: body
        objectName: "WidgetOrder_body"
        anchors.top: title.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 20 * GS.Scale.fh
        anchors.bottomMargin: 20 * GS.Scale.fh
        anchors.leftMargin: 20 * GS.Scale.fw
        anchors.rightMargin: 15 * GS.Scale.fw

        Flickable {
            id: list
            objectName: "WidgetOrder_list"
            width: parent.width
            anchors.top: parent.top
            anchors.bottom: lower.top
            anchors.bottomMargin: 20 * GS.Scale.fh
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: column.implicitHeight

            Column {
                id: column
                width: list.width - 5 * GS.Scale.fw

                Repeater {
                    id: lines

                    Column {
                        id: entry
                        required property var modelData
                        required property int index
                        width: column.width

                        GS.WidgetOrderItem {
                            width: entry.width
                            item: entry.modelData
                            isFirst: entry.modelData.isFirst
                            isLast: entry.modelData.isLast
                            panel: orderState
                            priceWidthController: priceWidth
                        }
                        GS.WidgetAppDivider {
                            objectName: "WidgetOrder_lineDivider"
                            visible: !entry.modelData.isLast
                            width: entry.width
                            isStrong: true
                        }
                    }
                }
            }
        }

        Column {
            id: lower
            objectName: "WidgetOrder_lower"
            anchors.bottom: parent.bottom
            width: parent.width
            spacing: 20 * GS.Scale.fh
            opacity: widgetOrder.stale ? 0.4 : 1

            Row {
                id: loyalty
                objectName: "WidgetOrder_loyalty"
                visible: orderState.loyaltyEnabled
                width: parent.width - 5 * GS.Scale.fw
                spacing: 10 * GS.Scale.fw

                readonly property int boxes: orderState.bonusEarnEnabled ? 2 : 1
                readonly property real boxWidth: (width - (boxes - 1) * spacing) / boxes

                Rectangle {
                    objectName: "WidgetOrder_promotionsBox"
                    width: loyalty.boxWidth
                    height: 90 * GS.Scale.fh
                    radius: 10
                    color: orderState.promotionsBoxColor

                    GS.StyledText {
                        objectName: "WidgetOrder_promotionsLabel"
                        x: 15 * GS.Scale.fw
                        y: 10 * GS.Scale.fh
                        width: parent.width - 30 * GS.Scale.fw
                        text: orderState.promotionsLabel
                        wrapMode: Text.Wrap
                        color: orderState.promotionsTextColor
                        textStyle: orderState.boxLabelStyle
                    }
                    GS.StyledText {
                        objectName: "WidgetOrder_promotionsValue"
                        anchors.right: parent.right
                        anchors.rightMargin: 15 * GS.Scale.fw
                        anchors.bottom: parent.bottom
                        text: orderState.promotionsText
                        color: orderState.promotionsTextColor
                        textStyle: orderState.boxValueStyle
                    }
                }

                Rectangle {
                    objectName: "WidgetOrder_bonusesBox"
                    visible: orderState.bonusEarnEnabled
                    width: loyalty.boxWidth
                    height: 90 * GS.Scale.fh
                    radius: 10
                    color: orderState.bonusesBoxColor

                    GS.StyledText {
                        objectName: "WidgetOrder_bonusesLabel"
                        x: 15 * GS.Scale.fw
                        y: 10 * GS.Scale.fh
                        width: parent.width - 30 * GS.Scale.fw
                        text: orderState.bonusesLabel
                        wrapMode: Text.Wrap
                        color: orderState.bonusesTextColor
                        textStyle: orderState.boxLabelStyle
                    }
                    GS.WidgetAnimatedCounter {
                        objectName: "WidgetOrder_bonusesValue"
                        anchors.right: parent.right
                        anchors.rightMargin: 15 * GS.Scale.fw
                        anchors.bottom: parent.bottom
                        value: orderState.pointsEarned
                        duration: 2000
                        prefix: orderState.pointsEarnedPrefix
                        separator: " "
                        precision: 0
                        color: orderState.bonusesTextColor
                        textStyle: orderState.boxValueStyle
                    }
                }
            }

            GS.WidgetOrderSummary {
                width: parent.width
                panel: orderState
            }
        }
    }
}
