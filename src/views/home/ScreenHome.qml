import QtQuick
import GuestScreen as GS

// The one full-screen page: the idle carousel or the working layout, chosen on every rebuild.
Item {
    id: screenHome
    objectName: "ScreenHome"

    GS.ScreenHomeState {
        id: homeState
        objectName: "screenHomeState"
    }

    Loader {
        objectName: "homeIdleLoader"
        anchors.fill: parent
        active: homeState.layout === "idle"
        sourceComponent: GS.WidgetIdle {}
    }

    Loader {
        objectName: "homeWorkingLoader"
        anchors.fill: parent
        active: homeState.layout === "working"
        sourceComponent: workingLayout
    }

    Component {
        id: workingLayout

        Item {
            objectName: "homeWorkingLayout"

            TapHandler {
                objectName: "homeDoubleTap"
                onDoubleTapped: homeState.onDoubleTap()
            }

            GS.WidgetAppScaffold {
                id: scaffold
                key: "HomeScreen_ScaffoldKey"
                anchors.fill: parent
                styleSystemBars: true
                color: GS.Design.revision, GS.Design.color("plain_1", "basic_3", "general")
                statusColor: GS.Design.revision, GS.Design.color("plain_1", "plain_1", "general")

                Row {
                    anchors.fill: parent

                    Rectangle {
                        id: leftPanel
                        objectName: "homeLeftPanel"
                        width: parent.width * homeState.leftFlex / (homeState.leftFlex + homeState.rightFlex)
                        height: parent.height
                        color: GS.Design.revision, GS.Design.color("basic_1", "basic_1", "basic_1")

                        Loader {
                            id: guestPanel
                            objectName: "homeGuestPanel"
                            x: GS.Scale.factorW * 20
                            y: GS.Scale.factorH * 20
                            width: parent.width - 2 * x
                            sourceComponent: homeState.hasClient ? clientPanel : anonymPanel
                        }

                        Loader {
                            objectName: "homePromoBarLoader"
                            active: homeState.showPromoBar
                            anchors.top: guestPanel.bottom
                            anchors.topMargin: GS.Scale.factorH * 20
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: GS.Scale.factorH * 20
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: parent.width
                            sourceComponent: GS.WidgetPromoBar {}
                        }
                    }

                    GS.WidgetOrder {
                        width: parent.width - leftPanel.width
                        height: parent.height
                        controlsVisible: homeState.orderControlsVisible
                        lines: homeState.orderPreview
                    }
                }

                Loader {
                    objectName: "homePaymentLoader"
                    anchors.fill: parent
                    active: homeState.paymentOverlay
                    sourceComponent: GS.DialogPayment {}
                }
            }

            Component {
                id: clientPanel
                GS.WidgetClient { clientName: homeState.clientName }
            }
            Component {
                id: anonymPanel
                GS.WidgetAnonym { hasContext: homeState.hasContext }
            }
        }
    }

    // Not paired yet: the pairing dialog cannot be dismissed; pairing closes it.
    Component {
        id: connectDialog
        GS.DialogConnect {}
    }
    Connections {
        target: homeState
        function onPairingNeededChanged() {
            if (homeState.pairingNeeded && GS.Dialogs.openNames.indexOf("DialogConnect") < 0)
                GS.Dialogs.open("DialogConnect", connectDialog, {}, false);
        }
    }
}
