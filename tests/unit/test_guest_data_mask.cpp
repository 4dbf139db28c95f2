// The guest's phone, card and surname as logs, reports and shared debug texts write them.
#include <QtTest>

#include "support/libs/logger/logger.h"
#include "support/libs/rest/guest_data_mask.h"
#include "test_support.h"

namespace {
const QString kPhone = QStringLiteral("+79123456789");
const QString kCard = QStringLiteral("4276123412345678");
const QString kSurname = QStringLiteral("Иванова");

// Uses the constants above, so a search for them in masked output finds a leak; the first name is
// there to show that it stays readable.
ordered_json guest() {
    return ordered_json{{"name", "Анна"},
                        {"surname", kSurname.toStdString()},
                        {"phoneNumber", kPhone.toStdString()},
                        {"cardNumber", kCard.toStdString()}};
}
}  // namespace

class TestGuestDataMask : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void values_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("masked");
        QTest::newRow("phone") << "phoneNumber"
                               << "+7 (912) 345-67-89"
                               << "***6789";
        QTest::newRow("phone, snake case") << "phone_number"
                                           << "89123456789"
                                           << "***6789";
        QTest::newRow("card") << "cardNumber"
                              << "4276 1234 1234 5678"
                              << "***5678";
        // Four digits are the whole number here, so keeping the last four would hide nothing; the
        // result is the bare mask.
        QTest::newRow("card, short: nothing kept") << "card_number"
                                                   << "1234"
                                                   << "***";
        QTest::newRow("surname") << "surname"
                                 << "Иванова"
                                 << "И.";
        // The leading space is skipped before the first letter is taken, and the letter keeps its
        // case: " smith" gives "s.", not "S.".
        QTest::newRow("last name") << "lastName"
                                   << " smith"
                                   << "s.";
        QTest::newRow("empty stays empty") << "surname"
                                           << ""
                                           << "";
        QTest::newRow("first name kept") << "name"
                                         << "Анна"
                                         << "Анна";
        // The key decides, not the value: nine digits under a bare "number" are left alone
        // although they could pass for part of a phone.
        QTest::newRow("order number kept") << "number"
                                           << "123456789"
                                           << "123456789";
        QTest::newRow("card type kept") << "cardType"
                                        << "gold"
                                        << "gold";
    }
    // The key alone picks the kind, and the kind then picks how the value is shortened, so each
    // row tests both steps together.
    void values() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, masked);
        QCOMPARE(GuestDataMask::maskValue(GuestDataMask::kindOf(key), value), masked);
    }

    // However the context reaches a line: JSON, JSON inside a text, escaped in a log line,
    // as a bare number, as labels.
    void texts_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("JSON") << QString::fromStdString(ordered_json{{"client", guest()}}.dump());
        QTest::newRow("JSON in a longer line")
            << QStringLiteral("context [") +
                   QString::fromStdString(ordered_json{{"order", {{"client", guest()}}}}.dump()) +
                   u']';
        // One dump inside another turns each inner quote into a backslash and a quote; the next
        // row adds a further level, so the masking has to find keys behind several backslashes.
        QTest::newRow("JSON text inside JSON, as a broker message carries it")
            << QString::fromStdString(
                   ordered_json{{"payload", ordered_json{{"client", guest()}}.dump()}}.dump());
        QTest::newRow("twice inside") << QString::fromStdString(ordered_json{
            {"outer", ordered_json{{"payload", ordered_json{{"client", guest()}}.dump()}}.dump()}}
                                                                    .dump());
        // Phone and card are unquoted here. A mask such as ***6789 is no JSON number, so it has to
        // be written as a string for the result to parse again.
        QTest::newRow("numbers as numbers") << QStringLiteral(
            "{\"phone\": 79123456789, \"cardNumber\": 4276123412345678, "
            "\"surname\": \"Иванова\"}");
        QTest::newRow("labels and form fields") << QStringLiteral(
            "guest phone[+79123456789] cardNumber=4276123412345678 "
            "surname[Иванова]");
    }
    void texts() {
        QFETCH(QString, text);
        const QString masked = GuestDataMask::maskText(text);
        // Looks for the phone's last seven digits rather than the full number, so a mask that
        // removes just the prefix fails; ***6789 does not contain them.
        QVERIFY2(!masked.contains(QStringLiteral("3456789")), qPrintable(masked));
        QVERIFY2(!masked.contains(QStringLiteral("4276123412345678")), qPrintable(masked));
        // These are the last nine digits of the card, which catches a mask that hides only its
        // beginning.
        QVERIFY2(!masked.contains(QStringLiteral("412345678")), qPrintable(masked));
        QVERIFY2(!masked.contains(kSurname), qPrintable(masked));
        QVERIFY2(masked.contains(QStringLiteral("***6789")), qPrintable(masked));
        QVERIFY2(masked.contains(QStringLiteral("***5678")), qPrintable(masked));
        QVERIFY2(masked.contains(QStringLiteral("И.")), qPrintable(masked));
        // What was JSON stays JSON.
        const auto before = ordered_json::parse(text.toStdString(), nullptr, false);
        // The parse above returns a discarded value instead of throwing, so rows that are not JSON
        // as a whole, such as the labels, skip this check.
        if (!before.is_discarded())
            QVERIFY(!ordered_json::parse(masked.toStdString(), nullptr, false).is_discarded());
    }

    void jsonTreesAndDeepNesting() {
        ordered_json ctx{{"order", {{"client", guest()}}},
                         {"raw", ordered_json{{"client", guest()}}.dump()}};
        const QString out = jsonText(GuestDataMask::maskJson(ctx));
        QVERIFY2(!out.contains(kPhone) && !out.contains(kCard) && !out.contains(kSurname),
                 qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("Анна")));

        // A JSON text inside nested far too deep is left as it is, not opened.
        const std::string deepText = std::string(100000, '[') + std::string(100000, ']');
        QVERIFY(GuestDataMask::maskJson(ordered_json{{"raw", deepText}})["raw"] == deepText);

        // Far deeper than any call stack would take, walked all the same.
        ordered_json deep = guest();
        // Moving the tree into each new array keeps the steps cheap; a copy would walk all the
        // levels built so far.
        for (int i = 0; i < 100000; ++i) {
            ordered_json wrap = ordered_json::array();
            wrap.push_back(std::move(deep));
            deep = std::move(wrap);
        }
        // The tree is handed over by move, since copying a nlohmann value recurses into its
        // children and could use up the stack at this depth.
        ordered_json masked = GuestDataMask::maskJson(std::move(deep));
        const ordered_json* inner = &masked;
        while (inner->is_array()) inner = &inner->at(0);
        QCOMPARE(QString::fromStdString((*inner)["phoneNumber"].get<std::string>()),
                 QStringLiteral("***6789"));
        // nlohmann frees nested values recursively: flatten before it goes.
        while (masked.is_array()) {
            // Taking the child out first leaves a null in its place, so the array dropped by the
            // assignment below is one level deep.
            ordered_json next = std::move(masked.at(0));
            masked = std::move(next);
        }
    }

    // Every line the logger forms is masked, whoever wrote it.
    void theLoggerMasksEveryLine() {
        TestServices services;
        logI(QStringLiteral("context ") +
             QString::fromStdString(ordered_json{{"client", guest()}}.dump()));
        // The phone is in the second argument this time, so the text passed beside the message is
        // covered too.
        logE(QStringLiteral("failed"),
             QStringLiteral("{\"phoneNumber\":\"") + kPhone + u'"' + u'}');
        const QString all = services.logLines().join(u'\n');
        QVERIFY(all.contains(QStringLiteral("***6789")));
        QVERIFY2(!all.contains(kPhone) && !all.contains(kCard) && !all.contains(kSurname),
                 qPrintable(all));
    }
};

QTEST_GUILESS_MAIN(TestGuestDataMask)
#include "test_guest_data_mask.moc"
