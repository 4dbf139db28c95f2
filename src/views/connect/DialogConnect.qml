import QtQuick
import GuestScreen as GS

// Interim pairing dialog content: says that the display waits for pairing.
Item {
    objectName: "DialogConnect"
    implicitWidth: GS.Scale.factorF * 420
    implicitHeight: message.implicitHeight

    Text {
        id: message
        width: parent.width
        text: "Экран не привязан к кассе"
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font: GS.Design.revision, GS.Scale.factorF, GS.Design.font("medium", "medium", "medium")
    }
}
