#pragma once

#include <QColor>
#include <QString>

#include "app/libs/orvane_core/models/design_values.h"

// What the designed components (buttons, dialogs, alert, preloader, field, divider, icon,
// shimmer, screen frame) take from the design in force. Read on every build: nothing cached.
namespace DesignedRules {

// Primary button.
QColor buttonFill(bool enabled);
QColor buttonCaptionColor(bool enabled);
// "button_border_radius" when the design sets it; primary and outlined buttons alike.
double buttonRadius();
TextStyle buttonCaptionStyle();
// Modern greys a disabled button with a dark veil under the caption; none elsewhere.
QColor buttonDisabledLayer(bool enabled);

// Dialog frame and alert.
QColor barrierColor();
QColor dialogPanelColor();
TextStyle alertTitleStyle();
QColor alertTitleColor();
TextStyle alertMessageStyle();
QColor alertMessageColor();
TextStyle alertErrorStyle();
QColor alertErrorColor();
bool alertErrorCentred();
// Basic puts the title first and the error label under it.
bool alertErrorBelowTitle();
// Basic draws the second alert button outlined; the others use a second filled one.
bool alertSecondaryOutlined();
QColor alertOutlineColor();

// Screen frame.
// Relative luminance L counts as light when (L + 0.05)^2 > 0.0525.
bool isLightColor(const QColor& color);
QColor navigationBarColor();

// Preloader.
enum class PreloaderKind { dots, picture, svg, nothing };
struct Preloader {
    PreloaderKind kind = PreloaderKind::dots;
    QString path;  // packaged asset path for a picture or an SVG
};
Preloader preloader();
QColor preloaderDotColor();
bool preloaderDotsSquare();
// The full-window box behind the progress overlay's preloader.
QColor progressDialogColor();

QColor iconColor();
QColor dividerColor(bool isStrong);

// Text field.
TextStyle fieldLabelStyle();
QColor fieldLabelColor(bool isError);
QColor fieldUnderlineColor(bool isError, bool focused, const QColor& defaultColor);

// Loading sheen: base and highlight tones.
QColor shimmerBase();
QColor shimmerHighlight();

// The promotion stub picture of the preset in force.
QString designedAsset();

TextStyle withWeight(const TextStyle& style, double weight);
QColor withAlpha(ArgbColor color, int alpha);

}  // namespace DesignedRules
