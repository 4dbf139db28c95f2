import QtQuick
import GuestScreen as GS

// A quick filter chip: green when enabled, red when disabled, clear otherwise.
Rectangle {
    id: chip

    required property string name
    required property string chipState
    required property GS.ScreenLogsModel logs

    objectName: "LogViewChip_" + name
    width: label.implicitWidth + 24
    height: label.implicitHeight + 12
    radius: height / 2
    color: chipState === "enabled" ? chip.logs.enabledChipColor
         : chipState === "disabled" ? chip.logs.disabledChipColor : "transparent"
    border.color: chip.logs.outlineColor
    border.width: 1

    Text {
        id: label
        anchors.centerIn: parent
        text: chip.name
        color: chip.logs.textColor
        font.pixelSize: 16
    }

    TapHandler {
        onTapped: chip.logs.tapFilter(chip.name)
        onLongPressed: chip.logs.longPressFilter(chip.name)
    }
}
