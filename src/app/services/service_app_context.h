#pragma once

#include <QList>
#include <QStringList>
#include <memory>

#include "app/models/app_context.h"

// Holds the one current AppContext and remembers image addresses that failed to load, so
// screens are never offered a promotion or greeting picture they cannot show.
class ServiceAppContext {
public:
    // Replaces the context (no comparison with the old one) and posts EventAppContextChanged.
    void setContext(AppContext ctx);
    // Drops the context without an event; the unpair flow rebuilds the screens itself.
    void clear();

    std::shared_ptr<const AppContext> context() const { return m_context; }

    // The order's promotions, less those whose image failed; a new list each call.
    QList<Promotion> getPromotions() const;
    // The idle-carousel images, less the failed ones; a new list each call.
    QStringList getGreetingPromoImages() const;

    // Grows only for the life of the process; writers check membership before appending.
    QStringList failedImageUrls;

private:
    std::shared_ptr<const AppContext> m_context;
};
