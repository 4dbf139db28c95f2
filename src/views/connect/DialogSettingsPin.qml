import QtQuick
import GuestScreen as GS

// The settings PIN entry: a hidden field takes the keyboard, cells show a dot per digit typed,
// bars under them show how far the entry is. Closes with "true" only for the right PIN.
Item {
    id: root
    objectName: "DialogSettingsPin"

    readonly property real cellWidth: 30
    readonly property real cellGap: 10
    readonly property real codeWidth: pinState.cellCount * root.cellWidth
                                      + (pinState.cellCount - 1) * root.cellGap
    readonly property real contentWidth: Math.max(300 * GS.Scale.ff, root.codeWidth)
    property int _lastAppState: -1

    implicitWidth: root.contentWidth + 60 + 64
    implicitHeight: column.height + 60
    width: implicitWidth
    height: implicitHeight

    GS.DialogSettingsPinState {
        id: pinState
        objectName: "dialogSettingsPinState"
    }

    // Focus once the dialog frame has taken the content in.
    Component.onCompleted: Qt.callLater(root._focusInput)
    Component.onDestruction: codeInput.focus = false

    function _showState() {
        codeInput.text = pinState.text;
        codeInput.cursorPosition = pinState.caret;
    }

    function _focusInput() {
        codeInput.forceActiveFocus();
    }

    function _submit() {
        codeInput.focus = false;
        if (pinState.submit())
            GS.Dialogs.closeOwn(root, "true");
        else
            codeInput.forceActiveFocus();  // a keyboard at the till types on at once
    }

    function _refocus() {
        codeInput.focus = false;
        Qt.callLater(function () {
            if (root.visible)
                codeInput.forceActiveFocus();
        });
    }

    // qmllint disable
    // Debian's Qt 6.4 linter misses the QtQml types (Connections) and the Qt namespace's
    // input method hints.
    Connections {
        target: pinState
        function onTextChanged() {
            root._showState();
        }
    }
    // qmllint enable

    // Back from the background: the keyboard comes up again. Inactive -> active alone is
    // only a passing overlay and is left alone.
    // qmllint disable
    // Debian's Qt 6.4 linter misses the QtQml types (Connections) and the Qt namespace's
    // input method hints.
    Connections {
        target: Qt.application
        function onStateChanged() {
            const now = Qt.application.state;
            if (root._lastAppState === Qt.ApplicationInactive && now === Qt.ApplicationActive)
                return;
            if (now === Qt.ApplicationActive) {
                codeInput.focus = false;
                refocusTimer.restart();
            }
            root._lastAppState = now;
        }
    }
    // qmllint enable

    // qmllint disable
    // Debian's Qt 6.4 linter misses the QtQml types (Timer).
    Timer {
        id: refocusTimer
        interval: 10
        onTriggered: codeInput.forceActiveFocus()
    }
    // qmllint enable

    // qmllint disable
    // Debian's Qt 6.4 linter misses the QtQml types (Connections) and the Qt namespace's
    // input method hints.
    TextInput {
        id: codeInput
        objectName: "code_input"
        opacity: 0
        width: 150
        y: 120
        anchors.horizontalCenter: parent.horizontalCenter
        inputMethodHints: Qt.ImhDialableCharactersOnly | Qt.ImhNoPredictiveText
                          | Qt.ImhSensitiveData
        // Hidden, yet even its own text is drawn as dots.
        echoMode: TextInput.Password
        passwordCharacter: "\u2022"
        selectByMouse: false
        onTextEdited: {
            pinState.edit(codeInput.text, codeInput.cursorPosition);
            root._showState();
        }
        onAccepted: root._submit()
    }
    // qmllint enable

    Column {
        id: column
        x: 30 + 32
        y: 30
        width: root.contentWidth

        GS.StyledText {
            objectName: "DialogSettingsPin_title"
            width: parent.width
            // qmllint disable
            // Text keys are a property map: the linter cannot see its keys.
            text: GS.Texts.upperText(GS.Texts.keys.settingsPinTitle, GS.Texts.caps)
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
            height: 20
        }

        Item {
            id: codeArea
            objectName: "DialogSettingsPin_codeArea"
            width: root.codeWidth
            height: errorLabel.height + cells.height + 8 + bars.height
            anchors.horizontalCenter: parent.horizontalCenter

            GS.StyledText {
                id: errorLabel
                objectName: "DialogSettingsPin_error"
                width: parent.width
                height: Math.max(implicitHeight, GS.ConnectDialogs.pinErrorStyle.fontSize * 1.25)
                text: pinState.errorText
                textStyle: GS.ConnectDialogs.pinErrorStyle
                color: GS.ConnectDialogs.pinErrorColor
                horizontalAlignment: Text.AlignRight
            }

            Row {
                id: cells
                objectName: "DialogSettingsPin_cells"
                y: errorLabel.height
                spacing: root.cellGap

                // qmllint disable
                // Delegates read the dialog's sizes; the file cannot bind its components
                // (the keypad Loader builds one).
                Repeater {
                    model: pinState.digits

                    GS.StyledText {
                        id: digit
                        required property string modelData
                        required property int index
                        objectName: "DialogSettingsPin_digit_" + digit.index
                        width: root.cellWidth
                        text: digit.modelData
                        textStyle: GS.ConnectDialogs.pinDigitStyle
                        color: GS.ConnectDialogs.pinDigitColor
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
                // qmllint enable
            }

            Row {
                id: bars
                y: cells.y + cells.height + 8
                spacing: root.cellGap

                // qmllint disable
                Repeater {
                    model: pinState.barColors

                    Rectangle {
                        id: bar
                        required property color modelData
                        required property int index
                        objectName: "DialogSettingsPin_bar_" + bar.index
                        width: root.cellWidth
                        height: 1
                        color: bar.modelData
                    }
                }
                // qmllint enable
            }

            MouseArea {
                anchors.fill: parent
                // qmllint disable
                onClicked: {
                    if (!Qt.inputMethod.visible)
                        root._refocus();
                }
                // qmllint enable
            }
        }

        Item {
            width: 1
            height: 20
        }

        Loader {
            id: keypadLoader
            objectName: "DialogSettingsPin_keypadLoader"
            width: parent.width
            active: GS.Keypad.shown
            // qmllint disable
            // The linter types a Loader's item as a plain object.
            height: active && item ? item.implicitHeight + 20 : 0
            // qmllint enable
            sourceComponent: keypadComponent
        }

        GS.WidgetAppButton {
            objectName: "DialogSettingsPin_button"
            width: parent.width
            height: 60 * GS.Scale.fh
            // qmllint disable
            text: GS.Texts.keys.settingsPinAction
            // qmllint enable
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
            onKeyPressed: key => pinState.pressKey(key)
        }
    }
    // qmllint enable
}
