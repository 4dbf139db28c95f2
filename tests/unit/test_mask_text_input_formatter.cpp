#include <QtTest>

#include "support/libs/mask_text_input_formatter/mask_text_input_formatter.h"
#include "test_support.h"

namespace {
// Maps a placeholder character of the mask to the pattern an entered character must match. Mask
// characters without an entry here are literals that the formatter puts in itself.
const MaskTextInputFormatter::Filter digits{{u'#', QStringLiteral("\\d")}};
const MaskTextInputFormatter::Filter lettersAndDigits{{u'#', QStringLiteral("\\d")},
                                                      {u'A', QStringLiteral("[A-Za-z]")}};

// A text field as the toolkit drives it: each key or paste makes a new value from the shown
// one, and the formatter decides what is shown next.
class Field {
public:
    // Keeps a reference, so the formatter must outlive the field. Several fields may share one
    // formatter, which the mask change and clear tests rely on.
    explicit Field(MaskTextInputFormatter& formatter) : m_formatter(formatter) {}

    // One edit per QChar, so each key starts from what the formatter made of the key before it. A
    // character outside the basic plane would arrive as two halves; the emoji row uses a paste
    // instead.
    void type(const QString& text) {
        for (const QChar c : text) replaceSelection(QString(c));
    }
    void paste(const QString& text) { replaceSelection(text); }
    // With a selection only the selection goes. Otherwise the character before the caret is cut
    // from the shown text, literal or not, and the formatter has to work out what that means for
    // the entered characters.
    void backspace() {
        if (m_value.selectionStart != m_value.selectionEnd) return replaceSelection({});
        const int at = caret();
        // At the start there is nothing to remove, so the formatter is not called at all.
        if (at == 0) return;
        edit(m_value.text.left(at - 1) + m_value.text.mid(at), at - 1);
    }
    // Mirror of backspace(): the character after the caret is cut and the caret stays at the same
    // offset.
    void deleteForward() {
        if (m_value.selectionStart != m_value.selectionEnd) return replaceSelection({});
        const int at = caret();
        if (at >= m_value.text.size()) return;
        edit(m_value.text.left(at) + m_value.text.mid(at + 1), at);
    }
    // Moves the caret or selection without asking the formatter, so the formatter learns of it
    // only through the old value of the next edit.
    void select(int start, int end) {
        m_value.selectionStart = start;
        m_value.selectionEnd = end;
    }

    const TextEditValue& value() const { return m_value; }
    // A negative offset, meaning no caret, counts as the start of the text.
    int caret() const { return std::max(0, m_value.selectionEnd); }

private:
    // Typing, pasting and deleting a selection meet here. For "1234" with 1-3 selected and "9"
    // typed, start is 1 and end is 3, so "194" is proposed with the caret at 2.
    void replaceSelection(const QString& text) {
        // The ends are ordered first, so a selection made backwards works too, and negative
        // offsets become 0.
        const int start = std::max(0, std::min(m_value.selectionStart, m_value.selectionEnd));
        const int end = std::max(0, std::max(m_value.selectionStart, m_value.selectionEnd));
        edit(m_value.text.left(start) + text + m_value.text.mid(end), start + int(text.size()));
    }
    // The old value is passed along with the proposal, and only the formatter's answer is stored.
    // The proposed text is never shown as it is.
    void edit(const QString& text, int caretAt) {
        m_value = m_formatter.formatEditUpdate(m_value, TextEditValue::collapsed(text, caretAt));
    }

    MaskTextInputFormatter& m_formatter;
    TextEditValue m_value = TextEditValue::collapsed({}, 0);
};

// Steps separated by "|": "t:<text>" types key by key, "p:<text>" pastes, "b" backspace,
// "d" delete forward, "s:<start>-<end>" selects, "c:<offset>" puts the caret.
void play(Field& field, const QString& script) {
    // The bar splits the steps before anything else is read, so it can't be part of a typed or
    // pasted text.
    for (const QString& step : script.split(u'|', Qt::SkipEmptyParts)) {
        // The argument starts after the letter and the colon. For "b" and "d" it is empty and not
        // used.
        const QString arg = step.mid(2);
        switch (step[0].toLatin1()) {
            case 't':
                field.type(arg);
                break;
            case 'p':
                field.paste(arg);
                break;
            case 'b':
                field.backspace();
                break;
            case 'd':
                field.deleteForward();
                break;
            case 's': {
                const auto range = arg.split(u'-');
                field.select(range[0].toInt(), range[1].toInt());
                break;
            }
            case 'c':
                field.select(arg.toInt(), arg.toInt());
                break;
            default:
                // QFAIL marks the test as failed but returns only from play(), so the caller still
                // goes on to its comparisons.
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}
}  // namespace

class TestMaskTextInputFormatter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row starts with an empty field and a new formatter. The text and caret columns describe
    // the shown value, literals included, while the last column holds the entered characters
    // alone.
    void edits_data() {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("withLetters");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("unmasked");

        // Ten places and eight literals, so a complete number is 18 characters long.
        const QString phone = QStringLiteral("+7 (###) ###-##-##");
        QTest::newRow("typing four digits") << "####" << false << "t:1234"
                                            << "1234" << 4 << "1234";
        QTest::newRow("a fifth digit is refused") << "####" << false << "t:12345"
                                                  << "1234" << 4 << "1234";
        QTest::newRow("letters dropped while typing") << "####" << false << "t:1a2b"
                                                      << "12" << 2 << "12";
        QTest::newRow("only letters") << "####" << false << "t:ab"
                                      << "" << 0 << "";
        QTest::newRow("paste six digits keeps the first four") << "####" << false << "p:123456"
                                                               << "1234" << 4 << "1234";
        QTest::newRow("paste with a letter among the digits") << "####" << false << "p:12a34"
                                                              << "1234" << 4 << "1234";
        // The emoji takes two QChars, so the proposed caret is 4 while the result has only two
        // characters. The caret has to be worked out again from what was accepted.
        QTest::newRow("paste of emoji and digits") << "####" << false << "p:1🙂2"
                                                   << "12" << 2 << "12";
        QTest::newRow("backspace") << "####" << false << "t:123|b"
                                   << "12" << 2 << "12";
        // The third backspace finds the caret at 0 and changes nothing.
        QTest::newRow("backspace everything") << "####" << false << "t:12|b|b|b"
                                              << "" << 0 << "";
        // The new digit lands between "12" and "4". The caret belongs after the 3, at offset 3,
        // and must not jump to the end of the text.
        QTest::newRow("insert in the middle, caret after it") << "####" << false << "t:124|c:2|t:3"
                                                              << "1234" << 3 << "1234";
        QTest::newRow("replace a selection") << "####" << false << "t:1234|s:1-3|t:9"
                                             << "194" << 2 << "194";
        QTest::newRow("delete a selection") << "####" << false << "t:1234|s:1-3|b"
                                            << "14" << 1 << "14";
        QTest::newRow("delete forward removes the digit after the caret")
            << "####" << false << "t:1234|c:1|d"
            << "134" << 1 << "134";

        QTest::newRow("leading literals with the first digit") << phone << false << "t:9"
                                                               << "+7 (9" << 5 << "9";
        // Backspace leaves "+7 (" as the proposal. Its 7 is a literal and not an entered digit, so
        // nothing remains and the literals go as well.
        QTest::newRow("deleting that digit leaves nothing") << phone << false << "t:9|b"
                                                            << "" << 0 << "";
        QTest::newRow("full phone typed") << phone << false << "t:9991234567"
                                          << "+7 (999) 123-45-67" << 18 << "9991234567";
        // The paste holds eleven digits for ten places. The first 7 has to be matched with the
        // mask's own; taken as entered, it would push the last digit out and give 7999123456.
        QTest::newRow("pasted with its literals") << phone << false << "p:+7 (999) 123-45-67"
                                                  << "+7 (999) 123-45-67" << 18 << "9991234567";
        QTest::newRow("typed literals are dropped") << phone << false << "t:(999)-12"
                                                    << "+7 (999) 12" << 11 << "99912";
        // The closing bracket stays away even though all three places are filled, so the next
        // backspace meets the 3 and not a literal.
        QTest::newRow("trailing literals are not shown") << "(###)" << false << "t:123"
                                                         << "(123" << 4 << "123";
        QTest::newRow("literal between groups appears with the next digit")
            << "##-##" << false << "t:123"
            << "12-3" << 4 << "123";
        // Removing the 3 from "12-3" proposes "12-". The dash now has no digit after it and
        // disappears in the same step.
        QTest::newRow("backspace across a literal") << "##-##" << false << "t:123|b"
                                                    << "12" << 2 << "12";
        // With the caret at 3 the dash is cut and "123" proposed with the caret at 2. No digit was
        // lost, so the dash returns, but the caret stays at 2; otherwise backspace could not get
        // past the literal.
        QTest::newRow("backspace on a literal moves the caret before it")
            << "##-##" << false << "t:123|c:3|b"
            << "12-3" << 2 << "123";
        // Carries on from the row above: the caret is at 2, so the second backspace cuts the 2
        // from "12-3" and leaves "13" with the caret at 1.
        QTest::newRow("then the digit before the literal goes")
            << "##-##" << false << "t:123|c:3|b|b"
            << "13" << 1 << "13";
        // Characters 4 to 8 are "999) ", so three digits go and the seven after them move up. No
        // entered digit is left of the caret any more, which puts it at 0 and not after the
        // leading literals.
        QTest::newRow("deleting a group in the middle closes the gap")
            << phone << false << "t:9991234567|s:4-9|b"
            << "+7 (123) 456-7" << 0 << "1234567";
        QTest::newRow("delete forward on a literal keeps it") << "##-##" << false << "t:123|c:2|d"
                                                              << "12-3" << 2 << "123";

        // The dash comes with the 1, the first character past the letter group.
        QTest::newRow("two filters") << "AA-##" << true << "t:ab12"
                                     << "ab-12" << 5 << "ab12";
        // A place takes only what its own filter allows. The 1 would fit a later place but does
        // not skip ahead to it.
        QTest::newRow("digit refused where a letter belongs") << "AA-##" << true << "t:1"
                                                              << "" << 0 << "";
        // An empty mask turns filtering off, so letters and the space pass although the filter
        // allows digits only.
        QTest::newRow("no mask passes text through") << "" << false << "t:a1 b"
                                                     << "a1 b" << 4 << "a1 b";
    }
    // The last comparison makes sure that what the formatter remembers is what the field shows,
    // not just that the field is right.
    void edits() {
        QFETCH(QString, mask);
        QFETCH(bool, withLetters);
        QFETCH(QString, script);
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, unmasked);
        MaskTextInputFormatter formatter(withLetters ? lettersAndDigits : digits, mask);
        Field field(formatter);
        play(field, script);
        QCOMPARE(field.value().text, text);
        QCOMPARE(field.value().selectionStart, caret);
        QCOMPARE(field.value().selectionEnd, caret);
        QCOMPARE(formatter.getUnmaskedText(), unmasked);
        QCOMPARE(formatter.resultTextMasked(), text);
    }

    void defaultMaskIsFourDigits() {
        MaskTextInputFormatter formatter(digits);
        QCOMPARE(formatter.mask(), QStringLiteral("####"));
        // The length counts places for input, not characters: the phone mask below gives 10
        // although it is 18 characters long.
        QCOMPARE(formatter.maskLength(), 4);
        QCOMPARE(formatter.maskChars(), QList<QChar>{u'#'});
        MaskTextInputFormatter phone(digits, QStringLiteral("+7 (###) ###-##-##"));
        QCOMPARE(phone.maskLength(), 10);
    }

    // A longer PIN needs a longer mask; what was typed survives a change of mask.
    void updateMaskKeepsWhatWasEntered() {
        MaskTextInputFormatter formatter(digits);
        Field field(formatter);
        field.paste(QStringLiteral("123456"));
        QCOMPARE(field.value().text, QStringLiteral("1234"));

        formatter.updateMask(digits, QStringLiteral("######"));
        QCOMPARE(formatter.resultTextMasked(), QStringLiteral("1234"));
        QCOMPARE(formatter.getUnmaskedText(), QStringLiteral("1234"));
        // This field starts empty while the formatter still holds "1234". The paste must give
        // "123456"; joined on to the remembered digits it would give "123412".
        Field six(formatter);
        six.paste(QStringLiteral("123456"));
        QCOMPARE(six.value().text, QStringLiteral("123456"));
        QCOMPARE(six.caret(), 6);

        // Without a mask argument the default of four places comes back, and the six entered
        // digits are cut to the first four.
        formatter.updateMask(digits);
        QCOMPARE(formatter.mask(), QStringLiteral("####"));
        QCOMPARE(formatter.resultTextMasked(), QStringLiteral("1234"));
        QCOMPARE(formatter.getUnmaskedText(), QStringLiteral("1234"));

        // Entered digits hold no literals, even when one looks like the mask's "7".
        MaskTextInputFormatter phone(digits, QStringLiteral("+7 (###)"));
        Field phoneField(phone);
        phoneField.type(QStringLiteral("799"));
        QCOMPARE(phoneField.value().text, QStringLiteral("+7 (799"));
        // The formatter has to put the bare digits "799" into the new mask. Matched like a paste,
        // the first 7 could pass for the literal and leave "+7 (99".
        phone.updateMask(digits, QStringLiteral("+7 (###) ###"));
        QCOMPARE(phone.resultTextMasked(), QStringLiteral("+7 (799"));
        QCOMPARE(phone.getUnmaskedText(), QStringLiteral("799"));
    }

    void repeatedUpdateIsAnsweredWithTheShownValue() {
        MaskTextInputFormatter formatter(digits);
        const TextEditValue empty = TextEditValue::collapsed({}, 0);
        const TextEditValue typed = TextEditValue::collapsed(QStringLiteral("1a2"), 3);
        const TextEditValue shown = formatter.formatEditUpdate(empty, typed);
        QCOMPARE(shown.text, QStringLiteral("12"));
        // The toolkit may hand the same change again against what is shown now: taken as
        // new, the "2" would go in twice.
        QCOMPARE(formatter.formatEditUpdate(shown, typed), shown);
        QCOMPARE(formatter.getUnmaskedText(), QStringLiteral("12"));
    }

    void affinityIsKept() {
        MaskTextInputFormatter formatter(digits);
        // The third argument sets the upstream affinity, which the formatter has to carry over
        // into the value it builds.
        TextEditValue typed = TextEditValue::collapsed(QStringLiteral("1"), 1, true);
        QVERIFY(
            formatter.formatEditUpdate(TextEditValue::collapsed({}, 0), typed).affinityUpstream);
    }

    void clearForgetsEverything() {
        MaskTextInputFormatter formatter(digits);
        Field field(formatter);
        field.type(QStringLiteral("12"));
        formatter.clear();
        // Comparing with QString() holds for an empty string as well as a null one, so either
        // result passes.
        QCOMPARE(formatter.getUnmaskedText(), QString());
        QCOMPARE(formatter.resultTextMasked(), QString());
        // A field emptied by the program starts afresh.
        Field again(formatter);
        again.type(QStringLiteral("9"));
        QCOMPARE(again.value().text, QStringLiteral("9"));
    }

    // A huge paste of junk is refused in one pass and the field keeps working.
    void longPaste() {
        MaskTextInputFormatter formatter(digits);
        Field field(formatter);
        // The first four digits in the text are 4, 2, 7 and 7, found only after 200000 refused
        // characters. The remaining sevens have no place left.
        field.paste(QString(200000, u'x') + QStringLiteral("42") + QString(1000, u'7'));
        QCOMPARE(field.value().text, QStringLiteral("4277"));
        QCOMPARE(formatter.getUnmaskedText(), QStringLiteral("4277"));
    }

    void badPatternMatchesNothingAndIsLogged() {
        // Made before the formatter so that the log line about the pattern is there to be checked
        // at the end.
        TestServices services;
        // An unclosed bracket is not a valid regular expression. The place then accepts no
        // character, so the typed digits leave the field empty.
        MaskTextInputFormatter formatter({{u'#', QStringLiteral("[")}});
        Field field(formatter);
        field.type(QStringLiteral("12"));
        QCOMPARE(field.value().text, QString());
        QVERIFY(services.logContains(QStringLiteral("Неверный шаблон маски")));
    }
};

QTEST_GUILESS_MAIN(TestMaskTextInputFormatter)
#include "test_mask_text_input_formatter.moc"
