#pragma once

#include <QList>
#include <QSet>
#include <QStringList>
#include <deque>
#include <memory>

#include "app/models/app_context.h"

// Addresses of pictures that failed to load, looked up in constant time. Bounded: once
// `capacity` is reached the oldest address goes (it is tried again if it comes back), so a
// stream of contexts full of broken addresses cannot grow it without end.
class FailedImageUrls {
public:
    static constexpr qsizetype capacity = 1024;

    bool contains(const QString& address) const { return m_set.contains(address); }
    // False when the address was already there.
    bool insert(const QString& address);
    void append(const QString& address) { insert(address); }
    FailedImageUrls& operator<<(const QString& address) {
        insert(address);
        return *this;
    }
    qsizetype size() const { return m_set.size(); }
    // In the order they failed.
    QStringList toList() const { return QStringList(m_order.begin(), m_order.end()); }

private:
    QSet<QString> m_set;
    std::deque<QString> m_order;
};

// Holds the one current AppContext and remembers image addresses that failed to load, so
// screens are never offered a promotion or greeting picture they cannot show.
class ServiceAppContext {
public:
    // Replaces the context (no comparison with the old one) and posts EventAppContextChanged.
    void setContext(AppContext ctx);
    // A context from the live feed: the same, and counted, so that an older subscribe answer
    // landing after it can tell it is older.
    void setBrokerContext(AppContext ctx);
    quint64 brokerContextCount() const { return m_brokerContexts; }
    // Drops the context without an event; the unpair flow rebuilds the screens itself.
    void clear();

    std::shared_ptr<const AppContext> context() const { return m_context; }

    // The order's promotions, less those whose image failed; a new list each call.
    QList<Promotion> getPromotions() const;
    // The idle-carousel images, less the failed ones; a new list each call.
    QStringList getGreetingPromoImages() const;

    // Kept for the life of the process, up to its bound.
    FailedImageUrls failedImageUrls;

private:
    std::shared_ptr<const AppContext> m_context;
    quint64 m_brokerContexts = 0;
};
