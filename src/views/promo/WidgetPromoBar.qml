import QtQuick
import GuestScreen as GS

// The promotions bar: pages of up to four dish recommendations, then one page per promotion,
// turning every 6 seconds. With nothing to show it draws nothing.
Item {
    id: bar
    objectName: "WidgetPromoBar"
    visible: promoBar.count > 0

    // What the bar lies on: its rounded corners are painted in it.
    property color backgroundColor: "transparent"

    GS.WidgetPromoBarState {
        id: promoBar
    }
    GS.NameSizeGroup {
        id: nameSizeGroup
    }

    // qmllint disable
    // Debian's Qt 6.4 ships QtQml's type descriptions apart (qml6-module-qtqml), so
    // the linter does not know Binding and Connections; the engine has them built in.
    Binding {
        target: promoBar.carousel
        property: "position"
        value: pager.count > 0 && pager.width > 0 ? (pager.contentX - pager.originX) / pager.width : NaN
    }
    Connections {
        target: promoBar.carousel
        function onJumpRequested(page) { pager.jumpTo(page); }
        function onAnimateRequested(page) { pager.animateTo(page); }
    }
    // qmllint enable

    ListView {
        id: pager
        objectName: "WidgetPromoBar_pager"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        boundsBehavior: Flickable.StopAtBounds
        // One page cannot be swiped.
        interactive: promoBar.count > 1
        clip: true
        cacheBuffer: Math.max(0, width)
        // Endless: page i shows page i modulo the count; one page is a single page.
        model: promoBar.count > 0 && width > 0 ? (promoBar.count > 1 ? 1048576 : 1) : 0

        property real laidOutWidth: 0

        function jumpTo(page) {
            turn.stop();
            if (promoBar.count > 1)
                contentX = originX + page * width;
        }
        function animateTo(page) {
            turn.stop();
            if (promoBar.count < 2)
                return;
            turn.to = originX + page * width;
            turn.start();
        }

        // A resize keeps the page that was shown; the first layout goes to the start page.
        onWidthChanged: {
            const page = laidOutWidth > 0 ? Math.round((contentX - originX) / laidOutWidth)
                                          : promoBar.carousel.startPage;
            laidOutWidth = width;
            turn.stop();
            if (promoBar.count > 1)
                contentX = originX + page * width;
        }
        // First pages (or one page becoming many) start at the start page; a rebuild with
        // the same pager keeps its page.
        onCountChanged: {
            if (count > 1 && width > 0)
                jumpTo(promoBar.carousel.startPage);
        }
        onMovementStarted: turn.stop()

        // qmllint disable
        // Qt 6.4: qmllint cannot resolve an animation's easing group.
        NumberAnimation {
            id: turn
            target: pager
            property: "contentX"
            duration: promoBar.carousel.turnDurationMs
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.42, 0.0, 0.58, 1.0, 1.0, 1.0]
        }
        // qmllint enable

        // qmllint disable
        // Qt 6.4 flags the ids a delegate reads as unqualified unless the file binds its
        // components, and then refuses the Loader inside the delegate.
        delegate: Item {
            id: page
            objectName: "WidgetPromoBar_page"
            required property int index
            readonly property var entry: promoBar.count > 0 ? promoBar.pages[index % promoBar.count] : ({})
            readonly property bool isPromotion: entry.kind === "promotion"
            width: pager.width
            height: pager.height

            Item {
                id: box
                objectName: "WidgetPromoBar_pageBox"
                readonly property real side: Math.min(promoBar.pageSize, page.width, page.height)
                width: side
                height: side
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                clip: true

                Loader {
                    anchors.fill: parent
                    anchors.margins: promoBar.pagePadding
                    sourceComponent: page.isPromotion ? promotionPage : recommendationPage
                }

                GS.WidgetRoundedCorners {
                    radius: promoBar.cornerRadius
                    color: bar.backgroundColor
                }

                Component {
                    id: promotionPage
                    GS.WidgetPromo {
                        promotion: page.entry.promotion
                        isSingle: promoBar.singlePromotion
                        onImageFailed: (address) => promoBar.imageFailed(address)
                        onErrorViewShown: (address) => promoBar.errorViewShown(address)
                    }
                }

                Component {
                    id: recommendationPage
                    Item {
                        id: grid
                        objectName: "WidgetPromoBar_recommendations"
                        readonly property var cards: page.entry.recommendations || []
                        readonly property real freeWidth: width
                        readonly property real freeHeight: height - promoBar.recommendationBottomSpace
                        readonly property real gapW: 10 * GS.Scale.fw
                        readonly property real gapH: 10 * GS.Scale.fh
                        readonly property real cellWidth: (freeWidth - gapW) / 2
                        readonly property real cellHeight: (freeHeight - gapH) / 2
                        readonly property real ratio: 176 / 225
                        readonly property real cardWidth: Math.max(0, Math.min(cellWidth, cellHeight * ratio))
                        readonly property int rows: Math.ceil(cards.length / 2)

                        // One card alone: its single form, centred.
                        GS.WidgetRecommendation {
                            visible: grid.cards.length === 1
                            isSingle: true
                            behindColor: bar.backgroundColor
                            recommendation: grid.cards.length === 1 ? grid.cards[0] : ({})
                            height: Math.max(0, Math.min(grid.freeHeight, grid.freeWidth / aspectRatio))
                            width: height * aspectRatio
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: (grid.freeHeight - height) / 2
                        }

                        // Two to four: pairs from the bottom row up; one row keeps the upper half.
                        Repeater {
                            model: grid.cards.length > 1 ? grid.cards.length : 0
                            GS.WidgetRecommendation {
                                required property int index
                                recommendation: grid.cards[index]
                                isSingle: false
                                behindColor: bar.backgroundColor
                                sizeGroup: nameSizeGroup
                                width: grid.cardWidth
                                height: width / aspectRatio
                                readonly property int pair: Math.floor(index / 2)
                                // With two rows the first pair is the bottom one.
                                readonly property int rowFromTop: grid.rows === 2 ? 1 - pair : 0
                                x: (index % 2 === 0 ? 0 : grid.cellWidth + grid.gapW)
                                   + (grid.cellWidth - width) / 2
                                y: rowFromTop * (grid.cellHeight + grid.gapH) + (grid.cellHeight - height)
                            }
                        }
                    }
                }
            }
        }
        // qmllint enable
    }

    GS.WidgetSliderIndicator {
        objectName: "WidgetPromoBar_indicator"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: promoBar.indicatorMargin
        count: promoBar.count
        current: promoBar.carousel.currentIndex
    }
}
