#pragma once

#include <QString>

// Relative links become absolute against a base; "///" left by the join is folded to "//".
QString useGlobalLinkIfNeed(const QString& link, const QString& base);
// The same for design pictures: a "/"-ended base and a "/"-started link share one slash.
QString useGlobalLinkIfNeedDesign(const QString& link, const QString& base);
// Design picture links while a configuration endpoint is in force; other links unchanged.
QString designPictureLink(const QString& link);
