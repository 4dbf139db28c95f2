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

Widgets::Widgets() {
    connect(Design::instance(), &Design::designChanged, this, &Widgets::bump);
    connect(Scale::instance(), &Scale::scaleChanged, this, &Widgets::bump);
}

Widgets* Widgets::instance() {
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
    QQmlEngine::setObjectOwnership(w, QQmlEngine::CppOwnership);
    return w;
}

void Widgets::bump() {
    ++m_revision;
    Q_EMIT changed();
}

double Widgets::buttonRadius() const {
    return R::buttonRadius();
}
QFont Widgets::buttonFont() const {
    return Design::toFont(R::buttonCaptionStyle());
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
QFont Widgets::alertTitleFont() const {
    return Design::toFont(R::alertTitleStyle());
}
double Widgets::alertTitleLineHeight() const {
    return R::alertTitleStyle().height.value_or(1.0);
}
QColor Widgets::alertTitleColor() const {
    return R::alertTitleColor();
}
QFont Widgets::alertMessageFont() const {
    return Design::toFont(R::alertMessageStyle());
}
QColor Widgets::alertMessageColor() const {
    return R::alertMessageColor();
}
QFont Widgets::alertErrorFont() const {
    return Design::toFont(R::alertErrorStyle());
}
QColor Widgets::alertErrorColor() const {
    return R::alertErrorColor();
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
    return R::alertOutlineColor();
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
        case R::PreloaderKind::dots:
            break;
    }
    return QStringLiteral("dots");
}

QUrl Widgets::preloaderSource() const {
    const auto p = R::preloader();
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
QFont Widgets::fieldLabelFont() const {
    return Design::toFont(R::fieldLabelStyle());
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

QColor Widgets::buttonFill(bool enabled) const {
    return R::buttonFill(enabled);
}
QColor Widgets::buttonCaptionColor(bool enabled) const {
    return R::buttonCaptionColor(enabled);
}
QColor Widgets::buttonDisabledLayer(bool enabled) const {
    return R::buttonDisabledLayer(enabled);
}
QColor Widgets::dividerColor(bool isStrong) const {
    return R::dividerColor(isStrong);
}
QColor Widgets::fieldLabelColor(bool isError) const {
    return R::fieldLabelColor(isError);
}
QColor Widgets::fieldUnderlineColor(bool isError, bool focused, const QColor& defaultColor) const {
    return R::fieldUnderlineColor(isError, focused, defaultColor);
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
    const QString text =
        QStringLiteral("Создано окно ошибки. title[") +
        (title.isEmpty() ? QStringLiteral("null") : title) + QStringLiteral("] message[") +
        message + QStringLiteral("] debugMessage[") + CredentialMask::maskText(debugMessage) + u']';
    auto& r = ServiceRegistry::instance();
    if (r.isRegistered<Logger>()) {
        r.get<Logger>()->error(QStringLiteral("WidgetAlert:"), text);
    } else {
        logE(QStringLiteral("WidgetAlert: ") + text);
    }
}

void Widgets::logActionFailed(const QString& where, const QString& error) const {
    logE(where + QStringLiteral(": действие завершилось ошибкой"), error);
}

void Widgets::logTap(const QString& where) const {
    logD(where + QStringLiteral(": tap"));
}
