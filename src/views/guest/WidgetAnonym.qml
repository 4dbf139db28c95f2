import QtQuick

// Interim guest panel for a guest without a card; draws nothing without a context.
Item {
    objectName: "WidgetAnonym"
    property bool hasContext: false
    implicitHeight: 0
}
