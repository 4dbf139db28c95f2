import QtQuick
import GuestScreen as GS

// Press feedback: the child shrinks to 95 % over 100 ms and back, then the action runs.
// There is no vibration on the till; the tap is only logged.
Item {
    id: root

    default property alias content: holder.data
    property var tapAction: null
    property real pressValue: 0
    property int _pendingTaps: 0

    signal tapDown()
    signal tapUp()

    function tap() {
        if (!root.visible)
            return;
        GS.Widgets.logTap(root.objectName !== "" ? root.objectName : "HapticWidget");
        root._pendingTaps += 1;
        back.stop();
        forward.restart();
    }

    function _pressed() {
        back.start();
        const taps = root._pendingTaps;
        root._pendingTaps = 0;
        for (let i = 0; i < taps; ++i) {
            const action = root.tapAction;
            if (typeof action === "function")
                action();
        }
    }

    Item {
        id: holder
        anchors.fill: parent
        scale: 1 - root.pressValue
    }

    TapHandler {
        onTapped: root.tap()
        onPressedChanged: pressed ? root.tapDown() : root.tapUp()
    }

    NumberAnimation {
        id: forward
        target: root
        property: "pressValue"
        to: 0.05
        duration: 100
        onFinished: root._pressed()
    }

    NumberAnimation {
        id: back
        target: root
        property: "pressValue"
        to: 0
        duration: 100
    }
}
