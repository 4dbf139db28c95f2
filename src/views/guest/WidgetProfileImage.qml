import QtQuick
import GuestScreen as GS

// The client's round photo; the design's placeholder while there is none, while it loads and
// when it fails.
Item {
    id: root
    objectName: "WidgetProfileImage"

    property real size: 50 * GS.Scale.ff
    property real margin: 0
    property string imageUrl: ""
    readonly property bool showsPhoto: photo.status === "ready"

    implicitWidth: size + 2 * margin
    implicitHeight: size + 2 * margin

    GS.WidgetProfileImageState {
        id: profile
        imageUrl: root.imageUrl
    }

    GS.RoundPicture {
        objectName: "WidgetProfileImage_placeholder"
        x: root.margin
        y: root.margin
        width: root.size
        height: root.size
        visible: !root.showsPhoto
        address: profile.placeholderAddress
        asset: profile.placeholderAsset
        tint: profile.placeholderTint
        ground: profile.placeholderGround
    }

    GS.RoundPicture {
        id: photo
        objectName: "WidgetProfileImage_photo"
        x: root.margin
        y: root.margin
        width: root.size
        height: root.size
        visible: root.showsPhoto
        address: profile.photoAddress
    }
}
