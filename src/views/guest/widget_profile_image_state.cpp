/*
 * Decides which placeholder stands under the client's photo, and in which colours, from what the
 * design in force names. Each getter reads the design afresh, so nothing is cached but the photo
 * address, and one changed signal, sent for a new address or a new design, makes the bindings ask
 * again. Of the placeholder address and asset, exactly one is non-empty.
 */
#include "views/guest/widget_profile_image_state.h"

#include <QUrl>

#include "app/libs/orvane_core/services/service_orvane_build_config.h"
#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/libs/orvane_core/tools/tools_links.h"
#include "support/app/service_registry.h"
#include "views/design.h"

namespace {
std::optional<QString> neutralPlaceholder() {
    return DesignSwitch::design().designConfig().text("avatar_placeholder_neutral");
}

// The host of the developer configuration address the design was loaded from, if any.
QString developerHost() {
    // Outside developer mode the host stays empty, which in turn leaves placeholderAddress empty.
    const auto service = sl<ServiceOrvaneBuildConfig>();
    return service->isDevMode() ? QUrl(service->debugUrl()).host() : QString();
}
}  // namespace

WidgetProfileImageState::WidgetProfileImageState(QObject* parent) : QObject(parent) {
    connect(Design::instance(), &Design::designChanged, this, &WidgetProfileImageState::changed);
}

void WidgetProfileImageState::setImageUrl(const QString& url) {
    if (url == m_imageUrl) return;
    m_imageUrl = url;
    Q_EMIT changed();
}

bool WidgetProfileImageState::designNamesPlaceholder() {
    const DesignConfig& config = DesignSwitch::design().designConfig();
    for (const char* key :
         {"avatar_placeholder_female", "avatar_placeholder_male", "avatar_placeholder_neutral"}) {
        // A key that is present but null counts as not named.
        const auto value = config.value(key);
        if (value && !value->is_null()) return true;
    }
    return false;
}

QString WidgetProfileImageState::placeholderAddress() const {
    if (!designNamesPlaceholder()) return {};
    const auto neutral = neutralPlaceholder();
    const QString host = developerHost();
    if (!neutral || neutral->isEmpty() || host.isEmpty()) return {};
    return useGlobalLinkIfNeed(*neutral, QStringLiteral("https://") + host);
}

QString WidgetProfileImageState::placeholderAsset() const {
    if (!designNamesPlaceholder()) return defaultAsset;
    // The web address wins; an empty asset tells the view to use it.
    if (!placeholderAddress().isEmpty()) return {};
    const auto neutral = neutralPlaceholder();
    if (!neutral || neutral->isEmpty()) return defaultAsset;
    // Only the last path segment is kept: "img/a/neutral.png" becomes "assets/images/neutral.png".
    return QStringLiteral("assets/images/") + neutral->section(u'/', -1);
}

QColor WidgetProfileImageState::placeholderTint() const {
    // A picture named by the design gets no tint, so an invalid colour is returned.
    return designNamesPlaceholder() ? QColor()
                                    : Design::instance()->roleColor(QStringLiteral("basic_1"));
}

QColor WidgetProfileImageState::placeholderGround() const {
    return Design::instance()->roleColor(designNamesPlaceholder() ? QStringLiteral("basic_1")
                                                                  : QStringLiteral("general"));
}
