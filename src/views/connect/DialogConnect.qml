import QtQuick
import GuestScreen as GS

// The pairing dialog: the code shown by the POS plug-in is typed here (keyboard or on-screen
// keypad); the rules and the pairing itself live in DialogConnectState.
Item {
    id: root
    objectName: "DialogConnect"

    readonly property real contentWidth: 300 * GS.Scale.ff

    implicitWidth: root.contentWidth + 60 + 64
    implicitHeight: column.height + 60
    width: implicitWidth
    height: implicitHeight

    GS.DialogConnectState {
        id: connectState
        objectName: "dialogConnectState"
        code: field.text
    }

    // Focus once the dialog frame has taken the content in, and again when a pairing try ends
    // with the dialog still open.
    // qmllint disable
    // Debian's Qt 6.4 linter misses the QtQml types (Connections) and the Qt namespace's
    // input method hints.
    Component.onCompleted: {
        field.input.inputMethodHints = Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText;
        Qt.callLater(root._focusInput);
    }
    // qmllint enable

    // qmllint disable
    // Debian's Qt 6.4 linter misses the QtQml types (Connections) and the Qt namespace's
    // input method hints.
    Connections {
        target: connectState
        function onBusyChanged() {
            if (!connectState.busy)
                root._focusInput();
        }
    }
    // qmllint enable

    function _focusInput() {
        field.input.forceActiveFocus();
    }

    // Plain text without automatic capitals; Enter presses the button.
    // qmllint disable
    // Debian's Qt 6.4 linter misses the QtQml types (Connections) and the Qt namespace's
    // input method hints.
    Connections {
        target: field.input
        function onAccepted() {
            root._submit();
        }
    }
    // qmllint enable

    function _submit() {
        if (!connectState.buttonEnabled)
            return;
        field.input.focus = false;
        connectState.submit();
    }

    function _key(key: string) {
        const input = field.input;
        if (key === keypadLoader.backspaceKey) {
            if (input.cursorPosition > 0)
                input.remove(input.cursorPosition - 1, input.cursorPosition);
        } else {
            input.insert(input.cursorPosition, key);
        }
    }

    Column {
        id: column
        x: 30 + 32
        y: 30
        width: root.contentWidth
        spacing: 0

        GS.StyledText {
            objectName: "DialogConnect_title"
            width: parent.width
            // qmllint disable
            // Text keys are a property map: the linter cannot see its keys.
            text: GS.Texts.upperText(GS.Texts.keys.dialogConnectTitle, GS.Texts.caps)
            // qmllint enable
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

        Item {
            width: 1
            height: 10
        }

        GS.StyledText {
            objectName: "DialogConnect_message"
            width: parent.width
            // qmllint disable
            text: GS.Texts.keys.dialogConnectMessage
            // qmllint enable
            textStyle: GS.Widgets.alertMessageStyle
            color: GS.Widgets.alertMessageColor
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Item {
            width: 1
            height: 20
        }

        GS.WidgetAppField {
            id: field
            objectName: "DialogConnect_field"
            width: parent.width
            // qmllint disable
            hintText: GS.Texts.keys.dialogConnectFieldHint
            labelText: connectState.isCodeError ? GS.Texts.keys.dialogConnectErrorCode : ""
            // qmllint enable
            showLabel: connectState.isCodeError
            isError: connectState.isCodeError
        }

        Item {
            width: 1
            height: 20
        }

        Loader {
            id: keypadLoader
            objectName: "DialogConnect_keypadLoader"
            readonly property string backspaceKey: "back"
            width: parent.width
            active: GS.Keypad.shown
            // qmllint disable
            // The linter types a Loader's item as a plain object.
            height: active && item ? item.implicitHeight + 20 : 0
            // qmllint enable
            sourceComponent: keypadComponent
        }

        GS.WidgetAppButton {
            objectName: "DialogConnect_button"
            width: parent.width
            height: 50 * GS.Scale.fh
            // qmllint disable
            text: GS.Texts.keys.dialogConnectButton
            // qmllint enable
            isEnabled: connectState.buttonEnabled
            tapAction: root._submit
        }
    }

    // qmllint disable
    // Qt 6.4 flags the ids this component reads as unqualified unless the file binds its
    // components, and then refuses to build them in the Loader.
    Component {
        id: keypadComponent

        GS.WidgetKeypad {
            width: keypadLoader.width
            onKeyPressed: key => root._key(key)
        }
    }
    // qmllint enable
}
