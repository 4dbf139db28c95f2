pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Window
import GuestScreen as GS

// The order panel: title bar (with the technician's buttons while revealed), the lines in one
// price column, the loyalty boxes and the summary. The lines are a list view over the state's
// line model: an update touches only the rows that changed and rows out of sight are not
// built. Every update takes the price column the state computed and brings the newest line
// into view.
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
        priceWidth.take(orderState.priceCellWidths);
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
            const end = list.originY + Math.max(0, list.contentHeight - list.height);
            // A long way is jumped and only the last screenful slides: the rows in between
            // would be built and dropped on every step of the slide, for nobody to read.
            const far = Math.abs(end - list.contentY) > list.height;
            scrollToEnd.from = far ? end + (end > list.contentY ? -list.height : list.height)
                                   : list.contentY;
            scrollToEnd.to = end;
            scrollToEnd.restart();
        }
    }

    NumberAnimation {
        id: scrollToEnd
        target: list
        property: "contentY"
        duration: 100
        easing.type: Easing.InBounce
        // The end was estimated from the rows built so far; the last row is built now.
        onFinished: {
            if (list.contentHeight > list.height)
                list.positionViewAtEnd();
        }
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

        ListView {
            id: list
            objectName: "WidgetOrder_list"
            width: parent.width
            anchors.top: parent.top
            anchors.bottom: lower.top
            // The gaps above and below the loyalty block stay when the block is off.
            anchors.bottomMargin: (orderState.loyaltyEnabled ? 20 : 40) * GS.Scale.fh
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: orderState.lineModel

            delegate: Column {
                id: entry
                required property var line
                required property bool isFirst
                required property bool isLast
                width: list.width - 5 * GS.Scale.fw

                GS.WidgetOrderItem {
                    width: entry.width
                    item: entry.line
                    isFirst: entry.isFirst
                    isLast: entry.isLast
                    panel: orderState
                    priceWidthController: priceWidth
                }
                GS.WidgetAppDivider {
                    objectName: "WidgetOrder_lineDivider"
                    visible: !entry.isLast
                    width: entry.width
                    isStrong: true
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
                        // Beside the number, never over it, words whole: a long label wraps and
                        // gets smaller to stay in that room.
                        width: Math.max(0, parent.width - 30 * GS.Scale.fw - promotionsValue.width
                                           - 10 * GS.Scale.fw)
                        height: Math.max(0, parent.height - y)
                        shrinkToFit: true
                        text: orderState.promotionsLabel
                        wrapMode: Text.WordWrap
                        color: orderState.promotionsTextColor
                        textStyle: orderState.boxLabelStyle
                    }
                    GS.StyledText {
                        id: promotionsValue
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
                        // Beside the number, never over it, words whole: a long label wraps and
                        // gets smaller to stay in that room.
                        width: Math.max(0, parent.width - 30 * GS.Scale.fw - bonusesValue.width
                                           - 10 * GS.Scale.fw)
                        height: Math.max(0, parent.height - y)
                        shrinkToFit: true
                        text: orderState.bonusesLabel
                        wrapMode: Text.WordWrap
                        color: orderState.bonusesTextColor
                        textStyle: orderState.boxLabelStyle
                    }
                    GS.WidgetAnimatedCounter {
                        id: bonusesValue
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
