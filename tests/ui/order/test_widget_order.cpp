/*
 * Feeds JSON orders to a real order panel and checks what it draws: title, rows, modifiers, split
 * products, the price column, the loyalty block, totals, scrolling and service buttons. The panel
 * tests set a context if they need one, call show() and then find items by objectName. Setting
 * another context on a shown panel updates it in place, which the tests of changed lines and of
 * scrolling build on. Price cells report their widths to a controller, and the column gets its
 * final width once the expected number of reports is in.
 */
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

#include "order_panel_fixture.h"
#include "views/texts.h"

// Refers to the static QML plugin so that the linker keeps it and its types reach the engine.
Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
// Four lines: one with modifiers, one split, one with a long name and one with a fractional
// quantity. OrderPanel::context turns each single quote into a double one, so no text in here may
// hold an apostrophe. The client entry is cut out word for word by richOrderInEveryPresetAndTheme,
// so change both together.
const char* kRichOrder =
    "{'orderOpened': true, 'roundingRule': 'Down', 'order': {'id': 'o-1', 'number': '42',"
    " 'status': 'New', 'discountAmount': 150.5,"
    " 'client': {'name': 'Анна', 'surname': 'Петрова'},"
    " 'loyalty': {'loyaltyEnabled': true, 'bonusEarnEnabled': true, 'promotionsApplied': 2,"
    "   'orderPointsEarned': 1250, 'orderPointsSpent': 100},"
    " 'orderItems': ["
    "  {'primary': {'name': 'Маргарита [35 см]', 'quantity': 1, 'price': 650, 'cost': 650,"
    "    'modifiers': [{'name': 'Сырный борт', 'quantity': 1, 'price': 90, 'cost': 90},"
    "                  {'name': 'Без лука', 'quantity': 0, 'price': 0, 'cost': 0},"
    "                  {'name': 'Орегано', 'quantity': 1, 'price': 0, 'cost': 0}]}},"
    "  {'primary': {'name': 'Пицца [половинки] Пополам', 'quantity': 1, 'price': 0, 'cost': 0},"
    "   'secondary': {'name': 'Пепперони', 'quantity': 1, 'price': 380, 'cost': 380,"
    "     'modifiers': [{'name': 'Халапеньо', 'quantity': 2, 'price': 30, 'cost': 60}]}},"
    "  {'primary': {'name': 'Очень длинное название напитка, которое не помещается в одну "
    "строку панели заказа', 'quantity': 2, 'price': 1500, 'cost': 3000}},"
    "  {'primary': {'name': 'Чай', 'quantity': 0.5, 'price': 90, 'cost': 45}}]}}";

// Expected names follow the design in force, so the same check works whether or not it asks for
// capitals.
QString upperIfCaps(const QString& text) {
    return Texts::instance()->caps() ? text.toUpper() : text;
}
}  // namespace

class TestWidgetOrder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noContextShowsAnEmptyOrder() {
        QmlWarnings warnings;
        OrderPanel p;
        QVERIFY(p.show());
        QCOMPARE(p.text("WidgetOrder_titleText"), Texts::instance()->upper("orderTitle"));
        QVERIFY(p.all("WidgetOrderItem").isEmpty());
        QVERIFY(!p.item("WidgetOrder_loyalty")->isVisible());
        QCOMPARE(p.text("WidgetOrderSummary_cost"), QStringLiteral("0"));
        QCOMPARE(p.text("WidgetOrderSummary_discount"), QStringLiteral("0"));
        QCOMPARE(p.text("WidgetOrderSummary_points"), QStringLiteral("0"));
        // Only the total carries the currency; the other three sums are bare numbers.
        QCOMPARE(p.text("WidgetOrderSummary_total"), QStringLiteral("0 ₽"));
        QVERIFY(!p.item("orderServiceButtons")->isVisible());
        QVERIFY(!p.item("WidgetOrder_staleBadge")->isVisible());
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void titleCarriesTheNumber_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("suffix");
        // The value is a piece of JSON with its own comma, so the empty row leaves the key out
        // altogether instead of sending an empty number. The suffix brings the space that parts it
        // from the title.
        QTest::newRow("number") << "'number': '42',"
                                << " 42";
        QTest::newRow("no number") << ""
                                   << "";
    }
    void titleCarriesTheNumber() {
        QFETCH(QString, number);
        QFETCH(QString, suffix);
        QmlWarnings warnings;
        OrderPanel p;
        p.setContext(QStringLiteral("{'order': {'id': 'o', %1 'status': 'New', 'orderItems': [],"
                                    " 'loyalty': {}, 'discountAmount': 0}}")
                         .arg(number));
        QVERIFY(p.show());
        QCOMPARE(p.text("WidgetOrder_titleText"), Texts::instance()->upper("orderTitle") + suffix);
        // Title bar: 80 high on general, the text in basic_3.
        QCOMPARE(p.item("WidgetOrder_title")->height(), 80.0);
        QCOMPARE(p.color("WidgetOrder_title"), roleColor("general"));
        QCOMPARE(p.color("WidgetOrder_titleText"), roleColor("basic_3"));
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void productRows_data() {
        // The quantity is text that goes into the JSON without quotes and so arrives as a number.
        // An empty shownQuantity means that the label must be hidden.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("shownQuantity");
        QTest::newRow("bracket at the end") << "Маргарита [35 см]"
                                            << "1"
                                            << "Маргарита"
                                            << "";
        // The bracket goes together with the spaces on both sides, so the two words around it are
        // joined.
        QTest::newRow("bracket between words") << "Пицца [большая] Маргарита"
                                               << "2"
                                               << "ПиццаМаргарита"
                                               << "2";
        // A fractional quantity is drawn with two decimals, a whole one with none.
        QTest::newRow("half a portion") << "Чай"
                                        << "0.5"
                                        << "Чай"
                                        << "0.50";
        QTest::newRow("several brackets") << "[акция] Суп [300 г]"
                                          << "1"
                                          << "Суп"
                                          << "";
    }
    void productRows() {
        QFETCH(QString, name);
        QFETCH(QString, quantity);
        QFETCH(QString, shownName);
        QFETCH(QString, shownQuantity);
        QmlWarnings warnings;
        OrderPanel p;
        p.setContext(QStringLiteral("{'order': {'id': 'o', 'status': 'New', 'loyalty': {},"
                                    " 'discountAmount': 0, 'orderItems': [{'primary': {'name':"
                                    " '%1', 'quantity': %2, 'price': 1200, 'cost': 1200}}]}}")
                         .arg(name, quantity));
        QVERIFY(p.show());
        QCOMPARE(p.text("WidgetOrderItem_name"), upperIfCaps(shownName));
        QCOMPARE(p.item("WidgetOrderItem_quantity")->isVisible(), !shownQuantity.isEmpty());
        // The text of a hidden label is left open; it is compared only where the label shows.
        if (!shownQuantity.isEmpty()) QCOMPARE(p.text("WidgetOrderItem_quantity"), shownQuantity);
        // Thousands are parted by a no-break space, so 1200 stays on one line. The currency is an
        // item of its own and brings its own leading space.
        QCOMPARE(p.item("WidgetOrderItem_price")->property("text").toString(),
                 QStringLiteral("1\u00A0200"));
        QCOMPARE(p.text("WidgetOrderPriceCell_currency"), QStringLiteral(" ₽"));
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void upperCaseNameDropsTheBracket() {
        QmlWarnings warnings;
        OrderPanel p;
        // The literal below is in capitals, so the test makes sense only while this holds.
        QVERIFY(Texts::instance()->caps());  // the default design asks for capitals
        p.setContext(kRichOrder);
        QVERIFY(p.show());
        QCOMPARE(p.all("WidgetOrderItem_name").first()->property("text").toString(),
                 QStringLiteral("МАРГАРИТА"));
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void modifiersAndSplitLines() {
        QmlWarnings warnings;
        OrderPanel p;
        p.setContext(kRichOrder);
        QVERIFY(p.show());
        const auto rows = p.all("WidgetOrderItem");
        QCOMPARE(rows.size(), 4);
        // Line dividers stand between lines only.
        const auto dividers = p.all("WidgetOrder_lineDivider");
        // Four lines give 4 - 1 = 3 dividers. Only visible ones are counted, so it does not matter
        // whether a surplus one is hidden or not built at all.
        QCOMPARE(std::count_if(dividers.begin(), dividers.end(),
                               [](QQuickItem* d) { return d->isVisible(); }),
                 3);

        // First line: three modifiers; quantity 0 is a name alone, cost 0 has no plus sign.
        const auto first = allNamed(rows[0], "WidgetOrderModifier");
        QCOMPARE(first.size(), 3);
        QCOMPARE(findNamed(rows[0], "WidgetOrderModifiers_heading")->property("text").toString(),
                 Texts::instance()->text("orderModifiersTitle"));
        // Gives a null string for a row without a price cell, so that a missing cell fails the
        // comparison instead of crashing the test.
        const auto modifierPrice = [](QQuickItem* row) {
            auto* cell = findNamed(row, "WidgetOrderModifier_price");
            return cell ? cell->property("text").toString() : QString();
        };
        QCOMPARE(modifierPrice(first[0]), QStringLiteral("+ 90"));
        QCOMPARE(findNamed(first[0], "WidgetOrderModifier_quantity")->property("text").toString(),
                 QStringLiteral("1"));
        // With quantity 0 the price cell is not built at all, while the quantity label exists but
        // is hidden; hence the two kinds of check.
        QVERIFY(!findNamed(first[1], "WidgetOrderModifier_price"));
        QVERIFY(!findNamed(first[1], "WidgetOrderModifier_quantity")->isVisible());
        QCOMPARE(findNamed(first[1], "WidgetOrderModifier_name")->property("text").toString(),
                 upperIfCaps(QStringLiteral("Без лука")));
        // Quantity 1 at cost 0 does get a price cell, so it counts in the price column, unlike the
        // modifier before it.
        QCOMPARE(modifierPrice(first[2]), QStringLiteral("0"));
        // Colours: a positive modifier price in dark_1 (basic), a zero one in dark_1.
        QCOMPARE(
            findNamed(first[0], "WidgetOrderPriceCell_value")->property("color").value<QColor>(),
            roleColor("dark_1"));

        // Second line: split; the name row has no price, both halves have one.
        QVERIFY(p.state()->lines()[1].toMap()[QStringLiteral("split")].toBool());
        const auto halves = allNamed(rows[1], "WidgetOrderItem_half");
        QCOMPARE(halves.size(), 2);
        const auto names = allNamed(rows[1], "WidgetOrderItem_name");
        // The name of the row comes first, then one name for each half, so index 2 is the second
        // half.
        QCOMPARE(names.size(), 3);
        QCOMPARE(names[0]->property("text").toString(), upperIfCaps("ПиццаПополам"));
        QCOMPARE(names[2]->property("text").toString(), upperIfCaps("Пепперони"));
        // One price for each half; the first half shows one even though its cost is 0.
        QCOMPARE(allNamed(rows[1], "WidgetOrderItem_price").size(), 2);
        QCOMPARE(allNamed(halves[1], "WidgetOrderModifier").size(), 1);
        // The sum shown is the cost and not the unit price: 2 x 30 = 60.
        QCOMPARE(modifierPrice(allNamed(halves[1], "WidgetOrderModifier").first()),
                 QStringLiteral("+ 60"));
        // Long names wrap inside their share of the row.
        auto* longName = allNamed(rows[2], "WidgetOrderItem_name").first();
        QVERIFY(longName->property("lineCount").toInt() > 1);
        QVERIFY(longName->width() < rows[2]->width());
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void emptySecondaryIsAnOrdinaryLine() {
        QmlWarnings warnings;
        OrderPanel p;
        p.setContext(
            "{'order': {'id': 'o', 'status': 'New', 'loyalty': {}, 'discountAmount': 0,"
            " 'orderItems': [{'primary': {'name': 'Суп', 'quantity': 1, 'price': 300, 'cost': 300,"
            "   'modifiers': [{'name': 'Хлеб', 'quantity': 1, 'price': 20, 'cost': 20}]},"
            "  'secondary': {'name': '', 'quantity': 1, 'price': 0, 'cost': 0}}]}}");
        QVERIFY(p.show());
        // A secondary product with an empty name does not split the line, although the key is
        // there.
        QVERIFY(!p.state()->lines()[0].toMap()[QStringLiteral("split")].toBool());
        QVERIFY(p.all("WidgetOrderItem_half").isEmpty());
        // Just the price of the primary product; the nameless secondary gets no cell for its zero.
        QCOMPARE(p.all("WidgetOrderItem_price").size(), 1);
        // The product's own modifiers follow the line's.
        QCOMPARE(p.all("WidgetOrderModifier").size(), 1);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void priceColumnCompletesAfterOnePass_data() {
        QTest::addColumn<QString>("items");
        // The number of price cells that have to report before the column width is settled.
        QTest::addColumn<int>("cells");
        QTest::newRow("three lines")
            << "{'primary': {'name': 'А', 'quantity': 1, 'price': 5, 'cost': 5}},"
               "{'primary': {'name': 'Б', 'quantity': 1, 'price': 1234567, 'cost': 1234567}},"
               "{'primary': {'name': 'В', 'quantity': 1, 'price': 99, 'cost': 99}}"
            << 3;
        // Two products and one modifier make 3. The modifier with quantity 0 has no price cell,
        // and counting it would leave the controller waiting for a report that does not come.
        QTest::newRow("product-level modifiers")
            << "{'primary': {'name': 'А', 'quantity': 1, 'price': 5, 'cost': 5, 'modifiers':"
               " [{'name': 'м', 'quantity': 1, 'price': 1234567, 'cost': 1234567},"
               "  {'name': 'н', 'quantity': 0, 'price': 0, 'cost': 0}]}},"
               "{'primary': {'name': 'Б', 'quantity': 1, 'price': 9, 'cost': 9}}"
            << 3;
        // Two halves, the modifier inside the first half and the modifier of the line itself make
        // 4. The heading row of a split product has no price and adds nothing.
        QTest::newRow("split halves with modifiers")
            << "{'primary': {'name': 'П', 'quantity': 1, 'price': 0, 'cost': 0, 'modifiers':"
               " [{'name': 'м', 'quantity': 1, 'price': 10, 'cost': 10}]},"
               " 'secondary': {'name': 'Q', 'quantity': 1, 'price': 1234567, 'cost': 1234567},"
               " 'modifiers': [{'name': 'л', 'quantity': 1, 'price': 1, 'cost': 1}]}"
            << 4;
    }
    void priceColumnCompletesAfterOnePass() {
        QFETCH(QString, items);
        QFETCH(int, cells);
        QmlWarnings warnings;
        OrderPanel p;
        p.setContext(QStringLiteral("{'order': {'id': 'o', 'status': 'New', 'loyalty': {},"
                                    " 'discountAmount': 0, 'orderItems': [%1]}}")
                         .arg(items));
        QVERIFY(p.show());
        auto* controller = p.controller();
        // The expected number comes from the order and is known at once, while the reports arrive
        // as the cells are laid out.
        QCOMPARE(controller->expectedCount(), cells);
        QTRY_VERIFY(controller->isComplete());
        QCOMPARE(controller->reportedCount(), cells);
        const double widest = controller->maxWidth();
        QVERIFY(widest > 70);  // "1 234 567 ₽" is wider than the first pass's minimum
        // The width is formatted with QString::number's default precision here, so the log line
        // has to be written in the same form to match.
        QVERIFY(p.services.logContains(
            QStringLiteral("Orders fullCreated maxWidth[%1]").arg(QString::number(widest))));
        // Second drawing: every price cell as wide as the widest, right edges in one column.
        auto priceCells = p.all("WidgetOrderItem_price") + p.all("WidgetOrderModifier_price");
        QCOMPARE(priceCells.size(), cells);
        // Scene coordinates are used because product and modifier cells sit at different depths of
        // the item tree.
        const double right = priceCells.first()->mapToScene(QPointF(widest, 0)).x();
        for (QQuickItem* cell : priceCells) {
            QTRY_COMPARE(cell->width(), widest);
            QCOMPARE(cell->mapToScene(QPointF(cell->width(), 0)).x(), right);
        }
        // The column computed from the price style is as wide as the widest drawn price.
        double drawn = 0;
        // Implicit widths do not depend on the width given to the cell, so they still tell the
        // natural size of each price after the column has been stretched.
        for (QQuickItem* cell : priceCells) {
            drawn = std::max(drawn,
                             findNamed(cell, "WidgetOrderPriceCell_value")->implicitWidth() +
                                 findNamed(cell, "WidgetOrderPriceCell_currency")->implicitWidth());
        }
        // The column may be up to a pixel wider than the widest price but not narrower, or that
        // price would not fit.
        QVERIFY2(widest >= drawn && widest - drawn < 1.0,
                 qPrintable(QStringLiteral("column %1, widest drawn %2").arg(widest).arg(drawn)));
        // Drawn cells do not report again.
        QCOMPARE(controller->reportedCount(), cells);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void widthControllerRules() {
        // Declared before the controller, so that the log it writes to outlives it.
        TestServices services;
        WidgetOrderItemPriceWidthController c;
        QSignalSpy completed(&c, &WidgetOrderItemPriceWidthController::completed);
        QCOMPARE(c.minWidth(), 70.0);
        c.setExpectedCount(2);
        // First of two reports: the width is noted, but the minimum stays at 70 until the count is
        // full.
        c.checkWidth(50);
        QVERIFY(!c.isComplete());
        QCOMPARE(c.minWidth(), 70.0);
        // A width of 0 counts as a report without widening anything. The second report completes
        // the pass, and the minimum becomes max(50, 0) = 50, below the starting 70.
        c.checkWidth(0);
        QVERIFY(c.isComplete());
        QCOMPARE(c.minWidth(), 50.0);
        QCOMPARE(completed.size(), 1);
        c.checkWidth(500);  // after completion: ignored
        QCOMPARE(c.maxWidth(), 50.0);
        QCOMPARE(c.reportedCount(), 2);
        // A reset allows a new pass: the count is back at 0 and the minimum at 70, so reports are
        // taken again.
        c.reset();
        QCOMPARE(c.expectedCount(), 0);
        QCOMPARE(c.minWidth(), 70.0);
        // Nothing measured: the log says so and the minimum stays.
        c.setExpectedCount(1);
        c.checkWidth(0);
        QVERIFY(services.logContains(QStringLiteral("Orders fullCreated maxWidth[null]")));
        QCOMPARE(c.minWidth(), 70.0);
    }

    // A change of the lines alone (same totals, same loyalty) leaves the title, the loyalty
    // boxes and the summary bound as they are; the line model changes only the rows concerned.
    void lineOnlyChangeLeavesTheSummaryAlone_data() {
        // `after` replaces the middle of three lines; the lines around it stay the same, so any
        // other row that changes is a mistake.
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("summaryNotifies");
        QTest::newRow("a line renamed") << "{'primary': {'name': 'Суп дня', 'quantity': 1, "
                                           "'price': 300, 'cost': 300}}"
                                        << false;
        QTest::newRow("a modifier added at no cost")
            << "{'primary': {'name': 'Суп', 'quantity': 1, 'price': 300, 'cost': 300, "
               "'modifiers': [{'name': 'Без соли', 'quantity': 1, 'price': 0, 'cost': 0}]}}"
            << false;
        // The counter-check: a dearer line changes the cost and the total.
        QTest::newRow("a dearer line") << "{'primary': {'name': 'Суп', 'quantity': 1, "
                                          "'price': 350, 'cost': 350}}"
                                       << true;
    }
    void lineOnlyChangeLeavesTheSummaryAlone() {
        QFETCH(QString, after);
        QFETCH(bool, summaryNotifies);
        QmlWarnings warnings;
        OrderPanel p;
        // Kept as a template: arg() returns a new string, so the same text serves for the order
        // before and after the change.
        const QString order = QStringLiteral(
            "{'order': {'id': 'o', 'number': '7', 'status': 'New', 'discountAmount': 10,"
            " 'loyalty': {'loyaltyEnabled': true, 'bonusEarnEnabled': true, 'promotionsApplied': 1,"
            "  'orderPointsEarned': 30, 'orderPointsSpent': 5}, 'orderItems': ["
            "  {'primary': {'name': 'Чай', 'quantity': 1, 'price': 90, 'cost': 90}}, %1,"
            "  {'primary': {'name': 'Хлеб', 'quantity': 1, 'price': 20, 'cost': 20}}]}}");
        p.setContext(
            order.arg("{'primary': {'name': 'Суп', 'quantity': 1, 'price': 300, 'cost': 300}}"));
        QVERIFY(p.show());

        // Every property of the panel's state that the title, the boxes or the summary bind.
        WidgetOrderState* state = p.state();
        const QMetaObject* meta = state->metaObject();
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        QStringList names;
        // Starting at the offset skips the properties inherited from the base class. Going through
        // the meta-object means that a property added later with one of these three signals is
        // watched too.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QByteArray signal = property.notifySignal().name();
            if (signal != "titleChanged" && signal != "loyaltyChanged" &&
                signal != "summaryChanged")
                continue;
            // Spies are QObjects and cannot be copied or moved, so the vector holds pointers.
            // Properties that share a signal get a spy each, and one emission is then counted
            // several times.
            spies.push_back(std::make_unique<QSignalSpy>(state, property.notifySignal()));
            names << QString::fromLatin1(property.name());
        }
        // Guards the filter above: with no spies at all, the rows that expect silence would pass
        // without testing anything.
        QVERIFY(names.contains("costText") && names.contains("pointsEarned") &&
                names.contains("titleText") && names.contains("totalValue"));
        // Created after the first context is in place, so the filling of the model is not counted.
        QSignalSpy rowsChanged(state->lineModel(), &QAbstractItemModel::dataChanged);
        QSignalSpy rowsInserted(state->lineModel(), &QAbstractItemModel::rowsInserted);
        QSignalSpy rowsRemoved(state->lineModel(), &QAbstractItemModel::rowsRemoved);

        // The spies are read straight after this call with no event loop between, so the change
        // has to reach the state and the model within it.
        p.setContext(order.arg(after));

        int notified = 0;
        for (const auto& spy : spies) notified += int(spy->size());
        // Only whether there was a signal matters, since shared signals make the sum itself
        // meaningless.
        QCOMPARE(notified > 0, summaryNotifies);
        // Only the middle line changed: one row changed (or, renamed, one went and one came).
        QCOMPARE(rowsChanged.size() + rowsInserted.size(), 1);
        // For an insertion the second argument is the first new row; for a change the first
        // argument is the index of the top left cell.
        const int row = rowsChanged.isEmpty() ? rowsInserted.first()[1].toInt()
                                              : rowsChanged.first()[0].value<QModelIndex>().row();
        QCOMPARE(row, 1);
        // None of either when the row is changed in place, one of each when it is replaced; so the
        // model still has three rows.
        QCOMPARE(rowsRemoved.size(), rowsInserted.size());
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    // Lines, a gap, the loyalty block, a gap, the summary: with the block off both gaps stay.
    void theGapsAroundTheLoyaltyBlockStayWhenItIsOff() {
        // Turns a height inside an item into window coordinates, so that edges of items with
        // different parents can be subtracted.
        const auto sceneY = [](QQuickItem* i, double at) { return i->mapToScene({0, at}).y(); };
        double withBlock[2] = {}, without = 0;
        // Each pass builds a panel of its own; only the measured distances outlive the loop and
        // are compared after it.
        for (const bool enabled : {true, false}) {
            QmlWarnings warnings;
            OrderPanel p;
            p.setContext(QStringLiteral(
                             "{'order': {'id': 'o', 'status': 'New', 'loyalty': {'loyaltyEnabled': "
                             "%1}, 'orderItems': [{'primary': {'name': 'Чай', 'quantity': 1, "
                             "'price': 90, 'cost': 90}}]}}")
                             .arg(enabled ? "true" : "false"));
            QVERIFY(p.show(484, 768));
            QQuickItem* list = p.item("WidgetOrder_list");
            QQuickItem* loyalty = p.item("WidgetOrder_loyalty");
            QQuickItem* summary = p.item("WidgetOrderSummary");
            QTRY_VERIFY(list && loyalty && summary && loyalty->isVisible() == enabled);
            const double listEnd = sceneY(list, list->height());
            if (enabled) {
                withBlock[0] = sceneY(loyalty, 0) - listEnd;
                withBlock[1] = sceneY(summary, 0) - sceneY(loyalty, loyalty->height());
            } else {
                without = sceneY(summary, 0) - listEnd;
            }
            GS_VERIFY_NO_QML_WARNINGS(warnings);
        }
        // If the gaps were zero, the two comparisons below would hold without showing anything.
        QVERIFY(withBlock[0] > 0);
        QCOMPARE(withBlock[1], withBlock[0]);
        // With the block off the summary moves up by the height of the block alone, and the
        // distance left is the sum of the two gaps.
        QCOMPARE(without, withBlock[0] + withBlock[1]);
    }

    void newLineScrollsIntoView() {
        QmlWarnings warnings;
        OrderPanel p;
        // `count` lines "<name> 0", "<name> 1", ...
        const auto lines = [](const QString& name, int count) {
            QString out;
            for (int i = 0; i < count; ++i)
                out += QStringLiteral(
                           "{'primary': {'name': '%1 %2', 'quantity': 1, 'price': 100,"
                           " 'cost': 100}},")
                           .arg(name)
                           .arg(i);
            return out;
        };
        QString items = lines(QStringLiteral("Блюдо"), 20);
        const QString order = QStringLiteral(
            "{'order': {'id': 'o', 'status': 'New', 'loyalty':"
            " {}, 'discountAmount': 0, 'orderItems': [%1]}}");
        // chopped() returns a copy, so `items` still ends in the comma needed for the new line
        // further down.
        p.setContext(order.arg(items.chopped(1)));
        QVERIFY(p.show(484, 600));
        auto* list = p.item("WidgetOrder_list");
        // The list's content starts at originY, which a list view moves as it estimates the
        // height of rows it has not built.
        const auto atEnd = [&] {
            // For example, with contentHeight 1600, height 400 and originY -50 the end is 1200,
            // reached at contentY 1150. A list that fits its space counts as not at its end, so
            // the test fails if nothing overflows.
            const double end = list->property("contentHeight").toDouble() - list->height();
            return end > 0 && qAbs(list->property("contentY").toDouble() -
                                   list->property("originY").toDouble() - end) < 0.5;
        };
        // The numbers atEnd works with, as the message of a failed wait.
        const auto where = [&] {
            return QStringLiteral("contentY %1, originY %2, contentHeight %3, height %4")
                .arg(list->property("contentY").toDouble())
                .arg(list->property("originY").toDouble())
                .arg(list->property("contentHeight").toDouble())
                .arg(list->height())
                .toLocal8Bit();
        };
        // The line named `text` lies wholly inside the visible part of the list.
        const auto shown = [&](const QString& text) {
            QList<QQuickItem*> named;
            for (QQuickItem* name : p.all("WidgetOrderItem_name")) {
                if (name->property("text").toString() == upperIfCaps(text)) named << name;
            }
            // No match means that the row is not built yet, and several would make the answer
            // unclear. Both cases count as not shown, and the wait goes on.
            if (named.size() != 1) return false;
            const QRectF inside = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
            return inside.contains(named.first()->mapRectToScene(named.first()->boundingRect()));
        };
        QTRY_VERIFY2(atEnd(), where().constData());
        // Closes the list without a comma, as it is now the last line.
        items += QStringLiteral(
            "{'primary': {'name': 'Новое блюдо', 'quantity': 1, 'price': 100,"
            " 'cost': 100}}");
        p.setContext(order.arg(items));
        // Once the frame with the new line is drawn, the list slides to its end.
        QTRY_VERIFY2(shown(QStringLiteral("Новое блюдо")) && atEnd(), where().constData());
        // 21 lines, but only the rows in and near the visible part are built.
        QCOMPARE(p.state()->lineModel()->rowCount(), 21);
        QVERIFY(p.all("WidgetOrderItem").size() < 21);

        // Another order of 300 lines: the list goes the long way to its newest line (jumping
        // most of it), and ends there.
        p.setContext(order.arg(lines(QStringLiteral("Другое"), 300).chopped(1)));
        QTRY_VERIFY2(shown(QStringLiteral("Другое 299")) && atEnd(), where().constData());
        QVERIFY(p.all("WidgetOrderItem").size() < 30);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void richOrderInEveryPresetAndTheme_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("client");
        // Three presets, two themes and a client or none make 12 rows. The row name, such as
        // "basic-light-client", also ends up in the name of the screenshot.
        for (const char* preset : {"basic", "classic", "modern"}) {
            for (const char* theme : {"light", "dark"}) {
                for (bool client : {true, false}) {
                    QTest::addRow("%s-%s-%s", preset, theme, client ? "client" : "anonymous")
                        << preset << theme << client;
                }
            }
        }
    }
    void richOrderInEveryPresetAndTheme() {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(bool, client);
        QmlWarnings warnings;
        // The temporary byte arrays live until the constructor returns, and it copies the text, so
        // the raw pointers are good for long enough.
        OrderPanel p(preset.toLatin1().constData(), theme.toLatin1().constData());
        QString context = QString::fromUtf8(kRichOrder);
        // Must match the text in kRichOrder exactly, spaces included; otherwise nothing is removed
        // and the label check for the anonymous guest fails.
        if (!client)
            context.remove(QStringLiteral(" 'client': {'name': 'Анна', 'surname': 'Петрова'},"));
        p.setContext(context);
        QVERIFY(p.show(484, 900));
        QCOMPARE(p.all("WidgetOrderItem").size(), 4);
        QTRY_VERIFY(p.controller()->isComplete());
        // Three for the first line (its modifier with quantity 0 has none), three for the split
        // one, and one each for the long name and the fractional quantity: 3 + 3 + 1 + 1 = 8.
        QCOMPARE(p.controller()->reportedCount(), 8);
        QCOMPARE(
            p.text("WidgetOrder_bonusesLabel"),
            Texts::instance()->upper(client ? "orderFutureBonuses" : "orderFutureBonusesAnonym"));
        // 650 + 90 + 380 + 60 + 3000 + 45 = 4225; less 150.5 and 100 points, rounded down.
        QCOMPARE(p.text("WidgetOrderSummary_cost"), QStringLiteral("4\u00A0225"));
        // The discount keeps its two decimals and is led by a long dash instead of a minus.
        QCOMPARE(p.text("WidgetOrderSummary_discount"), QStringLiteral("—150.50"));
        QCOMPARE(p.text("WidgetOrderSummary_points"), QStringLiteral("100"));
        // 4225 - 150.5 - 100 = 3974.5, which the rounding rule "Down" in the order turns into
        // 3974. The total groups its thousands with a dot, unlike the cost above.
        QCOMPARE(p.text("WidgetOrderSummary_total"), QStringLiteral("3.974 ₽"));
        QCOMPARE(p.text("WidgetOrder_bonusesValue"), QStringLiteral("+ 1 250"));
        p.screenshot(QStringLiteral("order-rich-") + QString::fromLatin1(QTest::currentDataTag()));
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void staleOrderDimsTheTotals() {
        QmlWarnings warnings;
        OrderPanel p;
        p.setContext(kRichOrder);
        QVERIFY(p.show());
        QVERIFY(!p.item("WidgetOrder_staleBadge")->isVisible());
        QCOMPARE(p.item("WidgetOrder_lower")->opacity(), 1.0);
        // Set from outside on the panel. The checks that follow do not wait, so badge and opacity
        // have to change at once and without an animation.
        p.panel->setProperty("stale", true);
        QVERIFY(p.item("WidgetOrder_staleBadge")->isVisible());
        QCOMPARE(p.text("WidgetOrder_staleText"), QStringLiteral("Обновление…"));
        QCOMPARE(p.item("WidgetOrder_lower")->opacity(), 0.4);
        // Only the lower part dims: the list keeps its full opacity and all four lines.
        QCOMPARE(p.item("WidgetOrder_list")->opacity(), 1.0);
        QCOMPARE(p.all("WidgetOrderItem").size(), 4);
        p.screenshot(QStringLiteral("order-stale"));
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }

    void serviceButtons() {
        QmlWarnings warnings;
        OrderPanel p;
        QVERIFY(p.show());
        // The signal is not a member of QQuickItem, the type of the pointer here, so the spy needs
        // the string form.
        QSignalSpy settings(p.panel, SIGNAL(settingsTapped()));
        // The buttons are hidden by default, as noContextShowsAnEmptyOrder checks.
        p.panel->setProperty("showServiceControls", true);
        auto* button = p.item("orderSettingsButton");
        QVERIFY(button->isVisible());
        QCOMPARE(button->width(), 32.0);
        QCOMPARE(button->property("color").value<QColor>(), roleColor("basic_1"));
        QCOMPARE(p.item("orderDebugButton")->property("color").value<QColor>(),
                 roleColor("basic_1"));
        // The click goes to the window and so needs window coordinates; 16 is half of the button's
        // width of 32.
        QTest::mouseClick(p.window, Qt::LeftButton, {},
                          button->mapToScene(QPointF(16, 16)).toPoint());
        QTRY_COMPARE(settings.size(), 1);
        GS_VERIFY_NO_QML_WARNINGS(warnings);
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its generated moc code has to be included at
// the end of the same file.
QTEST_MAIN(TestWidgetOrder)
#include "test_widget_order.moc"
