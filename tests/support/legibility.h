#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

// Reads the window as a guest does, from the drawn pixels: every text a guest is meant to read
// (the topmost dialog's, when one covers the screen) is checked for
// - contrast between the colour its glyphs are drawn in and the colour drawn behind them:
//   WCAG 2.x AA, 4.5:1, or 3:1 for text at least 24 px high (bold: 19 px);
// - a word broken inside, unless that word alone is wider than the panel the text sits in;
// - glyphs drawn over another text, or out of the card they sit on;
// - a named value box drawn without a value (`mustShow`).
// Each problem names the item and the measured figure.
namespace legibility {

struct Options {
    // objectNames of texts that must carry a value and draw it in this state.
    QStringList mustShow;
};

// WCAG 2.x contrast ratio of two opaque colours (1 to 21).
double contrast(QRgb a, QRgb b);

QStringList problems(QQuickWindow* window, const Options& options = {});

}  // namespace legibility
