import QtQuick
import GuestScreen as GS

// Where dialogs open: the shell puts one over its navigation, filling the window.
Item {
    id: layer
    objectName: "DialogLayer"

    property Component frameComponent: Component {
        WidgetGeneralDialog {}
    }
    property Component alertComponent: Component {
        WidgetAlert {}
    }

    anchors.fill: parent
    z: 1000

    Component.onCompleted: GS.Dialogs.attachLayer(layer)
    Component.onDestruction: GS.Dialogs.detachLayer(layer)
}
