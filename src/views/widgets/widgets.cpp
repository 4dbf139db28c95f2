/*
 * Offers QML one shared object with the designed colours, text styles, preloader and asset URLs,
 * and with a few log calls. Most getters ask DesignedRules on every read and keep nothing, so a
 * changed design shows up at the next read; the text styles are created once in the constructor.
 * Changes of the design and of the scale are both passed on as the one `changed` signal. Texts
 * meant for the dialog panel go through onDialogPanel() first.
 */
#include "views/widgets/widgets.h"

#include <QCoreApplication>
#include <QQmlEngine>

#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/libs/orvane_core/tools/designed_rules.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/rest/credential_mask.h"
#include "support/utils/packaged_assets.h"
#include "views/design.h"
#include "views/scale.h"

namespace R = DesignedRules;

namespace {
// What the dialogs draw on their panel, where a guest can read it (the nearest readable role
// stands in for one the preset puts on the panel's own colour).
QColor onDialogPanel(const QColor& text) {
    return Design::instance()->readableOn(text, R::dialogPanelColor());
}
}  // namespace

Widgets::Widgets()
    : m_buttonStyle(TextStyleToken::following(&R::buttonCaptionStyle, this)),
      m_alertTitleStyle(TextStyleToken::following(&R::alertTitleStyle, this)),
      m_alertMessageStyle(TextStyleToken::following(&R::alertMessageStyle, this)),
      m_alertErrorStyle(TextStyleToken::following(&R::alertErrorStyle, this)),
      m_fieldLabelStyle(TextStyleToken::following(&R::fieldLabelStyle, this)) {
    connect(Design::instance(), &Design::designChanged, this, &Widgets::changed);
    connect(Scale::instance(), &Scale::scaleChanged, this, &Widgets::changed);
}

Widgets* Widgets::instance() {
    // Created on the first call and kept for later ones. The application object, when there is
    // one, becomes the parent and deletes it; otherwise it has no parent.
    static Widgets* widgets = [] {
        auto* w = new Widgets();
        if (QCoreApplication::instance()) w->setParent(QCoreApplication::instance());
        return w;
    }();
    return widgets;
}

Widgets* Widgets::create(QQmlEngine*, QJSEngine*) {
    Design::instance();  // re-attaches the design to the registry's current event bus
    Widgets* w = instance();
    // Without this the engine may take ownership of the singleton and delete an object that C++
    // callers of instance() and a later engine still share.
    QQmlEngine::setObjectOwnership(w, QQmlEngine::CppOwnership);
    return w;
}

double Widgets::buttonRadius() const {
    return R::buttonRadius();
}
double Widgets::dividerSize() const {
    return DesignSwitch::dividerSize();
}
QColor Widgets::barrierColor() const {
    return R::barrierColor();
}
QColor Widgets::dialogPanelColor() const {
    return R::dialogPanelColor();
}
QColor Widgets::alertTitleColor() const {
    return onDialogPanel(R::alertTitleColor());
}
QColor Widgets::alertMessageColor() const {
    return onDialogPanel(R::alertMessageColor());
}
QColor Widgets::alertErrorColor() const {
    return onDialogPanel(R::alertErrorColor());
}
bool Widgets::alertErrorCentred() const {
    return R::alertErrorCentred();
}
bool Widgets::alertErrorBelowTitle() const {
    return R::alertErrorBelowTitle();
}
bool Widgets::alertSecondaryOutlined() const {
    return R::alertSecondaryOutlined();
}
QColor Widgets::alertOutlineColor() const {
    // The outline is adjusted for contrast with the panel just like the alert's texts.
    return onDialogPanel(R::alertOutlineColor());
}
QColor Widgets::navigationBarColor() const {
    return R::navigationBarColor();
}

QString Widgets::preloaderKind() const {
    switch (R::preloader().kind) {
        case R::PreloaderKind::picture:
            return QStringLiteral("picture");
        case R::PreloaderKind::svg:
            return QStringLiteral("svg");
        case R::PreloaderKind::nothing:
            return QStringLiteral("nothing");
        // Leaves the switch for the shared return below, which also gives "dots" for a value
        // outside the enum. There is no default label, so a compiler can warn when a new kind is
        // not handled.
        case R::PreloaderKind::dots:
            break;
    }
    return QStringLiteral("dots");
}

QUrl Widgets::preloaderSource() const {
    const auto p = R::preloader();
    // An empty path stays an empty URL; resolving it would yield a URL for something that is no
    // picture.
    return p.path.isEmpty() ? QUrl() : assetUrl(p.path);
}

QColor Widgets::preloaderDotColor() const {
    return R::preloaderDotColor();
}
bool Widgets::preloaderDotsSquare() const {
    return R::preloaderDotsSquare();
}
QColor Widgets::progressDialogColor() const {
    return R::progressDialogColor();
}
QColor Widgets::iconColor() const {
    return R::iconColor();
}
QColor Widgets::shimmerBase() const {
    return R::shimmerBase();
}
QColor Widgets::shimmerHighlight() const {
    return R::shimmerHighlight();
}
QString Widgets::designedAsset() const {
    return R::designedAsset();
}

QColor Widgets::buttonFill() const {
    return R::buttonFill(true);
}
QColor Widgets::buttonFillDisabled() const {
    return R::buttonFill(false);
}
QColor Widgets::buttonCaptionColor() const {
    // Checked against the enabled fill it is drawn on, not the dialog panel. The disabled caption
    // below is returned just as the rule gives it.
    return Design::instance()->readableOn(R::buttonCaptionColor(true), R::buttonFill(true));
}
QColor Widgets::buttonCaptionColorDisabled() const {
    return R::buttonCaptionColor(false);
}
QColor Widgets::buttonDisabledLayer() const {
    return R::buttonDisabledLayer(false);
}
QColor Widgets::dividerColor() const {
    // The flag selects the strong divider: false here, true in dividerStrongColor().
    return R::dividerColor(false);
}
QColor Widgets::dividerStrongColor() const {
    return R::dividerColor(true);
}
QColor Widgets::fieldLabelColor() const {
    // Labels are matched to the dialog panel colour, with the flag selecting the error state; the
    // underline colours further down are not adjusted.
    return onDialogPanel(R::fieldLabelColor(false));
}
QColor Widgets::fieldLabelErrorColor() const {
    return onDialogPanel(R::fieldLabelColor(true));
}
QColor Widgets::fieldUnderlineErrorColor() const {
    // The first flag selects the error colour and the second the focused one; the focused getter
    // below swaps them. Both pass an invalid colour as the third argument.
    return R::fieldUnderlineColor(true, false, QColor());
}
QColor Widgets::fieldUnderlineFocusedColor() const {
    return R::fieldUnderlineColor(false, true, QColor());
}
bool Widgets::isLightColor(const QColor& color) const {
    return R::isLightColor(color);
}

QUrl Widgets::assetUrl(const QString& path) const {
    const QString file = PackagedAssets::filePath(path);
    if (file.startsWith(QStringLiteral(":/"))) return QUrl(QStringLiteral("qrc") + file);
    return QUrl::fromLocalFile(file);
}

void Widgets::logAlertCreated(const QString& title, const QString& message,
                              const QString& debugMessage) const {
    // An empty title is written as "null", an empty message as empty brackets. The debug text
    // passes through the credential mask before it joins the line.
    const QString text =
        QStringLiteral("Создано окно ошибки. title[") +
        (title.isEmpty() ? QStringLiteral("null") : title) + QStringLiteral("] message[") +
        message + QStringLiteral("] debugMessage[") + CredentialMask::maskText(debugMessage) + u']';
    // QML singletons outlive the registry at exit and in a restart.
    auto& r = ServiceRegistry::instance();
    if (r.isRegistered<Logger>()) {
        r.get<Logger>()->error(QStringLiteral("WidgetAlert:"), text);
    } else {
        // With no Logger registered the tag and text are joined and go through logE, so the alert
        // is still reported.
        logE(QStringLiteral("WidgetAlert: ") + text);
    }
}

void Widgets::logActionFailed(const QString& where, const QString& error) const {
    // Same wording as TapGuard's failure line, so one search finds both.
    logE(where + QStringLiteral(": действие завершилось ошибкой"), error);
}

void Widgets::logTap(const QString& where) const {
    logD(where + QStringLiteral(": tap"));
}
