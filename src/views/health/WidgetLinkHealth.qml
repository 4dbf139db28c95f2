import QtQuick
import GuestScreen as GS

// The link-health panel for technicians (debug screen only): one line per fact, red where
// something needs attention. Refreshes itself once a second.
Rectangle {
    id: root

    readonly property alias linkHealth: health

    implicitWidth: 30 * health.fontPixelSize
    implicitHeight: lines.implicitHeight + 2 * health.padding
    color: health.backgroundColor

    GS.LinkHealthState {
        id: health
    }

    Column {
        id: lines
        x: health.padding
        y: health.padding
        width: root.width - 2 * health.padding
        spacing: health.padding / 2

        Text {
            objectName: "linkHealthBroker"
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: health.fontPixelSize
            color: health.brokerConnected ? health.textColor : health.alertColor
            text: health.brokerText
        }
        Text {
            objectName: "linkHealthContextAge"
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: health.fontPixelSize
            color: health.textColor
            text: health.contextAgeText
        }
        Text {
            objectName: "linkHealthApplyDelay"
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: health.fontPixelSize
            color: health.clockSkew ? health.alertColor : health.textColor
            text: health.applyDelayText
        }
        Text {
            objectName: "linkHealthReconnects"
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: health.fontPixelSize
            color: health.textColor
            text: health.reconnectsText
        }
        Text {
            objectName: "linkHealthIgnored"
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: health.fontPixelSize
            color: health.textColor
            text: health.ignoredText
        }
        Text {
            objectName: "linkHealthStaleOrder"
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: health.fontPixelSize
            color: health.orderStale ? health.alertColor : health.textColor
            text: health.staleOrderText
        }
        Text {
            objectName: "linkHealthErrorReport"
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: health.fontPixelSize
            color: health.textColor
            text: health.errorReportText
        }
        Text {
            objectName: "linkHealthLogPush"
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: health.fontPixelSize
            color: health.logPushFailed ? health.alertColor : health.textColor
            text: health.logPushText
        }
        Text {
            objectName: "linkHealthSettingsPin"
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: health.fontPixelSize
            color: health.settingsPinMissing ? health.alertColor : health.textColor
            text: health.settingsPinText
        }
    }
}
