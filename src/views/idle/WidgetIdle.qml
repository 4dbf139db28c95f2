import QtQuick
import GuestScreen as GS

// The idle carousel: greeting pictures, one per screen, turning every 6 seconds.
// With no picture left to show it draws nothing.
Item {
    id: widgetIdle
    objectName: "WidgetIdle"

    GS.WidgetIdleState {
        id: idle
    }

    // The shared carousel engine turns the pager; the pager tells it where it stands.
    // qmllint disable
    // Debian's Qt 6.4 ships QtQml's type descriptions apart (qml6-module-qtqml), so
    // The linter does not know Binding and Connections; the engine has them built in.
    Binding {
        target: idle.carousel
        property: "position"
        value: pager.count > 0 && pager.width > 0 ? (pager.contentX - pager.originX) / pager.width : NaN
    }
    Connections {
        target: idle.carousel
        function onJumpRequested(page) { pager.jumpTo(page); }
        function onAnimateRequested(page) { pager.animateTo(page); }
    }
    // qmllint enable

    // The idle screen's own debug icon; its data is only its type.
    GS.DebugOverlay {
        objectName: "idleDebugOverlay"
        anchors.fill: parent
        dataProvider: function () {
            return JSON.stringify({
                "type": "WidgetIdle"
            });
        }

        GS.WidgetAppScaffold {
            id: scaffold
            key: "HomeScreen_ScaffoldKey"
            anchors.fill: parent
            visible: idle.count > 0
            color: idle.scaffoldColor

            ListView {
                id: pager
                objectName: "WidgetIdle_pager"
                anchors.fill: parent
                orientation: ListView.Horizontal
                snapMode: ListView.SnapOneItem
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                // The next page is built (and its picture fetched) before it slides in.
                cacheBuffer: Math.max(0, width)
                // Endless: page i shows picture i modulo the count. No pages before the view has
                // a width, or it would build them all at zero width.
                model: idle.count > 0 && width > 0 ? 1048576 : 0

                property real laidOutWidth: 0

                function jumpTo(page) {
                    turn.stop();
                    contentX = originX + page * width;
                }
                function animateTo(page) {
                    turn.stop();
                    turn.to = originX + page * width;
                    turn.start();
                }

                // A resize keeps the page that was shown; the first layout goes to the start page.
                onWidthChanged: {
                    const page = laidOutWidth > 0 ? Math.round((contentX - originX) / laidOutWidth)
                                                  : idle.carousel.startPage;
                    laidOutWidth = width;
                    turn.stop();
                    contentX = originX + page * width;
                }
                onCountChanged: {
                    if (count > 0 && width > 0)
                        jumpTo(idle.carousel.startPage);
                }
                onMovementStarted: turn.stop()

                // qmllint disable
                // Qt 6.4: qmllint cannot resolve an animation's easing group.
                NumberAnimation {
                    id: turn
                    target: pager
                    property: "contentX"
                    duration: idle.carousel.turnDurationMs
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: [0.42, 0.0, 0.58, 1.0, 1.0, 1.0]
                }
                // qmllint enable

                // qmllint disable
                // Qt 6.4 flags the ids a delegate reads as unqualified unless the file binds its
                // components, and then refuses the Loader inside the delegate.
                delegate: Item {
                    id: page
                    objectName: "WidgetIdle_page"
                    required property int index
                    readonly property string address: idle.count > 0 ? idle.images[index % idle.count] : ""
                    readonly property string source: idle.count > 0 ? idle.sources[index % idle.count] : ""
                    width: pager.width
                    height: pager.height

                    Image {
                        id: picture
                        objectName: "WidgetIdle_image"
                        anchors.fill: parent
                        source: page.source
                        fillMode: Image.PreserveAspectCrop
                        clip: true
                        asynchronous: true
                        onStatusChanged: {
                            if (status !== Image.Error)
                                return;
                            idle.imageFailed(page.address);
                            // The error view is empty; showing it reports the address once more.
                            idle.errorViewShown(page.address);
                        }
                    }
                }
                // qmllint enable
            }

            GS.WidgetSliderIndicator {
                objectName: "WidgetIdle_indicator"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 20 * GS.Scale.fh
                count: idle.count
                current: idle.carousel.currentIndex
            }
        }
    }
}
