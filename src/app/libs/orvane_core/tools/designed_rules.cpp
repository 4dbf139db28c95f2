/*
 * Turns the design in force into the colours, text styles, radii and flags that the shared
 * components draw with. Values largely come from configSwitch or textSwitch, which run the
 * function given for the current preset; textSwitch also scales the font size. For the button
 * caption, the button radius and the progress box, an explicit design key is tried first and the
 * preset is the fallback. The alert functions depend on each other: panel and text colours are
 * chosen as a contrasting pair, and the layout flags share one test.
 */
#include "app/libs/orvane_core/tools/designed_rules.h"

#include <QFile>
#include <cmath>

#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/services/service_assets.h"
#include "support/app/service_registry.h"
#include "support/utils/packaged_assets.h"

using namespace DesignSwitch;
using B = DesignConfigBasic;
using C = DesignConfigClassic;
using M = DesignConfigModern;

namespace DesignedRules {
namespace {
QColor rgba(ArgbColor argb) {
    // fromRgba keeps the alpha byte of the packed value, while the QColor constructor that takes a
    // QRgb would ignore it and make the colour opaque.
    return QColor::fromRgba(argb);
}
}  // namespace

QColor withAlpha(ArgbColor color, int alpha) {
    QColor c = rgba(color);
    // The new alpha, from 0 to 255, replaces the colour's own and is not multiplied with it.
    c.setAlpha(alpha);
    return c;
}

TextStyle withWeight(const TextStyle& style, double weight) {
    // Works on a copy, so the style kept in the preset record stays as it is. An existing "wght"
    // axis is rewritten where it stands; otherwise one is put in front. With weight 500, an axis
    // list of wdth 90 becomes wght 500, wdth 90.
    TextStyle s = style;
    bool replaced = false;
    for (auto& [axis, value] : s.fontVariations) {
        if (axis == QStringLiteral("wght")) {
            value = weight;
            replaced = true;
        }
    }
    if (!replaced)
        s.fontVariations.insert(s.fontVariations.begin(), {QStringLiteral("wght"), weight});
    return s;
}

QColor buttonFill(bool enabled) {
    return rgba(configSwitch(
        [&](const B& b) { return enabled ? b.colorGeneralFF1E1E : b.colorBasicF8F8F8; },
        [&](const C& c) { return enabled ? c.colorGeneralD1B155 : c.colorSecondary625225; },
        [&](const M& m) { return enabled ? m.colorSecondaryFFDC60 : m.colorDark583030; }));
}

QColor buttonCaptionColor(bool enabled) {
    // The design's key wins for enabled and disabled buttons alike. Without it, enabled changes
    // the caption in basic alone: classic has one colour, and modern follows the theme.
    if (auto c = design().designConfig().color("button_primary_text_color")) return rgba(*c);
    return rgba(configSwitch(
        [&](const B& b) { return enabled ? b.colorBasicF8F8F8 : b.colorBasicD8D8D8; },
        [](const C& c) { return c.colorBasic080808; },
        [](const M& m) { return isDark() ? m.colorBasicF0F0F0 : m.colorBasic202020; }));
}

double buttonRadius() {
    // The test is whether a value is present, so a configured radius of 0 is used and does not
    // fall back to the preset's 4 or 0.
    if (auto r = design().designConfig().number("button_border_radius")) return *r;
    return configSwitch([](const B&) { return 4.0; }, [](const C&) { return 0.0; },
                        [](const M&) { return 0.0; });
}

TextStyle buttonCaptionStyle() {
    return textSwitch([](const B& b) { return b.styleMedium20; },
                      [](const C& c) { return c.styleSmall14; },
                      [](const M& m) { return m.styleMedium20; });
}

QColor buttonDisabledLayer(bool enabled) {
    if (enabled) return QColor(Qt::transparent);
    // 26 of 255 is about 10% opacity. The functions return QColor here, not ArgbColor, because
    // withAlpha does, so the result needs no rgba call.
    return configSwitch([](const B&) { return QColor(Qt::transparent); },
                        [](const C&) { return QColor(Qt::transparent); },
                        [](const M& m) { return withAlpha(m.colorPlain000000, 26); });
}

QColor barrierColor() {
    // 102 of 255 is 40% opacity and 204 is 80%, so classic hides more of the screen behind a
    // dialog.
    return configSwitch([](const B& b) { return withAlpha(b.colorPlain000000, 102); },
                        [](const C& c) { return withAlpha(c.colorSuperDark303030, 204); },
                        [](const M& m) { return withAlpha(m.colorPlain000000, 102); });
}

QColor dialogPanelColor() {
    return rgba(configSwitch(
        [](const B& b) { return b.colorPlainFFFFFF; },
        [](const C& c) { return c.colorBasic080808; },
        [](const M& m) { return isLight() ? m.colorBasic202020 : m.colorBasicF0F0F0; }));
}

TextStyle alertTitleStyle() {
    // withWeight changes the weight axis alone, and textSwitch scales the size afterwards. Classic
    // keeps the weight its style already has.
    return textSwitch([](const B& b) { return withWeight(b.styleName40, 500); },
                      [](const C& c) { return c.styleName50; },
                      [](const M& m) { return withWeight(m.styleName42, 800); });
}

// Modern alerts invert the theme: a dark panel in the light theme.
static ArgbColor modernAlertText(const M& m) {
    return isLight() ? m.colorBasicF0F0F0 : m.colorBasic202020;
}

QColor alertTitleColor() {
    // modernAlertText is passed by name in place of a lambda; it fits because it takes the modern
    // record and returns an ArgbColor like the other two.
    return rgba(configSwitch([](const B& b) { return b.color101010; },
                             [](const C& c) { return c.colorBasicD8D8D8; }, modernAlertText));
}

TextStyle alertMessageStyle() {
    return textSwitch([](const B& b) { return b.styleMedium20; },
                      [](const C& c) { return c.styleMedium20; },
                      [](const M& m) { return m.styleMedium20; });
}

QColor alertMessageColor() {
    return alertTitleColor();
}

TextStyle alertErrorStyle() {
    return textSwitch([](const B& b) { return withWeight(b.styleSmall14, 600); },
                      [](const C& c) { return withWeight(c.styleSmall14, 600); },
                      [](const M& m) { return m.styleSmall14; });
}

QColor alertErrorColor() {
    return rgba(configSwitch([](const B& b) { return b.color101010; },
                             [](const C& c) { return c.colorDark808080; },
                             [](const M& m) { return m.colorDark583030; }));
}

// The basic look also for a preset name the design does not know, as configSwitch picks it.
static bool basicLook() {
    return configSwitch([](const B&) { return true; }, [](const C&) { return false; },
                        [](const M&) { return false; });
}

bool alertErrorCentred() {
    // The exact opposite of alertErrorBelowTitle, so an error label is either under the title or
    // centred, never both.
    return !basicLook();
}

bool alertErrorBelowTitle() {
    return basicLook();
}

bool alertSecondaryOutlined() {
    return basicLook();
}

QColor alertOutlineColor() {
    // Reads the basic record whatever the preset. That matches alertSecondaryOutlined, which asks
    // for an outline in the basic look alone.
    return rgba(design().basic().color101010);
}

bool isLightColor(const QColor& color) {
    // Undoes the sRGB gamma of one channel, given from 0 to 1, before the channels are weighted
    // into luminance.
    auto linear = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double l = 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
                     0.0722 * linear(color.blueF());
    // True when black contrasts better with the colour than white does: (L + 0.05) / 0.05 exceeds
    // 1.05 / (L + 0.05), which puts the limit near L = 0.179. Grey 808080 has L of about 0.216 and
    // is light; grey 707070, at about 0.162, is not. Alpha plays no part.
    return (l + 0.05) * (l + 0.05) > 0.0525;
}

QColor navigationBarColor() {
    return rgba(configSwitch(
        [](const B& b) { return b.colorLight202020; },
        [](const C& c) { return isLight() ? c.colorSuperDark303030 : c.colorBasic080808; },
        [](const M& m) { return m.colorBasic202020; }));
}

Preloader preloader() {
    const QString file = design().designConfig().text("preloader_file").value_or(QString());
    if (file.isEmpty()) return {};
    // Keeps the last path segment alone: "a/b/wait.svg" becomes "assets/images/wait.svg". Without
    // a slash lastIndexOf gives -1, so mid(0) keeps the whole name.
    const QString path = QStringLiteral("assets/images/") + file.mid(file.lastIndexOf(u'/') + 1);
    // The lower-case copy serves the extension tests; the lookups use path with its case
    // unchanged.
    const QString lower = path.toLower();
    if (lower.endsWith(QStringLiteral(".png")) || lower.endsWith(QStringLiteral(".jpg"))) {
        const bool loaded = sl<ServiceAssets>()->isAssetExists(path);
        // A named picture that is missing gives nothing, not the dots, and the path is still
        // returned.
        return {loaded ? PreloaderKind::picture : PreloaderKind::nothing, path};
    }
    if (lower.endsWith(QStringLiteral(".svg"))) {
        // An SVG is looked for as a packaged file on disk, while pictures are asked of
        // ServiceAssets.
        const bool exists = QFile::exists(PackagedAssets::filePath(path));
        return {exists ? PreloaderKind::svg : PreloaderKind::nothing, path};
    }
    // Another extension, such as ".gif", falls back to the default value, which is the dots, just
    // as an empty name does.
    return {};
}

QColor preloaderDotColor() {
    return rgba(configSwitch([](const B& b) { return b.colorGeneralFF1E1E; },
                             [](const C& c) { return c.colorGeneralD1B155; },
                             [](const M& m) { return m.colorSecondaryFFDC60; }));
}

bool preloaderDotsSquare() {
    return configSwitch([](const B&) { return false; }, [](const C&) { return false; },
                        [](const M&) { return true; });
}

QColor progressDialogColor() {
    // The configured tone is used with its own alpha. Without one, the box looks like the barrier
    // behind a dialog.
    if (auto tone = design().designConfig().color("preloader_tone")) return rgba(*tone);
    return barrierColor();
}

QColor iconColor() {
    return rgba(configSwitch([](const B& b) { return b.color101010; },
                             [](const C& c) { return c.colorBasicD8D8D8; },
                             [](const M& m) { return m.colorBasic202020; }));
}

QColor dividerColor(bool isStrong) {
    return rgba(configSwitch(
        [](const B& b) { return b.colorBasicD8D8D8; },
        [](const C& c) { return c.colorSecondary625225; },
        [&](const M& m) { return isStrong ? m.colorBasic202020 : m.colorBasicD0D0D0; }));
}

TextStyle fieldLabelStyle() {
    return textSwitch([](const B& b) { return b.styleSmall12; },
                      [](const C& c) { return c.styleSmall12; },
                      [](const M& m) { return m.styleSmall14; });
}

QColor fieldLabelColor(bool isError) {
    return rgba(configSwitch(
        [&](const B& b) { return isError ? b.colorErrorFF1E1E : b.colorGeneral008D42; },
        [&](const C& c) { return isError ? c.colorErrorD15555 : c.colorSecondary625225; },
        [&](const M& m) { return isError ? m.colorError7F0000 : m.colorBasicF0F0F0; }));
}

QColor fieldUnderlineColor(bool isError, bool focused, const QColor& defaultColor) {
    // Error is tested before focus, so a focused field with an error keeps the error colour. With
    // neither, the caller's colour is returned untouched.
    if (isError) {
        return rgba(configSwitch([](const B& b) { return b.colorErrorFF1E1E; },
                                 [](const C& c) { return c.colorErrorD15555; },
                                 [](const M& m) { return m.colorError7F0000; }));
    }
    if (focused) {
        return rgba(configSwitch([](const B& b) { return b.color101010; },
                                 [](const C& c) { return c.colorDark808080; },
                                 [](const M& m) { return m.colorDark583030; }));
    }
    return defaultColor;
}

static ArgbColor shimmerTone() {
    // One tone serves both parts of the sheen, which differ in opacity alone: 77 of 255 is about
    // 30% for the base, 153 is 60% for the highlight. A new tone here therefore changes both
    // together.
    return configSwitch([](const B& b) { return b.colorBasicD8D8D8; },
                        [](const C& c) { return c.colorBasicD8D8D8; },
                        [](const M& m) { return m.colorBasicD0D0D0; });
}

QColor shimmerBase() {
    return withAlpha(shimmerTone(), 77);
}

QColor shimmerHighlight() {
    return withAlpha(shimmerTone(), 153);
}

QString designedAsset() {
    return configSwitch([](const B&) { return QStringLiteral("assets/basic/image_promo.png"); },
                        [](const C&) { return QStringLiteral("assets/classic/image_promo.png"); },
                        [](const M&) { return QStringLiteral("assets/modern/image_promo.png"); });
}

}  // namespace DesignedRules
