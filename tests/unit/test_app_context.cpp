/*
 * Pins down the JSON form of the context tree: which defaults missing fields take, which values
 * are refused and under which path, and what text is written back. The cases pass literal JSON
 * through the two helpers, one decoding it into an AppContext and one encoding it again, and then
 * inspect the decoded objects. Failure cases depend on the decode exception carrying the path of
 * the offending field. The remaining cases check values worked out from decoded data, such as
 * order totals, whether a product is empty and the payment predicates.
 */
#include <QtTest>

#include "app/models/app_context.h"
#include "support/libs/records/json_reader.h"

namespace {
// Malformed JSON text would throw in the parser before fromJson runs, so the failure cases use
// well-formed JSON with wrong contents.
AppContext read(const char* json) {
    return AppContext::fromJson(ordered_json::parse(json));
}
// The dump is compact and keeps keys in insertion order, so comparing these strings also checks
// the order in which toJson adds its keys.
std::string written(const AppContext& c) {
    return c.toJson().dump();
}
}  // namespace

// Qt Test runs each private slot as a case; a slot with the _data suffix only supplies the rows
// for the slot it is named after. No members are kept, so the cases do not depend on each other's
// order.
class TestAppContext : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Unset optional fields such as order and greetingText are left out of the output, while the
    // rounding rule and the image list are written even at their defaults.
    void emptyObjectReadsAsDefaultsAndWritesTwoKeys() {
        const AppContext c = read("{}");
        QVERIFY(!c.order);
        QVERIFY(!c.greetingText);
        QVERIFY(c.greetingPromoImages.isEmpty());
        QCOMPARE(c.roundingRule, RoundingRule::down);
        QCOMPARE(written(c), std::string(R"({"roundingRule":"Down","greetingPromoImages":[]})"));
    }

    void roundingRule_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("rule");  // -1: fails
        QTest::newRow("None") << QByteArray(R"({"roundingRule":"None"})")
                              << int(RoundingRule::none);
        QTest::newRow("Up") << QByteArray(R"({"roundingRule":"Up"})") << int(RoundingRule::up);
        // An explicit null is accepted and gives the same rule as a missing key.
        QTest::newRow("null") << QByteArray(R"({"roundingRule":null})") << int(RoundingRule::down);
        // Names match case-sensitively: "Down" is a supported value, "down" is not.
        QTest::newRow("lower case") << QByteArray(R"({"roundingRule":"down"})") << -1;
        QTest::newRow("number") << QByteArray(R"({"roundingRule":1})") << -1;
    }
    void roundingRule() {
        QFETCH(QByteArray, json);
        QFETCH(int, rule);
        // Rows with a rule must return here; falling through would decode successfully and reach
        // QFAIL.
        if (rule >= 0) {
            QCOMPARE(int(read(json.constData()).roundingRule), rule);
            return;
        }
        try {
            read(json.constData());
            QFAIL("must fail");
        } catch (const JsonDecodeError& e) {
            QCOMPARE(e.path(), QStringLiteral("roundingRule"));
        }
    }

    // The "lower case" row of roundingRule catches this same input as JsonDecodeError, so the
    // thrown object has to match both exception types.
    void unknownRuleNamesTextAndSupportedValues() {
        try {
            read(R"({"roundingRule":"down"})");
            QFAIL("must fail");
        } catch (const JsonArgumentError& e) {
            QVERIFY2(e.toString().contains(QStringLiteral(
                         "`down` is not one of the supported values: None, Down, Up")),
                     qPrintable(e.toString()));
        }
    }

    void orderDefaults() {
        // The single empty item shows nested defaults: primary exists with blank contents, while
        // secondary stays unset because its key is absent.
        const AppContext c = read(R"({"order":{"orderItems":[{}]}})");
        QVERIFY(c.order);
        const Loyalty& l = c.order->loyalty;
        QCOMPARE(l.clientPointsTotal, 0);
        QCOMPARE(l.orderPointsSpent, 0.0);
        QVERIFY(l.anonymousQrData.isEmpty() && l.clientGreetingMessage.isEmpty());
        QVERIFY(!l.bonusEarnEnabled && !l.loyaltyEnabled);
        QVERIFY(!c.order->client);
        QCOMPARE(c.order->orderItems.size(), 1);
        const OrderItem& line = c.order->orderItems.first();
        QVERIFY(line.primary.name.isEmpty() && line.primary.modifiers.isEmpty());
        QCOMPARE(line.primary.cost, Decimal(0));
        QVERIFY(!line.secondary);
        // Loyalty is always written with all thirteen keys, in their order.
        const auto lj = l.toJson();
        QCOMPARE(lj.size(), std::size_t(13));
        QCOMPARE(lj.begin().key(), std::string("recommendations"));
        // Stepping back from end() gives the last key. Only the two ends are checked here; the
        // keys between them are covered by fullContextRoundTrip.
        QCOMPARE((--lj.end()).key(), std::string("loyaltyEnabled"));
    }

    void discountAmount_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("number") << QByteArray(R"({"order":{"discountAmount":12.5}})");
        QTest::newRow("text") << QByteArray(R"({"order":{"discountAmount":"12.50"}})");
    }
    void discountAmount() {
        QFETCH(QByteArray, json);
        const AppContext c = read(json.constData());
        QCOMPARE(c.order->discountAmount, Decimal::parse("12.5"));
        // The amount is written as text whichever form it was read from, and without trailing
        // zeros, so 12.5 and "12.50" both come out as "12.5".
        QCOMPARE(c.order->toJson()["discountAmount"].get<std::string>(), std::string("12.5"));
    }

    // Each row pairs one bad value with its full path: object keys are joined by dots, and list
    // positions are zero-based in square brackets.
    void malformedFailsNamingTheField_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("path");
        QTest::newRow("decimal text")
            << QByteArray(R"({"order":{"discountAmount":"twelve"}})") << "order.discountAmount";
        // The first item is an empty object and decodes well, so the failure must be reported at
        // index 1 and not 0.
        QTest::newRow("deep decimal")
            << QByteArray(
                   R"({"order":{"orderItems":[{},{"primary":{"modifiers":[{"cost":"x"}]}}]}})")
            << "order.orderItems[1].primary.modifiers[0].cost";
        QTest::newRow("text as number") << QByteArray(R"({"greetingText":5})") << "greetingText";
        QTest::newRow("list not a list")
            << QByteArray(R"({"greetingPromoImages":"a.png"})") << "greetingPromoImages";
        QTest::newRow("list element")
            << QByteArray(R"({"greetingPromoImages":["a.png",3]})") << "greetingPromoImages[1]";
        QTest::newRow("boolean as text")
            << QByteArray(R"({"orderOpened":"true"})") << "orderOpened";
        QTest::newRow("integer as text")
            << QByteArray(R"({"order":{"loyalty":{"clientPointsTotal":"5"}}})")
            << "order.loyalty.clientPointsTotal";
        // 1e300 is a valid JSON number but fits no integer type, and converting such a real to an
        // integer is undefined in C++, so it has to be refused before the conversion.
        QTest::newRow("integer out of range")
            << QByteArray(R"({"order":{"loyalty":{"orderPointsEarned":1e300}}})")
            << "order.loyalty.orderPointsEarned";
        QTest::newRow("order as list") << QByteArray(R"({"order":[]})") << "order";
        // Null is refused as a list element, although it reads as the default for a key such as
        // roundingRule.
        QTest::newRow("promotion tag")
            << QByteArray(R"({"order":{"loyalty":{"promotions":[{"tags":[null]}]}}})")
            << "order.loyalty.promotions[0].tags[0]";
    }
    void malformedFailsNamingTheField() {
        QFETCH(QByteArray, json);
        QFETCH(QString, path);
        try {
            read(json.constData());
            QFAIL("must fail");
        } catch (const JsonDecodeError& e) {
            QCOMPARE(e.path(), path);
            QVERIFY(e.toString().contains(path));
        }
    }

    void notAnObjectFails() { QVERIFY_THROWS_EXCEPTION(JsonDecodeError, read("[1,2]")); }

    // Integer fields drop the fraction towards zero: 10.9 becomes 10, and -3.7 becomes -3 where
    // rounding down would give -4. The same 10.9 is kept whole in orderPointsSpent.
    void integersTruncateButPointsSpentStaysReal() {
        const AppContext c = read(
            R"({"order":{"loyalty":{"clientPointsTotal":10.9,"clientPointsAvailable":-3.7,"orderPointsSpent":10.9}}})");
        QCOMPARE(c.order->loyalty.clientPointsTotal, 10);
        QCOMPARE(c.order->loyalty.clientPointsAvailable, -3);
        QCOMPARE(c.order->loyalty.orderPointsSpent, 10.9);
    }

    // The primary part is 100 + 10 + 5 = 115; adding the secondary 50 and the item's own modifier
    // 7 gives 172. No quantity is given, yet each cost counts in full, so totals do not multiply
    // by quantity.
    void orderTotal() {
        const AppContext c = read(R"({"order":{"orderItems":[{
            "primary":{"cost":100,"modifiers":[{"cost":10},{"cost":"5"}]},
            "secondary":{"cost":50.0},
            "modifiers":[{"cost":7}]}]}})");
        QCOMPARE(c.order->getTotalPrice(), Decimal(172));
        QCOMPARE(c.order->orderItems[0].primary.getTotalPrice(), Decimal(115));
        QCOMPARE(getTotalPrice(QList<ModifierItem>{}), Decimal(0));
        QCOMPARE(Order{}.getTotalPrice(), Decimal(0));
    }

    // A product counts as empty when it has no name, price or modifiers and its quantity is 0 or
    // 1. Quantity is compared by value, so the text "1.00" equals 1. One modifier makes the
    // product non-empty, even if that modifier is itself blank.
    void productIsEmpty_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("empty");
        QTest::newRow("quantity 1") << QByteArray(R"({"name":"","quantity":1,"price":0})") << true;
        QTest::newRow("quantity 0") << QByteArray(R"({})") << true;
        QTest::newRow("quantity 1.0 text") << QByteArray(R"({"quantity":"1.00"})") << true;
        QTest::newRow("quantity 2") << QByteArray(R"({"quantity":2})") << false;
        QTest::newRow("named") << QByteArray(R"({"name":"x","quantity":1})") << false;
        QTest::newRow("priced") << QByteArray(R"({"quantity":1,"price":0.01})") << false;
        QTest::newRow("with modifier") << QByteArray(R"({"modifiers":[{}]})") << false;
    }
    void productIsEmpty() {
        QFETCH(QByteArray, json);
        QTEST(ProductItem::fromJson(ordered_json::parse(json.toStdString())).isEmpty(), "empty");
    }

    // Screen names are compared case-sensitively, and a missing screen is not the payment screen.
    void predicates() {
        QVERIFY(read(R"({"currentIikoScreen":"OrderPayScreen"})").isPaymentScreen());
        QVERIFY(!read(R"({"currentIikoScreen":"orderpayscreen"})").isPaymentScreen());
        QVERIFY(!read("{}").isPaymentScreen());
        QVERIFY(read(R"({"order":{"status":"Closed"}})").order->isPayed());
        QVERIFY(!read(R"({"order":{"status":"New"}})").order->isPayed());
    }

    void fullContextRoundTrip() {
        // Keys stand in the order toJson writes them and decimals are already in canonical text,
        // such as "2" and not "2.0". A field added to the output must be added here at the same
        // position.
        const char* json =
            R"({"terminalId":"t1","greetingText":"Hi","greetingLogoImage":"l.png","roundingRule":"Up",)"
            R"("greetingPromoImages":["a.png"],"currentIikoScreen":"OrderEditScreen","orderOpened":true,)"
            R"("order":{"orderItems":[{"itemType":1,"primary":{"name":"Tea","quantity":"2","price":"1.5",)"
            R"("cost":"3","modifiers":[]},"secondary":{"name":"","quantity":"1","price":"0","cost":"0",)"
            R"("modifiers":[]},"modifiers":[{"name":"Sugar","quantity":"1","price":"0.1","cost":"0.1"}]}],)"
            R"("id":"o1","number":"42","loyalty":{"recommendations":[{"name":"Cake","tags":["new"],)"
            R"("imageUrl":"c.png","price":"9.99","weight":"150","weightType":"g"}],"promotions":[{"name":"P",)"
            R"("tags":[],"imageUrl":"p.png"}],"anonymousGreetingText":"a","anonymousLoyaltyText":"b",)"
            R"("anonymousQrData":"q","clientGreetingMessage":"m","clientPointsTotal":10,)"
            R"("clientPointsAvailable":5,"orderPointsSpent":1.5,"orderPointsEarned":2,"promotionsApplied":1,)"
            R"("bonusEarnEnabled":true,"loyaltyEnabled":true},"client":{"name":"Ann","surname":"B",)"
            R"("phoneNumber":"+7","cardNumber":"1","imageUrl":"i.png"},"discountAmount":"0.5","status":"New"}})";
        // Parsing and dumping the input removes differences in spacing but keeps key order, so a
        // reordered, lost or extra key fails the comparison.
        QCOMPARE(written(read(json)), ordered_json::parse(json).dump());
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included after
// the class for the test to link.
QTEST_GUILESS_MAIN(TestAppContext)
#include "test_app_context.moc"
