/*
 * Resolves the dish placeholder to a URL, reading the design's setting on each call and announcing
 * a change whenever the design changes.
 */
#include "views/promo/widget_dish_placeholder_state.h"

#include <QUrl>

#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "support/utils/packaged_assets.h"
#include "views/design.h"

namespace {
std::optional<QString> placeholderInForce() {
    auto value = DesignSwitch::design().designConfig().text("dish_placeholder");
    // Empty text counts as unset, so source() falls back to the stub and covers() is false.
    if (value && value->isEmpty()) return std::nullopt;
    return value;
}
}  // namespace

QString WidgetDishPlaceholderState::asset(const std::optional<QString>& placeholder) {
    // Keeps only the last path part: "a/b/plate.png" becomes "assets/images/plate.png".
    if (placeholder) return QStringLiteral("assets/images/") + placeholder->section(u'/', -1);
    return QStringLiteral("assets/images/dish_stub.svg");
}

WidgetDishPlaceholderState::WidgetDishPlaceholderState(QObject* parent) : QObject(parent) {
    connect(Design::instance(), &Design::designChanged, this, &WidgetDishPlaceholderState::changed);
}

QString WidgetDishPlaceholderState::source() const {
    const QString file = PackagedAssets::filePath(asset(placeholderInForce()));
    // A Qt resource path ":/x" must become "qrc:/x" to be a URL.
    if (file.startsWith(QStringLiteral(":/"))) return QStringLiteral("qrc") + file;
    return QUrl::fromLocalFile(file).toString();
}

bool WidgetDishPlaceholderState::covers() const {
    return placeholderInForce().has_value();
}
