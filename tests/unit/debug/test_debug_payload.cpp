// The data inspector's rules without drawing: converting values, masking credentials, the
// shared text and the tree's rows, marks and opened lists.
#include <QAbstractItemModelTester>
#include <QtTest>

#include "views/debug/debug_payload.h"
#include "views/debug/widget_debug_data_model.h"

namespace {
// Single quotes keep the cases readable in C++ and become double quotes before parsing, so a test
// text cannot hold an apostrophe of its own. Malformed input throws from the parser and does not
// return an empty value.
ordered_json json(const char* text) {
    return ordered_json::parse(QString::fromUtf8(text).replace(u'\'', u'"').toStdString());
}

// Reads through the model's own data call, top to bottom, so a closed list contributes its own row
// but none of its children.
QStringList rows(const WidgetDebugDataModel& m, int role = WidgetDebugDataModel::PlainTextRole) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) out << m.data(m.index(r), role).toString();
    return out;
}

// Needs the complete row text, including the two spaces before a count, and gives -1 when no row
// equals it.
int rowOf(const WidgetDebugDataModel& m, const QString& text) {
    return int(rows(m).indexOf(text));
}

// Hands out its PIN unmasked, so whatever hides it in the output must be the payload's work and
// not the record's.
struct Record : JsonSerializableModel {
    ordered_json toJson() const override { return json("{'id': 7, 'settingsPin': '98765'}"); }
    QString typeName() const override { return QStringLiteral("Record"); }
};
}  // namespace

// Qt Test calls the private slots one by one. A slot with a _data twin runs once per row, and a
// failed check ends only the current row.
class TestDebugPayload : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Shows what one put makes of the top level of a JSON value: a line per key or element, with a
    // nested list or object kept as a single line that carries its element count.
    void valuesConvert_data() {
        QTest::addColumn<QString>("value");      // JSON, single quotes
        QTest::addColumn<QStringList>("shown");  // the item's values: name, or name: value
        QTest::newRow("empty list: no values") << "[]" << QStringList();
        QTest::newRow("object of two keys: two values, no line for the object")
            << "{'a': 1, 'b': 'x'}" << QStringList{"a: 1", "b: x"};
        // List elements have no names, so they take the item's name and a position counted from 1:
        // v gives v_1 and v_2. Square brackets count list elements, curly ones object keys.
        QTest::newRow("list of two lists")
            << "[[1, 2], []]" << QStringList{"v_1  [ 2 ]", "v_2  [ 0 ]"};
        QTest::newRow("nested object in a list") << "[{'k': null}]" << QStringList{"v_1  { 1 }"};
        // With no key and no position to name it, a bare value takes the item's name unchanged.
        QTest::newRow("neither list nor object: its text") << "null" << QStringList{"v: null"};
        QTest::newRow("number") << "12.5" << QStringList{"v: 12.5"};
        QTest::newRow("bool") << "true" << QStringList{"v: true"};
    }
    void valuesConvert() {
        QFETCH(QString, value);
        DebugPayload p(QStringLiteral("T"));
        p.put(QStringLiteral("v"), json(value.toUtf8().constData()));
        // An empty list still makes an item; it is the item's values that are empty.
        QCOMPARE(p.getItems().size(), size_t(1));
        QStringList shown;
        // A list's name already ends in its count, so appending a value would break the
        // comparison.
        for (const auto& v : p.getItems()[0].values)
            shown << (v->kind == DebugValue::Kind::list ? v->name : v->name + ": " + v->value);
        QTEST(shown, "shown");
    }

    // Each level appends its own position to the parent's name: rows holds rows_1, whose children
    // are rows_1_1 and rows_1_2. Looking at the children directly avoids opening the lists in a
    // model.
    void listChildrenAreNumbered() {
        DebugPayload p;
        p.put(QStringLiteral("rows"), json("[[1, 2], ['a']]"));
        const auto& first = p.getItems()[0].values[0];
        QCOMPARE(first->children.size(), size_t(2));
        QCOMPARE(first->children[0]->name, QStringLiteral("rows_1_1"));
        QCOMPARE(first->children[1]->value, QStringLiteral("2"));
    }

    // The name is the key. After a, b, a there are two items, and a keeps the first place with its
    // new value 3, so a repeated put does not reorder the display.
    void putAgainReplacesInPlace() {
        DebugPayload p;
        p.put(QStringLiteral("a"), QStringLiteral("1"));
        p.put(QStringLiteral("b"), QStringLiteral("2"));
        p.put(QStringLiteral("a"), QStringLiteral("3"));
        QCOMPARE(p.getItems().size(), size_t(2));
        QCOMPARE(p.getItems()[0].name, QStringLiteral("a"));
        QCOMPARE(p.getItems()[0].values[0]->value, QStringLiteral("3"));
    }

    // A secret can be recognised by its key, in snake or camel case and at any of the depths tried
    // here, or by its shape inside ordinary text, as with the bearer header.
    void secretsAreMasked_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("masked");  // how it shows
        // The mask is the same for every PIN: its length is no hint.
        QTest::newRow("settings PIN, six digits") << "{'settings_pin': '482916'}"
                                                  << "482916"
                                                  << "settings_pin: ***";
        QTest::newRow("settings PIN, two digits") << "{'settingsPin': '77'}"
                                                  << "77"
                                                  << "settingsPin: ***";
        QTest::newRow("password in a list") << "[{'password': 'hunter2-secret'}]"
                                            << "hunter2-secret"
                                            << "password: ***";
        QTest::newRow("access token") << "{'auth': {'access_token': 'eyJabc.def'}}"
                                      << "eyJabc.def"
                                      << "access_token: ***";
        QTest::newRow("bearer header inside a text")
            << "{'note': 'Authorization: Bearer abcdef123456'}"
            << "abcdef123456"
            << "note: Authorization: Bearer ***";
        // Two layers of quoting: json() turns the escaped single quotes into escaped double ones,
        // so the parser yields a string that is itself JSON. The expected line lacks the space
        // after the colon, because the inner JSON is written out afresh after masking.
        QTest::newRow("JSON text inside a text")
            << "{'raw': '{\\'refresh_token\\': \\'r-123456\\'}'}"
            << "r-123456"
            << "raw: {\"refresh_token\":\"***\"}";
    }
    // The empty search keeps everything, so a secret cannot be absent merely because its line was
    // filtered out.
    void secretsAreMasked() {
        QFETCH(QString, value);
        DebugPayload p(QStringLiteral("Screen"));
        p.put(QStringLiteral("data"), json(value.toUtf8().constData()));
        const QString text = p.toFilteredText(QString());
        QFETCH(QString, secret);
        QVERIFY2(!text.contains(secret), qPrintable(text));
        QFETCH(QString, masked);
        // A whole line, so a longer mask does not pass for it.
        QVERIFY2(text.split(u'\n').contains(masked), qPrintable(text));
    }

    // The record's PIN is masked by the key inside its JSON, while the plain text is masked by the
    // name it was put under. The id line proves that ordinary fields survive.
    void recordsAndSecretNamesMasked() {
        DebugPayload p;
        p.put(QStringLiteral("record"), Record());
        p.put(QStringLiteral("password"), QStringLiteral("plain-pass"));
        const QString text = p.toFilteredText(QString());
        QVERIFY(!text.contains(QStringLiteral("98765")));
        QVERIFY(!text.contains(QStringLiteral("plain-pass")));
        QVERIFY(text.contains(QStringLiteral("settingsPin: ***")));
        QVERIFY(text.contains(QStringLiteral("id: 7")));
    }

    // Every line starts with a break and each item repeats the payload title. In the first row the
    // blank line between the blocks is the empty list's own line, not a separator. The item names
    // order and dish can be searched but are not printed.
    void sharedText_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty search: everything")
            << ""
            << "\nT:\nid: 5\nlist  [ 2 ]:\nlist_1: a\nlist_2: b\n\nT:\nname: Борщ";
        // Every value stays, but a simple value that does not hold the search writes "".
        QTest::newRow("search in an item's name keeps all its values")
            << "ORDER"
            << "\nT:\n\nlist  [ 2 ]:\n\n\n";
        QTest::newRow("search in a value keeps that value only") << "борщ"
                                                                 << "\nT:\nname: Борщ";
        // At the item's top level a value without a match is dropped with its line, as id is here.
        // Inside a kept list it leaves a blank line instead, as list_1 does.
        QTest::newRow("search inside a list keeps the list, blanks the rest")
            << "b"
            << "\nT:\nlist  [ 2 ]:\n\nlist_2: b";
        QTest::newRow("no match: nothing") << "zzz"
                                           << "";
    }
    // All rows search the same two items and compare the entire text, so blank lines and line
    // breaks count as part of the format.
    void sharedText() {
        DebugPayload p(QStringLiteral("T"));
        p.put(QStringLiteral("order"), json("{'id': 5, 'list': ['a', 'b'], 'empty': []}"));
        p.put(QStringLiteral("dish"), json("{'name': 'Борщ'}"));
        QFETCH(QString, search);
        QTEST(p.toFilteredText(search), "text");
    }

    void treeMarksWithoutOpening() {
        auto p = std::make_shared<DebugPayload>(QStringLiteral("T"));
        p->put(QStringLiteral("order"), json("{'id': 5, 'items': [{'name': 'Чай'}]}"));
        p->put(QStringLiteral("other"), json("{'x': 1}"));
        WidgetDebugDataModel m;
        // Attached before the payload is set, so the tester also sees the changes that setPayload,
        // setSearchText and toggle announce.
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setPayload(std::shared_ptr<const DebugPayload>(p));
        QCOMPARE(rows(m), (QStringList{"order", "id: 5", "items  [ 1 ]", "other", "x: 1"}));

        m.setSearchText(QStringLiteral("ЧАЙ"));
        // Only inside the closed list: the list and its item are marked, nothing opens.
        QCOMPARE(m.rowCount(), 5);
        // The search is in capitals and the data is not, so these marks also depend on ignoring
        // case for Cyrillic. Row 3, the other item, has no match below it and must stay unmarked.
        const int list = rowOf(m, QStringLiteral("items  [ 1 ]"));
        QVERIFY(m.data(m.index(list), WidgetDebugDataModel::MarkedRole).toBool());
        QVERIFY(m.data(m.index(0), WidgetDebugDataModel::MarkedRole).toBool());
        QVERIFY(m.data(m.index(0), WidgetDebugDataModel::NameMarkedRole).toBool());
        QVERIFY(!m.data(m.index(3), WidgetDebugDataModel::MarkedRole).toBool());

        // Opening a list adds its direct children only, so reaching the matched text takes two
        // steps: row 2 reveals items_1 at row 3, and row 3 reveals the name at row 4.
        m.toggle(list);
        QCOMPARE(rows(m), (QStringList{"order", "id: 5", "items  [ 1 ]", "items_1  { 1 }", "other",
                                       "x: 1"}));
        m.toggle(list + 1);
        QCOMPARE(m.data(m.index(list + 2), WidgetDebugDataModel::DepthRole).toInt(), 2);
        QVERIFY(m.data(m.index(list + 2), WidgetDebugDataModel::HtmlRole)
                    .toString()
                    .contains(QStringLiteral("background-color:#f44336\">Чай</span>")));
        // Closing the outer list takes the rows of the still open inner one with it: 7 rows become
        // 5.
        m.toggle(list);
        QCOMPARE(m.rowCount(), 5);

        // A name that holds the search is highlighted itself, not marked.
        m.setSearchText(QStringLiteral("ord"));
        QVERIFY(!m.data(m.index(0), WidgetDebugDataModel::NameMarkedRole).toBool());
        QVERIFY(m.data(m.index(0), WidgetDebugDataModel::HtmlRole).toString().contains(u"#f44336"));
        m.setSearchText(QString());
        QVERIFY(!m.data(m.index(0), WidgetDebugDataModel::MarkedRole).toBool());
    }

    // The tree and every walk over it (search, shared text) stop at the depth outside data is
    // read with; what lies deeper is one marked value.
    void deepValuesAreCut() {
        // array() forces a new one-element list at each step; plain braces around a single JSON
        // value may be read as a copy, which would add no depth.
        ordered_json deep = "bottom";
        for (int i = 0; i < 1000; ++i) deep = ordered_json::array({deep});
        DebugPayload payload(QStringLiteral("Deep"));
        payload.put(QStringLiteral("value"), deep);
        const QString text = payload.toFilteredText(QString());
        QVERIFY(text.contains(QStringLiteral("… [глубже 64 уровней]")));
        QVERIFY(!text.contains(QStringLiteral("bottom")));
        QCOMPARE(text.count(u'\n'), 1 + 64);  // the title, then a line per level kept
        // The search agrees with the display: text below the cut is not found, so a match cannot
        // point at something the reader is unable to open.
        QVERIFY(payload.toFilteredText(QStringLiteral("bottom")).isEmpty());
    }

    // The text is escaped while the highlight tags stay real markup, and each match keeps its own
    // letter case. With an empty search no tags are added, but line breaks still become br.
    void highlightEscapesAndMarksEveryOccurrence() {
        QCOMPARE(debugHighlightHtml(QStringLiteral("a<b>GET get"), QStringLiteral("get")),
                 QStringLiteral("a&lt;b&gt;<span style=\"background-color:#f44336\">GET</span> "
                                "<span style=\"background-color:#f44336\">get</span>"));
        QCOMPARE(debugHighlightHtml(QStringLiteral("x\ny"), QString()), QStringLiteral("x<br>y"));
    }
};

// Supplies main with an application object. The class is declared in a .cpp, so its moc output has
// to be included after it, or the meta-object would be missing at link time.
QTEST_MAIN(TestDebugPayload)
#include "test_debug_payload.moc"
