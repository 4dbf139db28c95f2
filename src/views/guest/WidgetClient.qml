import QtQuick
import GuestScreen as GS

// Interim guest panel for a guest with a loyalty card: the name only.
Item {
    objectName: "WidgetClient"
    property string clientName: ""
    implicitHeight: nameText.implicitHeight

    GS.StyledText {
        id: nameText
        objectName: "clientNameText"
        width: parent.width
        text: parent.clientName
        wrapMode: Text.Wrap
        color: GS.Design.colors.basic_3
        textStyle: GS.Design.styles.name
    }
}
