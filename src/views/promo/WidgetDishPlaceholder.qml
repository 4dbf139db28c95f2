import QtQuick
import GuestScreen as GS

// Stands in for a missing or broken dish picture.
Item {
    id: placeholder
    objectName: "WidgetDishPlaceholder"

    GS.WidgetDishPlaceholderState {
        id: rules
    }

    Image {
        anchors.centerIn: parent
        width: placeholder.width
        height: rules.covers ? placeholder.height : (implicitWidth > 0 ? width * implicitHeight / implicitWidth : 0)
        fillMode: rules.covers ? Image.PreserveAspectCrop : Image.Stretch
        source: rules.source
        clip: true
    }
}
