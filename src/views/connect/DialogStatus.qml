import QtQuick
import GuestScreen as GS

// The status dialog: which POS terminal and restaurant the display is paired with; its
// button starts unpairing.
GS.WidgetAlert {
    objectName: "DialogStatus"
    // qmllint disable
    // Text keys are a property map: the linter cannot see its keys.
    title: GS.Texts.keys.connectSuccessTitle
    buttonText: GS.Texts.keys.connectSuccessAction
    // qmllint enable
    message: GS.ConnectDialogs.statusMessage
    buttonTapAction: function () {
        GS.ConnectDialogs.startUnpair();
    }
}
