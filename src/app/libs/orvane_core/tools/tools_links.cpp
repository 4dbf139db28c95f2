/*
 * Turns relative links into absolute ones by plain text joining, not URL resolution;
 * designPictureLink does so only in development mode and takes just the host of the debug address.
 */
#include "app/libs/orvane_core/tools/tools_links.h"

#include <QUrl>

#include "app/libs/orvane_core/services/service_orvane_build_config.h"
#include "support/app/service_registry.h"

namespace {
QString join(QString link, const QString& base, bool dropLeadingSlash) {
    if (!link.isEmpty() && !link.startsWith(QStringLiteral("http"), Qt::CaseInsensitive)) {
        // Base "x/" and link "/a.png" give "x/a.png"; without the drop the result would be
        // "x//a.png", which the "///" fold leaves alone.
        if (dropLeadingSlash && base.endsWith(u'/') && link.startsWith(u'/')) link.remove(0, 1);
        link = base + link;
    }
    return link.replace(QStringLiteral("///"), QStringLiteral("//"));
}
}  // namespace

QString useGlobalLinkIfNeed(const QString& link, const QString& base) {
    return join(link, base, false);
}

QString useGlobalLinkIfNeedDesign(const QString& link, const QString& base) {
    return join(link, base, true);
}

QString designPictureLink(const QString& link) {
    const auto service = sl<ServiceOrvaneBuildConfig>();
    const QString host = QUrl(service->debugUrl()).host();
    if (!service->isDevMode() || host.isEmpty()) return link;
    return useGlobalLinkIfNeedDesign(link, QStringLiteral("https://") + host);
}
