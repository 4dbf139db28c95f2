import QtQuick
import GuestScreen as GS

// Text in a design text style: its font, and its line height as font size x height
// (fixed lines), or the font's natural spacing when the style sets no height.
Text {
    required property GS.TextStyleToken textStyle

    font: textStyle.font
    lineHeightMode: textStyle.lineHeightMode
    lineHeight: textStyle.lineHeight
}
