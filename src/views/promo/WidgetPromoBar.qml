import QtQuick

// Interim promotions bar: holds its place in the left panel until the carousel arrives.
Item {
    objectName: "WidgetPromoBar"
}
