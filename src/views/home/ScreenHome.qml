import QtQuick
import GuestScreen as GS

// The one full-screen page: the idle carousel or the working layout, chosen on every rebuild.
Item {
    id: screenHome
    objectName: "ScreenHome"

    // The settings entry of the order panel: the PIN when one is set, then the pairing
    // dialog when not paired, else the status dialog.
    function openSettings() {
        GS.ConnectDialogs.openSettings();
    }

    GS.ScreenHomeState {
        id: homeState
        objectName: "screenHomeState"

        // Not paired (at start, or again after an unpair): the pairing dialog cannot be
        // dismissed; pairing closes it.
        onPairingRequested: {
            // qmllint disable
            // Qt 6.4: qmllint does not see the array methods of a string list.
            if (GS.Dialogs.openNames.indexOf("connect") < 0)
                GS.ConnectDialogs.openConnect(false);
            // qmllint enable
        }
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

    // qmllint disable
    // Qt 6.4 flags every id this component reads as unqualified unless the file binds its
    // components, and a bound component cannot be created by a Loader in another component.
    Component {
        id: workingLayout

        // The debug icon (while the technician's switch wants it) over the whole page.
        GS.DebugOverlay {
            objectName: "homeDebugOverlay"
            dataProvider: function () {
                return homeState.onDebugTap();
            }

            // Watches every press of the layout, so the double tap works over children that take
            // presses (payment overlay, lists, carousels, buttons) without taking theirs.
            GS.DoubleTapArea {
                objectName: "homeWorkingLayout"
                anchors.fill: parent
                onDoubleTapped: homeState.onDoubleTap()

                GS.WidgetAppScaffold {
                    id: scaffold
                    key: "HomeScreen_ScaffoldKey"
                    anchors.fill: parent
                    styleSystemBars: true
                    color: homeState.scaffoldColor
                    statusColor: homeState.statusColor

                    Row {
                        anchors.fill: parent

                        Rectangle {
                            id: leftPanel
                            objectName: "homeLeftPanel"
                            width: parent.width * homeState.leftFlex / (homeState.leftFlex + homeState.rightFlex)
                            height: parent.height
                            color: homeState.leftPanelColor

                            Loader {
                                id: guestPanel
                                objectName: "homeGuestPanel"
                                x: 20 * GS.Scale.fw
                                y: 20 * GS.Scale.fh
                                width: parent.width - 2 * x
                                sourceComponent: homeState.hasClient ? clientPanel : anonymPanel
                            }

                            Loader {
                                objectName: "homePromoBarLoader"
                                active: homeState.showPromoBar
                                anchors.top: guestPanel.bottom
                                anchors.topMargin: 20 * GS.Scale.fh
                                anchors.bottom: parent.bottom
                                anchors.bottomMargin: 20 * GS.Scale.fh
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: parent.width
                                sourceComponent: GS.WidgetPromoBar {
                                    backgroundColor: homeState.leftPanelColor
                                }
                            }
                        }

                        GS.WidgetOrder {
                            width: parent.width - leftPanel.width
                            color: homeState.orderPanelColor
                            height: parent.height
                            showServiceControls: homeState.orderControlsVisible
                            onSettingsTapped: screenHome.openSettings()
                            stale: homeState.orderStale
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
                    GS.WidgetClient {}
                }
                Component {
                    id: anonymPanel
                    GS.WidgetAnonym {}
                }
            }
        }
    }

    // qmllint enable
}
