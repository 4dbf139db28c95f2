import QtQuick
import QtQuick.Window
import GuestScreen as GS

// The alert shown in a WidgetGeneralDialog (name "alert"): optional error label, title,
// optional message and one or two buttons. The primary button closes the dialog with
// `buttonTapResult`, then runs `buttonTapAction`; the second one closes it with no value.
Item {
    id: root
    objectName: "WidgetAlert"

    property string title
    property string message
    property string debugMessage
    property bool isError: false
    property string buttonText
    property string secondaryButtonText
    property var buttonTapResult
    property var buttonTapAction: null

    signal buttonTapped()

    // Text wraps at the window's width, less the dialog's and the title's paddings.
    readonly property real _maxTextWidth: Math.max(300 * GS.Scale.ff,
                                                   (Window.width > 0 ? Window.width : 1024) - 60 - 64 - 40)
    readonly property real _gap: 10 * GS.Scale.fh
    readonly property bool _belowTitle: GS.Widgets.alertErrorBelowTitle
    readonly property real _contentWidth: Math.max(
        Math.min(titleText.implicitWidth, root._maxTextWidth) + 64,
        root.isError ? errorText.implicitWidth : 0,
        root.message !== "" ? 300 * GS.Scale.ff : 0,
        primary.implicitWidth,
        secondaryLoader.item ? secondaryLoader.implicitWidth : 0)

    width: implicitWidth
    height: implicitHeight
    implicitWidth: root._contentWidth + 60
    implicitHeight: column.height + 60

    Component.onCompleted: GS.Widgets.logAlertCreated(root.title, root.message, root.debugMessage)

    // Each button closes the dialog this alert sits in, even when another one lies over it.
    function _primaryTap() {
        GS.Dialogs.closeOwn(root, root.buttonTapResult);
        root.buttonTapped();
        const action = root.buttonTapAction;
        if (typeof action === "function")
            action();
    }

    function _secondaryTap() {
        GS.Dialogs.closeOwn(root);
    }

    Rectangle {
        // Same colour and corners as the dialog panel it sits in.
        anchors.fill: parent
        radius: 20
        color: GS.Widgets.dialogPanelColor
    }

    Column {
        id: column
        x: 30
        y: 30
        width: root._contentWidth

        Item {
            id: header
            width: parent.width
            height: titleText.height + (root.isError ? root._gap + errorText.height : 0)

            StyledText {
                id: errorText
                objectName: "WidgetAlert_error"
                visible: root.isError
                width: parent.width
                y: root._belowTitle ? titleText.height + root._gap : 0
                // qmllint disable
                // Text keys are a property map: the linter cannot see its keys.
                text: GS.Texts.keys.alertError
                // qmllint enable
                textStyle: GS.Widgets.alertErrorStyle
                color: GS.Widgets.alertErrorColor
                horizontalAlignment: GS.Widgets.alertErrorCentred ? Text.AlignHCenter : Text.AlignLeft
            }

            StyledText {
                id: titleText
                objectName: "WidgetAlert_title"
                x: 32
                width: parent.width - 64
                y: root.isError && !root._belowTitle ? errorText.height + root._gap : 0
                text: GS.Texts.upperText(root.title, GS.Texts.caps)
                textStyle: GS.Widgets.alertTitleStyle
                color: GS.Widgets.alertTitleColor
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                // A word wider than the box makes the title smaller, never breaks.
                shrinkToFit: true
                fontSizeMode: Text.HorizontalFit
                maximumLineCount: 8
                elide: Text.ElideRight
            }
        }

        Item {
            width: 1
            height: 10
            visible: root.message !== ""
        }

        StyledText {
            objectName: "WidgetAlert_message"
            visible: root.message !== ""
            width: 300 * GS.Scale.ff
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.message
            textStyle: GS.Widgets.alertMessageStyle
            color: GS.Widgets.alertMessageColor
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Item {
            width: 1
            height: 30
        }

        WidgetAppButton {
            id: primary
            objectName: "WidgetAlert_button"
            width: parent.width
            height: 50 * GS.Scale.fh
            // qmllint disable
            // Text keys are a property map: the linter cannot see its keys.
            text: root.buttonText !== "" ? root.buttonText : GS.Texts.keys.alertAccept
            // qmllint enable
            tapAction: root._primaryTap
        }

        Item {
            width: 1
            height: 10
            visible: root.secondaryButtonText !== ""
        }

        Loader {
            id: secondaryLoader
            objectName: "WidgetAlert_secondaryButton"
            width: parent.width
            height: active ? 50 * GS.Scale.fh : 0
            active: root.secondaryButtonText !== ""
            sourceComponent: GS.Widgets.alertSecondaryOutlined ? outlined : filled
        }
    }

    // qmllint disable
    // Qt 6.4 flags the ids these components read as unqualified unless the file binds its
    // components, and then refuses to build them in the Loader.
    Component {
        id: outlined

        WidgetAppButtonSecondary {
            text: root.secondaryButtonText
            borderColor: GS.Widgets.alertOutlineColor
            textColor: GS.Widgets.alertOutlineColor
            tapAction: root._secondaryTap
        }
    }

    Component {
        id: filled

        WidgetAppButton {
            text: root.secondaryButtonText
            tapAction: root._secondaryTap
        }
    }
    // qmllint enable
}
