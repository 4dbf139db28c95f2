import QtQuick
// Qualified: QtQuick has a Scale type of its own.
import GuestScreen as GS

// The outer shell: the application shell inside, the progress overlay above everything. A plain
// window and a page stack of our own: Qt Quick Controls would cost the first frame the loading
// of their style, and the shell uses none of them.
Window {
    id: root
    objectName: "rootWindow"
    width: 1024
    height: 768
    visible: true
    color: "#FEFEFE"
    title: "Guest screen"

    Component.onCompleted: {
        // Display scaling follows the window from now on, once per change of its metrics.
        GS.Scale.attach(root);
        GS.Shell.attach(root);
        GS.ScreenCare.attach();
        if (GS.Startup.errorText === "")
            GS.Shell.push("ScreenHome");
    }
    Component.onDestruction: {
        GS.ScreenCare.stop();
        GS.Shell.detach();
    }

    // The application shell: the root navigation stack, dialogs over it, notices on top.
    Item {
        id: appShell
        objectName: "appShell"
        anchors.fill: parent
        // The idle carousel's slow drift (a few pixels; see ScreenCare).
        transform: Translate {
            x: GS.ScreenCare.shiftX
            y: GS.ScreenCare.shiftY
        }

        // The layout overlay tool around every screen, the notices inside it.
        GS.WidgetToolsFigma {
            anchors.fill: parent

            GS.PageStack {
                id: navigation
                objectName: "rootNavigation"
                anchors.fill: parent

                readonly property var screens: ({
                        "ScreenHome": "home/ScreenHome.qml",
                        "ScreenDebug": "debug/ScreenDebug.qml",
                        "ScreenLogs": "debug/ScreenLogs.qml",
                        "ScreenDebugData": "debug/ScreenDebugData.qml"
                    })

                // Draws what ToolsNavigator asks for; the routes and their results live there.
                function pushScreen(name, slide) {
                    const file = screens[name];
                    if (file === undefined) {
                        GS.Shell.unknownScreen(name);
                        return;
                    }
                    push(Qt.resolvedUrl(file), slide);
                }

                // qmllint disable
                // Debian's Qt 6.4 ships QtQml's type descriptions apart (qml6-module-qtqml), so the
                // linter does not know Connections; the engine has it built in.
                Connections {
                    target: GS.Shell
                    function onPushRequested(screen, slide) { navigation.pushScreen(screen, slide); }
                    function onPopRequested(result) { navigation.pop(); }
                }
                // qmllint enable
            }

            // Modal dialogs over the screens; notices stay visible above them.
            GS.DialogLayer {}

            // Notices of ToolsFlushbar: top centre, full width, tap to dismiss.
            Rectangle {
                id: flushbar
                objectName: "flushbar"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                height: flushbarText.implicitHeight + 32
                color: GS.Shell.toastColor
                opacity: GS.Shell.toastVisible ? 1 : 0
                visible: opacity > 0
                z: 1001
                Behavior on opacity { NumberAnimation { duration: 200 } }

                Text {
                    id: flushbarText
                    objectName: "flushbarText"
                    anchors.fill: parent
                    anchors.margins: 16
                    text: GS.Shell.toastText
                    color: "#FFFFFF"
                    font.family: "Roboto"
                    font.pixelSize: 16
                    lineHeight: 1.5
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }

                TapHandler { onTapped: GS.Shell.dismissToast() }
            }
        }
    }

    // A broken packaged file: say so instead of showing an empty screen.
    Rectangle {
        objectName: "startupError"
        anchors.fill: parent
        visible: GS.Startup.errorText !== ""
        color: "#202020"

        Text {
            objectName: "startupErrorText"
            anchors.fill: parent
            anchors.margins: 48
            text: GS.Startup.errorText
            color: "#F8F8F8"
            font.pixelSize: 24
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
        }
    }

    // The progress overlay, on the outer shell so it covers dialogs too.
    Loader {
        id: progressOverlay
        objectName: "progressOverlay"
        anchors.fill: parent
        active: opacity > 0
        opacity: GS.Shell.progressVisible ? 1 : 0
        // While it fades out it no longer takes the taps meant for what is under it.
        enabled: GS.Shell.progressVisible
        Behavior on opacity { NumberAnimation { duration: 500 } }
        sourceComponent: GS.ProgressDialog {}
    }

    // Night dimming: a black veil over everything, taking no input.
    Rectangle {
        objectName: "screenCareVeil"
        anchors.fill: parent
        color: "#000000"
        opacity: 1 - GS.ScreenCare.brightness
        visible: opacity > 0
    }

    Shortcut {
        sequences: ["Esc", "Back"]
        onActivated: GS.Shell.backAction()
    }
}
