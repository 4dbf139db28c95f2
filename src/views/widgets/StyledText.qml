import QtQuick
import GuestScreen as GS

// Text in a design text style: its font, and its line height as font size x height
// (fixed lines), or the font's natural spacing when the style sets no height.
// With `shrinkToFit` the text gets smaller until it fits its box, its lines with it.
Text {
    required property GS.TextStyleToken textStyle
    property bool shrinkToFit: false

    font: textStyle.font
    fontSizeMode: shrinkToFit ? Text.Fit : Text.FixedSize
    minimumPixelSize: 6
    lineHeightMode: shrinkToFit ? Text.ProportionalHeight : textStyle.lineHeightMode
    lineHeight: shrinkToFit && textStyle.lineHeightMode === Text.FixedHeight
                ? textStyle.lineHeight / Math.max(1, textStyle.fontSize)
                : textStyle.lineHeight
}
