/*
 * Checks an exact decimal number type and the converter that carries it in and out of JSON. Text
 * is parsed into a value and printed back in one canonical form, and many cases compare that form
 * because it exposes any lost digit. Arithmetic, ordering and rounding are checked on parsed
 * values. The converter cases wrap a value under the key "v" and check both the accepted JSON
 * types and the path reported for the others.
 */
#include <QtTest>

#include "support/libs/records/decimal.h"
#include "support/libs/records/decimal_converter.h"

class TestDecimal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Canonical text has no exponent, no plus sign, no surplus zeros at either end and a digit
    // before the point.
    void parseAndCanonicalText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("trailing zeros") << "12.50"
                                        << "12.5";
        QTest::newRow("whole with zeros") << "12.00"
                                          << "12";
        QTest::newRow("small") << "0.05"
                               << "0.05";
        QTest::newRow("negative") << "-123.40"
                                  << "-123.4";
        // Zero has no sign in canonical text, so "-0.00" and "0" print alike.
        QTest::newRow("negative zero") << "-0.00"
                                       << "0";
        QTest::newRow("plus sign") << "+7"
                                   << "7";
        QTest::newRow("no integer part") << ".5"
                                         << "0.5";
        QTest::newRow("no fraction digits") << "12."
                                            << "12";
        QTest::newRow("exponent from a real") << "1e+21"
                                              << "1000000000000000000000";
        // The exponent may carry a leading zero. Moving the point of 1.5 seven places left gives
        // 0.00000015.
        QTest::newRow("negative exponent") << "1.5e-07"
                                           << "0.00000015";
        // Thirty integer digits and nine decimals exceed both 64-bit integers and the precision of
        // a double, so any detour through either would change the text.
        QTest::newRow("beyond 64 bits") << "123456789012345678901234567890.123456789"
                                        << "123456789012345678901234567890.123456789";
        QTest::newRow("leading zeros") << "000123.4500"
                                       << "123.45";
    }
    void parseAndCanonicalText() {
        QFETCH(QString, text);
        QFETCH(QString, canonical);
        QCOMPARE(Decimal::parse(text).toString(), canonical);
    }

    void rejectsNonNumbers_data() {
        QTest::addColumn<QString>("text");
        // The whole text must be a number: surrounding spaces, a decimal comma, hexadecimal and a
        // bare exponent are all refused. "1e99999" is well formed but would take 100000 digits to
        // write out.
        for (const char* t : {"", "-", ".", "abc", "12,5", "1.2.3", " 12", "12 ", "1e", "e5",
                              "0x10", "NaN", "Infinity", "1e99999", "--1"}) {
            // The empty text cannot serve as a readable row name, so it gets one of its own.
            QTest::newRow(t[0] ? t : "empty") << QString::fromUtf8(t);
        }
    }
    // Both entry points must agree: tryParse reports failure through its result, parse by
    // throwing.
    void rejectsNonNumbers() {
        QFETCH(QString, text);
        QVERIFY(!Decimal::tryParse(text.toStdString()));
        QVERIFY_THROWS_EXCEPTION(DecimalFormatError, Decimal::parse(text));
    }

    // Beyond 1000 digits a text is refused outright; up to it, parsing stays exact. The time
    // the parse takes is measured by bench_decimal_parse.
    void digitLimit_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("canonical");  // empty: refused
        const QByteArray zeros999(999, '0');
        // One digit before the point, 998 zeros and the final 1 make exactly 1000 digits, none of
        // which can be dropped without changing the value.
        QTest::newRow("1000 digits with trailing zeros")
            << QByteArray("0." + QByteArray(998, '0') + "1")
            << QString(QStringLiteral("0.") + QString(998, u'0') + u'1');
        // The text again has 1000 digits, two from "0.1" and 998 zeros. It is accepted, and the
        // trailing zeros then vanish from the canonical form.
        QTest::newRow("0.1 and 999 zeros") << QByteArray("0.1" + QByteArray(998, '0')) << "0.1";
        QTest::newRow("1000 integer digits")
            << QByteArray("1" + zeros999) << QString(u'1' + QString(999, u'0'));
        // The limit applies to the digits as written: the value is just 0.1, but the text is
        // refused for its length.
        QTest::newRow("0.1 and a million zeros")
            << QByteArray("0.1" + QByteArray(1000000, '0')) << QString();
        QTest::newRow("a million integer digits") << QByteArray(1000000, '7') << QString();
        // One digit past the limit; with the 1000-digit rows above it fixes the boundary from both
        // sides.
        QTest::newRow("1001 digits") << QByteArray("1" + QByteArray(1000, '0')) << QString();
    }
    void digitLimit() {
        QFETCH(QByteArray, text);
        QFETCH(QString, canonical);
        // The view does not own its characters, so text has to outlive the call; passing the size
        // spares a scan for the terminator.
        const auto parsed = Decimal::tryParse(std::string_view(text.constData(), text.size()));
        if (canonical.isEmpty()) {
            QVERIFY(!parsed);
            // Inside a context it is a decode error that names the field.
            const ordered_json j = {{"v", text.toStdString()}};
            // A failed decode is not enough here: the message must state the limit, so the
            // exception is caught and its wording checked.
            try {
                DecimalConverter::read(j, "v");
                QFAIL("an over-long amount must not decode");
            } catch (const AppError& e) {
                QVERIFY2(e.toString().contains(QStringLiteral("at most 1000 digits")),
                         qPrintable(e.toString()));
            }
        } else {
            QVERIFY(parsed);
            QCOMPARE(parsed->toString(), canonical);
        }
    }

    void exactArithmeticAndOrder() {
        // 0.1 + 0.2 is 0.3 exactly, unlike binary reals.
        QCOMPARE(Decimal::parse("0.1") + Decimal::parse("0.2"), Decimal::parse("0.3"));
        QCOMPARE((Decimal::parse("100") - Decimal::parse("0.01")).toString(),
                 QStringLiteral("99.99"));
        // Equality is by value, so the number of trailing zeros in the source text does not
        // matter.
        QCOMPARE(Decimal::parse("12.5"), Decimal::parse("12.50"));
        QVERIFY(Decimal::parse("-2.5") < Decimal(-2));
        // As doubles both sides would round to the same number; the comparison holds only if every
        // digit is kept.
        QVERIFY(Decimal::parse("1.05") > Decimal::parse("1.049999999999999999999"));
        QCOMPARE(Decimal::parse("123456789012345678901234567890") + Decimal(1),
                 Decimal::parse("123456789012345678901234567891"));
    }

    // The columns differ in direction: truncated goes towards zero, floor down, ceil up, and
    // fixed2 rounds to two decimals with halves going away from zero.
    void wholeUnitsAndRounding_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("truncated");
        QTest::addColumn<QString>("floor");
        QTest::addColumn<QString>("ceil");
        QTest::addColumn<QString>("fixed2");
        QTest::newRow("positive") << "123.99"
                                  << "123"
                                  << "123"
                                  << "124"
                                  << "123.99";
        // Negative values tell truncation from floor: -2.5 truncates to -2 but floors to -3. Fixed
        // text pads to two decimals, giving -2.50.
        QTest::newRow("negative half") << "-2.5"
                                       << "-2"
                                       << "-3"
                                       << "-2"
                                       << "-2.50";
        QTest::newRow("whole") << "1234"
                               << "1234"
                               << "1234"
                               << "1234"
                               << "1234.00";
        QTest::newRow("half up") << "12.005"
                                 << "12"
                                 << "12"
                                 << "13"
                                 << "12.01";
        QTest::newRow("below half") << "12.004"
                                    << "12"
                                    << "12"
                                    << "13"
                                    << "12.00";
        // The third decimal is exactly 5, so the result moves away from zero to -12.01; rounding
        // halves upwards would give -12.00.
        QTest::newRow("negative half away") << "-12.005"
                                            << "-12"
                                            << "-13"
                                            << "-12"
                                            << "-12.01";
        // Any positive fraction lifts ceil to 1, while two fixed decimals lose it and still print
        // both zeros.
        QTest::newRow("small fraction") << "0.001"
                                        << "0"
                                        << "0"
                                        << "1"
                                        << "0.00";
    }
    void wholeUnitsAndRounding() {
        QFETCH(QString, value);
        const Decimal d = Decimal::parse(value);
        // QTEST compares with the named column of the current row, so only the input needs
        // fetching.
        QTEST(d.truncate().toString(), "truncated");
        QTEST(d.floor().toString(), "floor");
        QTEST(d.ceil().toString(), "ceil");
        QTEST(d.toStringAsFixed(2), "fixed2");
    }

    void converterReadsNumbersAndTexts_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("integer") << QByteArray(R"({"v": 42})") << "42";
        // The largest unsigned 64-bit integer has to be read as an integer: a double would turn
        // its final 5 into 6. The next row covers the lowest signed one.
        QTest::newRow("max unsigned")
            << QByteArray(R"({"v": 18446744073709551615})") << "18446744073709551615";
        QTest::newRow("min signed")
            << QByteArray(R"({"v": -9223372036854775808})") << "-9223372036854775808";
        QTest::newRow("real") << QByteArray(R"({"v": 12.5})") << "12.5";
        // A real is taken through its shortest text, so 0.1 stays 0.1 and does not become the long
        // expansion of the nearest binary value.
        QTest::newRow("real shortest text") << QByteArray(R"({"v": 0.1})") << "0.1";
        QTest::newRow("real whole") << QByteArray(R"({"v": 12.0})") << "12";
        QTest::newRow("real with exponent") << QByteArray(R"({"v": 1e-7})") << "0.0000001";
        QTest::newRow("text") << QByteArray(R"({"v": "12.50"})") << "12.5";
        // A missing key and an explicit null both read as zero and are not errors.
        QTest::newRow("missing") << QByteArray(R"({})") << "0";
        QTest::newRow("null") << QByteArray(R"({"v": null})") << "0";
    }
    void converterReadsNumbersAndTexts() {
        QFETCH(QByteArray, json);
        const auto j = ordered_json::parse(json.toStdString());
        QTEST(DecimalConverter::read(j, "v").toString(), "expected");
    }

    // Nothing is coerced: true does not become 1, and a one-element list is not unwrapped.
    void converterRejectsOthersNamingTheField_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not a number text") << QByteArray(R"({"v": "12,5"})");
        QTest::newRow("boolean") << QByteArray(R"({"v": true})");
        QTest::newRow("list") << QByteArray(R"({"v": [1]})");
        QTest::newRow("object") << QByteArray(R"({"v": {"x": 1}})");
    }
    void converterRejectsOthersNamingTheField() {
        QFETCH(QByteArray, json);
        const auto j = ordered_json::parse(json.toStdString());
        try {
            DecimalConverter::read(j, "v");
            QFAIL("must fail");
        } catch (const JsonDecodeError& e) {
            QCOMPARE(e.path(), QStringLiteral("v"));
        }
    }

    // Amounts are written as JSON strings; get<std::string> would throw if the converter produced
    // a number. Exponents are expanded, and "-0.050" loses its last zero.
    void converterWritesPlainText() {
        QCOMPARE(DecimalConverter::toJson(Decimal::parse("1e+21")).get<std::string>(),
                 std::string("1000000000000000000000"));
        QCOMPARE(DecimalConverter::toJson(Decimal::parse("-0.050")).get<std::string>(),
                 std::string("-0.05"));
    }
};

// The guiless main creates only a core application, so the test needs no display.
QTEST_GUILESS_MAIN(TestDecimal)
#include "test_decimal.moc"
