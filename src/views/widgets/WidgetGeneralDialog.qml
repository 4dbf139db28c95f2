import QtQuick
import GuestScreen as GS

// The modal frame every dialog sits in: barrier, centred rounded panel whose content scrolls
// when taller than the window allows, and a close icon when the dialog may be cancelled.
// Built by Dialogs inside the DialogLayer; the content is parented to `contentSlot`.
Item {
    id: frame
    objectName: "WidgetGeneralDialog"

    property int dialogId: -1
    property string name
    property bool isCancelable: true
    property real bottomGap: 84 * GS.Scale.fh
    property bool closing: false
    readonly property Item contentSlot: slot

    signal finished()

    anchors.fill: parent
    opacity: 0

    Component.onCompleted: enter.start()
    onClosingChanged: {
        if (closing) {
            enter.stop();
            leave.start();
        }
    }

    NumberAnimation {
        id: enter
        target: frame
        property: "opacity"
        to: 1
        duration: 200
    }

    NumberAnimation {
        id: leave
        target: frame
        property: "opacity"
        to: 0
        duration: 200
        onFinished: frame.finished()
    }

    Rectangle {
        objectName: "WidgetGeneralDialog_barrier"
        anchors.fill: parent
        color: GS.Widgets.barrierColor
    }

    MouseArea {
        objectName: "WidgetGeneralDialog_background"
        anchors.fill: parent
        onClicked: GS.Dialogs.dismiss(frame.dialogId)
    }

    Rectangle {
        id: panel
        objectName: "WidgetGeneralDialog_panel"
        anchors.centerIn: parent
        width: slot.width
        height: Math.min(slot.height, Math.max(0, frame.height - frame.bottomGap))
        radius: 20
        color: GS.Widgets.dialogPanelColor
        clip: true

        // Taps on the panel stay on the panel.
        MouseArea {
            anchors.fill: parent
        }

        Flickable {
            anchors.fill: parent
            contentWidth: slot.width
            contentHeight: slot.height
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height

            Item {
                id: slot
                // qmllint disable
                // Debian's Qt 6.4 ships the rect value type's description with QtQml's
                // (qml6-module-qtqml), which the linter then misses.
                width: childrenRect.width
                height: childrenRect.height
                // qmllint enable
            }
        }

        WidgetAppIcon {
            objectName: "WidgetGeneralDialog_Close"
            visible: frame.isCancelable
            enabled: frame.isCancelable
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 20
            anchors.rightMargin: 20
            width: 32
            source: "assets/icons/close.32.svg"
            tapAction: function () {
                GS.Dialogs.dismiss(frame.dialogId);
            }
        }
    }
}
