pragma ComponentBehavior: Bound

import QtQuick
import GuestScreen as GS

// A promotion card: its picture, its tags as labels and its name fitted to the room left.
// The preset chooses the form.
Item {
    id: card
    objectName: "WidgetPromo"

    property var promotion: ({})
    property bool isSingle: false
    // Reported by the bar: the picture at this address did not load.
    signal imageFailed(string address)
    signal errorViewShown(string address)

    readonly property string imageUrl: promotion.imageUrl || ""
    readonly property var tags: promotion.tags || []

    Accessible.name: promotion.name || ""

    GS.WidgetPromoState {
        id: rules
    }

    Rectangle {
        anchors.fill: parent
        color: rules.background
    }

    // The picture, fitted to the width and aligned to the bottom; the stub when there is none.
    Item {
        id: pictureBox
        anchors.fill: parent
        anchors.margins: GS.Design.isModern ? 10 * GS.Scale.fw : 0
        clip: true

        Image {
            id: picture
            objectName: "WidgetPromo_image"
            visible: card.imageUrl !== "" && status === Image.Ready
            source: card.promotion.source || ""
            asynchronous: true
            width: parent.width
            height: implicitWidth > 0 ? width * implicitHeight / implicitWidth : 0
            anchors.bottom: parent.bottom
            fillMode: Image.Stretch
            onStatusChanged: {
                if (status !== Image.Error)
                    return;
                card.imageFailed(card.imageUrl);
                card.errorViewShown(card.imageUrl);
            }
        }

        GS.WidgetShimmerPlaceholder {
            objectName: "WidgetPromo_loading"
            anchors.fill: parent
            visible: card.imageUrl !== "" && picture.status === Image.Loading
        }

        Image {
            objectName: "WidgetPromo_stub"
            visible: card.imageUrl === "" || picture.status === Image.Error
            source: visible ? rules.stubSource : ""
            width: parent.width
            height: implicitWidth > 0 ? width * implicitHeight / implicitWidth : 0
            anchors.bottom: parent.bottom
        }
    }

    // Classic: the tone over the picture and the frame of lines.
    Item {
        id: frame
        anchors.fill: parent
        visible: GS.Design.isClassic

        Rectangle {
            anchors.fill: parent
            color: rules.toneBaseColor
            opacity: 0.3
        }
        Rectangle {
            objectName: "WidgetPromoImageToneClassic"
            anchors.fill: parent
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: "transparent"
                }
                GradientStop {
                    position: 1
                    color: Qt.rgba(rules.toneGradientColor.r, rules.toneGradientColor.g,
                                   rules.toneGradientColor.b, 0.6)
                }
            }
        }
        readonly property real inset: 20 * GS.Scale.fw
        readonly property real thick: 1.5 * GS.Scale.fw
        Rectangle {
            x: frame.inset
            y: frame.inset
            width: frame.width - 2 * frame.inset
            height: frame.thick
            color: rules.frameColor
        }
        Rectangle {
            x: frame.inset
            y: frame.inset
            width: frame.thick
            height: frame.height - 2 * frame.inset
            color: rules.frameColor
        }
        Rectangle {
            x: frame.width - frame.inset - frame.thick
            y: frame.inset
            width: frame.thick
            height: frame.height - 2 * frame.inset
            color: rules.frameColor
        }
        Rectangle {
            x: frame.inset
            y: frame.height - frame.inset - frame.thick
            width: 100 * GS.Scale.fw
            height: frame.thick
            color: rules.frameColor
        }
        Rectangle {
            x: frame.width - frame.inset - 100 * GS.Scale.fw
            y: frame.height - frame.inset - frame.thick
            width: 100 * GS.Scale.fw
            height: frame.thick
            color: rules.frameColor
        }
    }

    // Modern: the dimming from the top and the corner ornaments.
    Item {
        anchors.fill: parent
        anchors.margins: 10 * GS.Scale.fw
        visible: GS.Design.isModern

        Rectangle {
            width: parent.width
            height: parent.height * 63 / 110
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: "black"
                }
                GradientStop {
                    position: 1
                    color: "transparent"
                }
            }
        }
    }
    Item {
        id: ornaments
        objectName: "WidgetPromo_ornaments"
        anchors.fill: parent
        visible: GS.Design.isModern
        Rectangle { width: 45; height: 2; color: rules.ornamentColor }
        Rectangle { x: ornaments.width - 45; width: 45; height: 2; color: rules.ornamentColor }
        Rectangle { width: 2; height: ornaments.height; color: rules.ornamentColor }
        Rectangle { x: ornaments.width - 2; width: 2; height: ornaments.height; color: rules.ornamentColor }
        Rectangle { y: ornaments.height - 1.5; width: 20; height: 1.5; color: rules.ornamentColor }
        Rectangle { x: ornaments.width - 20; y: ornaments.height - 2; width: 20; height: 2; color: rules.ornamentColor }
    }

    // Labels: a row of chips (basic, classic) or a column of outlined chips (modern).
    Component {
        id: chip
        Rectangle {
            id: label
            required property int index
            required property string modelData
            objectName: "WidgetPromo_label"
            readonly property bool first: index === 0
            height: (GS.Design.isModern ? 30 : 20) * GS.Scale.fh
            width: Math.min(labelText.implicitWidth + 2 * padding,
                            GS.Design.isModern ? card.width - 40 * GS.Scale.fw : 100000)
            readonly property real padding: (GS.Design.isModern ? 10 : 5) * GS.Scale.fw
            radius: GS.Design.isModern ? 0 : 4
            color: GS.Design.isModern ? "transparent"
                                      : (first ? rules.firstLabelColor : rules.otherLabelColor)
            border.width: GS.Design.isModern ? 2.0 : 0
            border.color: first ? rules.firstLabelColor : rules.otherLabelColor

            GS.StyledText {
                id: labelText
                objectName: "WidgetPromo_labelText"
                x: label.padding
                y: GS.Design.isModern ? 6 * GS.Scale.fh : (label.height - height) / 2
                width: Math.min(implicitWidth, label.width - 2 * label.padding)
                textStyle: rules.labelTextStyle
                text: rules.upperCaseLabels ? label.modelData.toUpperCase() : label.modelData
                color: label.first ? rules.firstLabelTextColor : rules.otherLabelTextColor
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    // Basic: labels and name from the top, left-aligned.
    Column {
        visible: GS.Design.isBasic
        x: 20 * GS.Scale.fw
        y: 20 * GS.Scale.fh
        width: card.width - 40 * GS.Scale.fw
        spacing: 10 * GS.Scale.fh

        Row {
            spacing: 5 * GS.Scale.fw
            Repeater {
                model: GS.Design.isBasic ? card.tags : []
                delegate: chip
            }
        }
        GS.WidgetPromoName {
            objectName: "WidgetPromoName"
            visible: GS.Design.isBasic
            width: parent.width
            height: card.height - 20 * GS.Scale.fh - (card.tags.length > 0 ? 30 * GS.Scale.fh : 0)
                    - 20 * GS.Scale.fh - (card.isSingle ? 0 : 40 * GS.Scale.fh)
            name: card.promotion.name || ""
            maxLines: rules.maxLines
        }
    }

    // Classic: labels right-aligned, the name centred below them.
    Item {
        visible: GS.Design.isClassic
        x: 20 * GS.Scale.fw
        width: card.width - 40 * GS.Scale.fw
        height: card.height

        Row {
            id: classicLabels
            y: 35 * GS.Scale.fh
            anchors.right: parent.right
            anchors.rightMargin: 15 * GS.Scale.fw
            spacing: 5 * GS.Scale.fw
            Repeater {
                model: GS.Design.isClassic ? card.tags : []
                delegate: chip
            }
        }
        GS.WidgetPromoName {
            objectName: "WidgetPromoName"
            visible: GS.Design.isClassic
            x: 25 * GS.Scale.fw
            y: 35 * GS.Scale.fh + 20 * GS.Scale.fh + 25 * GS.Scale.fh
            width: parent.width - 50 * GS.Scale.fw
            height: card.height - y
            name: card.promotion.name || ""
            maxLines: rules.maxLines
        }
    }

    // Modern: the name on top, then the labels stacked.
    Column {
        visible: GS.Design.isModern
        x: 20 * GS.Scale.fw
        width: card.width - 40 * GS.Scale.fw
        height: card.height - 30 * GS.Scale.fh
        spacing: 10 * GS.Scale.fh

        GS.WidgetPromoName {
            objectName: "WidgetPromoName"
            visible: GS.Design.isModern
            x: 35 * GS.Scale.fw
            width: parent.width - 70 * GS.Scale.fw
            height: (parent.height - 10 * GS.Scale.fh) / 2
            name: card.promotion.name || ""
            maxLines: rules.maxLines
        }
        Column {
            spacing: 5 * GS.Scale.fh
            Repeater {
                model: GS.Design.isModern ? card.tags : []
                delegate: chip
            }
        }
    }
}
