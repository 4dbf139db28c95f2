import QtQuick
import GuestScreen as GS

// Interim guest panel for a guest with a loyalty card: the name only.
Item {
    objectName: "WidgetClient"
    property string clientName: ""
    implicitHeight: nameText.implicitHeight

    Text {
        id: nameText
        objectName: "clientNameText"
        width: parent.width
        text: parent.clientName
        wrapMode: Text.Wrap
        color: GS.Design.revision, GS.Design.color("basic_3", "basic_3", "basic_3")
        font: GS.Design.revision, GS.Scale.factorF, GS.Design.font("name", "name", "name")
    }
}
