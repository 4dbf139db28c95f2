#include <QtTest>

#include "app/services/service_app_context.h"
#include "support/tools/tools_event_bus.h"
#include "test_support.h"

namespace {
AppContext contextWith(const QStringList& promoImages, const QStringList& greetingImages) {
    ordered_json promotions = ordered_json::array();
    for (const auto& url : promoImages)
        promotions.push_back({{"name", "p " + url.toStdString()}, {"imageUrl", url.toStdString()}});
    ordered_json greeting = ordered_json::array();
    for (const auto& url : greetingImages) greeting.push_back(url.toStdString());
    return AppContext::fromJson({{"greetingPromoImages", greeting},
                                 {"order", {{"loyalty", {{"promotions", promotions}}}}}});
}

QStringList urls(const QList<Promotion>& promotions) {
    QStringList out;
    for (const auto& p : promotions) out << p.imageUrl;
    return out;
}
}  // namespace

class TestServiceAppContext : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_services = std::make_unique<TestServices>();
        ServiceRegistry::instance().registerLazySingleton<ToolsEventBus>(
            [] { return std::make_shared<ToolsEventBus>(); });
        m_events = 0;
        m_sub = sl<ToolsEventBus>()->subscribe<EventAppContextChanged>(
            [this](const EventAppContextChanged&) { ++m_events; });
    }
    void cleanup() {
        m_sub.reset();
        m_services.reset();
    }

    void emptyWithoutContextAndAfterClear() {
        ServiceAppContext s;
        QVERIFY(s.getPromotions().isEmpty());
        QVERIFY(s.getGreetingPromoImages().isEmpty());
        s.failedImageUrls << QStringLiteral("bad.png");
        s.setContext(contextWith({"a.png"}, {"g.png"}));
        QCOMPARE(urls(s.getPromotions()), QStringList{"a.png"});
        s.clear();
        QVERIFY(!s.context());
        QVERIFY(s.getPromotions().isEmpty());
        QVERIFY(s.getGreetingPromoImages().isEmpty());
        QCOMPARE(s.failedImageUrls.toList(), QStringList{"bad.png"});
        // The screens must let go of the last guest: clearing posts a change, once.
        QCOMPARE(m_events, 2);
        s.clear();
        QCOMPARE(m_events, 2);
    }

    void contextWithoutOrderHasNoPromotions() {
        ServiceAppContext s;
        s.setContext(
            AppContext::fromJson(ordered_json::parse(R"({"greetingPromoImages":["g.png"]})")));
        QVERIFY(s.getPromotions().isEmpty());
        QCOMPARE(s.getGreetingPromoImages(), QStringList{"g.png"});
    }

    void failedImagesStayHiddenAcrossContexts() {
        ServiceAppContext s;
        s.setContext(contextWith({"a.png", "bad.png", "", "bad.png", "c.png"},
                                 {"g1.png", "bad.png", "g2.png"}));
        s.failedImageUrls << QStringLiteral("bad.png");
        // Both promotions with the failed address go; one without an address stays.
        QCOMPARE(urls(s.getPromotions()), (QStringList{"a.png", "", "c.png"}));
        QCOMPARE(s.getGreetingPromoImages(), (QStringList{"g1.png", "g2.png"}));
        s.setContext(contextWith({"bad.png", "d.png"}, {"bad.png"}));
        QCOMPARE(urls(s.getPromotions()), QStringList{"d.png"});
        QVERIFY(s.getGreetingPromoImages().isEmpty());
        s.failedImageUrls << QString();
        QCOMPARE(urls(s.getPromotions()), QStringList{"d.png"});
        s.setContext(contextWith({"", "e.png"}, {}));
        QCOMPARE(urls(s.getPromotions()), QStringList{"e.png"});
    }

    void failedListIsBoundedOldestFirst() {
        FailedImageUrls failed;
        QVERIFY(failed.insert(QStringLiteral("a.png")));
        QVERIFY(!failed.insert(QStringLiteral("a.png")));
        for (int i = 0; i < FailedImageUrls::capacity; ++i)
            failed << QStringLiteral("http://127.0.0.1/%1.png").arg(i);
        QCOMPARE(failed.size(), FailedImageUrls::capacity);
        // The oldest went; the newest are all there.
        QVERIFY(!failed.contains(QStringLiteral("a.png")));
        QVERIFY(failed.contains(QStringLiteral("http://127.0.0.1/0.png")));
        QVERIFY(failed.contains(
            QStringLiteral("http://127.0.0.1/%1.png").arg(FailedImageUrls::capacity - 1)));
        QCOMPARE(failed.toList().first(), QStringLiteral("http://127.0.0.1/0.png"));
        QCOMPARE(failed.toList().size(), FailedImageUrls::capacity);
    }

    void gettersReturnFreshLists() {
        ServiceAppContext s;
        s.setContext(contextWith({"a.png"}, {"g.png"}));
        auto list = s.getGreetingPromoImages();
        list << QStringLiteral("x");
        QCOMPARE(s.getGreetingPromoImages(), QStringList{"g.png"});
    }

    void everySetPostsOneEvent() {
        ServiceAppContext s;
        const AppContext c = contextWith({}, {});
        s.setContext(c);
        s.setContext(c);
        QCOMPARE(m_events, 2);
        QCOMPARE(s.context()->roundingRule, RoundingRule::down);
    }

private:
    std::unique_ptr<TestServices> m_services;
    std::shared_ptr<EventBusSubscriber> m_sub;
    int m_events = 0;
};

QTEST_GUILESS_MAIN(TestServiceAppContext)
#include "test_service_app_context.moc"
