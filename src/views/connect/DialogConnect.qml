import QtQuick
import GuestScreen as GS

// Interim pairing dialog content: says that the display waits for pairing.
Item {
    objectName: "DialogConnect"
    implicitWidth: 420 * GS.Scale.ff
    implicitHeight: message.implicitHeight

    GS.StyledText {
        id: message
        width: parent.width
        text: "Экран не привязан к кассе"
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        textStyle: GS.Design.styles.medium
    }
}
