import QtQuick
import GuestScreen as GS

// A number that counts from its previous value to the new one: prefix, the number with
// `precision` decimals and `separator` between groups of three, suffix. The first value
// shows at once; an unchanged value does not restart the count.
GS.StyledText {
    id: root

    property real value: 0
    property string prefix: ""
    property string suffix: ""
    // Milliseconds.
    property int duration: 0
    property string separator: ""
    property int precision: 0
    readonly property alias counter: numbers

    text: numbers.text

    GS.WidgetAnimatedCounterState {
        id: numbers
        value: root.value
        prefix: root.prefix
        suffix: root.suffix
        duration: root.duration
        separator: root.separator
        precision: root.precision
    }
}
