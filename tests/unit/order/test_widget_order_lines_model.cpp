/*
 * Checks that the order lines model turns one order into the next with the smallest fitting
 * signals and without needless work. Orders are written as short text, parsed into OrderItem lists
 * and passed to update() together with two functions: build makes a row's map, measure gives its
 * price widths. Recorder writes the model's signals down as text, and a second model filled from
 * scratch tells what the rows must hold afterwards. Counters around the two functions show when
 * the model calls them. A Recorder is attached after the first update, so that the initial fill
 * stays out of its list.
 */
#include <QAbstractItemModelTester>
#include <QtTest>

#include "views/order/widget_order_lines_model.h"

namespace {
// "Суп:300,Чай:90": one line per entry, a product's name and cost; "Пицца/Пепперони:380" is a
// split line.
QList<OrderItem> parseLines(const QString& text) {
    QList<OrderItem> items;
    // Skipping empty parts makes "" an order without lines; otherwise it would give one entry with
    // no cost part to read below.
    for (const QString& entry : text.split(u',', Qt::SkipEmptyParts)) {
        // An entry needs its colon, since parts[1] is read without a check.
        const QStringList parts = entry.split(u':');
        const QStringList names = parts[0].split(u'/');
        OrderItem item;
        item.primary.name = names[0];
        item.primary.quantity = 1;
        item.primary.cost = parts[1].toInt();
        if (names.size() > 1) {
            // The cost of a split line sits on its second half alone: "Пицца/Пепперони:380" gives
            // a primary at 0 and a secondary at 380.
            item.secondary = ProductItem{names[1], 1, 0, parts[1].toInt(), {}};
            item.primary.cost = 0;
        }
        items << item;
    }
    return items;
}

Decimal costOf(const OrderItem& item) {
    // A split line's primary costs 0, so the secondary's cost has to win where there is one.
    return item.secondary ? item.secondary->cost : item.primary.cost;
}

QVariantMap build(const OrderItem& item) {
    // Both halves go into the name, so a split line whose second half changes gets a different map
    // even at the same price.
    const QString name =
        item.secondary ? item.primary.name + u'/' + item.secondary->name : item.primary.name;
    return {{QStringLiteral("name"), name}, {QStringLiteral("cost"), costOf(item).toDouble()}};
}

QList<double> measure(const OrderItem& item) {
    // The cost itself serves as the width, which lets a test read from priceWidths() which line an
    // entry came from.
    return {costOf(item).toDouble()};
}

// `f`, counting its calls in `calls`.
template <class F>
auto counted(F f, int& calls) {
    // The function is copied but the counter is held by reference, so the counter must be alive
    // whenever the model may still call the result. For build that includes reads made after
    // update() has returned.
    return [f, &calls](const OrderItem& item) {
        ++calls;
        return f(item);
    };
}

// Reads every row as a view showing all of them would.
void readAll(const WidgetOrderLinesModel& model) {
    for (int row = 0; row < model.rowCount(); ++row)
        model.data(model.index(row), WidgetOrderLinesModel::LineRole);
}

// Every structural and data signal of the model, as text.
struct Recorder {
    QStringList events;
    // The lambdas keep this object's address, so a Recorder must not be copied or moved, and the
    // model must send nothing after it is gone.
    explicit Recorder(QAbstractItemModel* m) {
        QObject::connect(m, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) {
                             events << QStringLiteral("insert %1-%2").arg(first).arg(last);
                         });
        QObject::connect(m, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) {
                             events << QStringLiteral("remove %1-%2").arg(first).arg(last);
                         });
        // The target is the row before which the moved one is put, counted before the move: "move
        // 2>0" takes row 2 to the top. The end of the moved range is left out of the text.
        QObject::connect(m, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex&, int first, int, const QModelIndex&, int to) {
                             events << QStringLiteral("move %1>%2").arg(first).arg(to);
                         });
        // No table row expects "reset", so a model that fell back on a full reset would fail
        // there.
        QObject::connect(m, &QAbstractItemModel::modelReset, [this] { events << "reset"; });
        QObject::connect(
            m, &QAbstractItemModel::dataChanged,
            [m, this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                QStringList names;
                // Roles are printed by name in the order the signal lists them, so the expected
                // "isFirst+isLast" also fixes that order.
                for (int role : roles) names << QString::fromLatin1(m->roleNames().value(role));
                events << QStringLiteral("change %1-%2 %3")
                              .arg(from.row())
                              .arg(to.row())
                              .arg(names.join(u'+'));
            });
    }
};
}  // namespace

class TestWidgetOrderLinesModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Events are listed in the order they are sent, with row numbers as they stand at that moment.
    // A line that only gains or loses its place at an end reports isFirst or isLast and not
    // "line".
    void updates_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("first lines") << ""
                                     << "А:1,Б:2" << QStringList{"insert 0-1"};
        QTest::newRow("the same order again") << "А:1,Б:2"
                                              << "А:1,Б:2" << QStringList{};
        QTest::newRow("a line appended")
            << "А:1,Б:2"
            << "А:1,Б:2,В:3" << QStringList{"change 1-1 isLast", "insert 2-2"};
        QTest::newRow("a line on top")
            << "А:1,Б:2"
            << "Я:9,А:1,Б:2" << QStringList{"insert 0-0", "change 1-1 isFirst"};
        QTest::newRow("a middle line removed") << "А:1,Б:2,В:3"
                                               << "А:1,В:3" << QStringList{"remove 1-1"};
        QTest::newRow("the last line removed")
            << "А:1,Б:2,В:3"
            << "А:1,Б:2" << QStringList{"remove 2-2", "change 1-1 isLast"};
        QTest::newRow("a price changed") << "А:1,Б:2,В:3"
                                         << "А:1,Б:5,В:3" << QStringList{"change 1-1 line"};
        // В was last and is now first, so both of its flags change; А loses isFirst at row 1 and Б
        // gains isLast at row 2.
        QTest::newRow("the last line moved on top")
            << "А:1,Б:2,В:3"
            << "В:3,А:1,Б:2"
            << QStringList{"move 2>0", "change 0-0 isFirst+isLast", "change 1-1 isFirst",
                           "change 2-2 isLast"};
        // Two identical lines count as two: the third is a new row at the end and is not matched
        // with one already used.
        QTest::newRow("equal lines told apart")
            << "А:1,А:1"
            << "А:1,А:1,А:1" << QStringList{"change 1-1 isLast", "insert 2-2"};
        QTest::newRow("two new lines in one run") << "А:1,Б:2"
                                                  << "А:1,Х:7,Ц:8,Б:2" << QStringList{"insert 1-2"};
        // With nothing in common the rows are kept and refilled. Neighbours with the same changed
        // roles share one signal, hence 0-1.
        QTest::newRow("every line replaced") << "А:1,Б:2"
                                             << "В:3,Г:4" << QStringList{"change 0-1 line"};
        // Row 1 also stops being last, so its roles differ from those of row 0 and the two cannot
        // share a signal.
        QTest::newRow("a longer other order")
            << "А:1,Б:2"
            << "В:3,Г:4,Д:5"
            << QStringList{"change 0-0 line", "change 1-1 line+isLast", "insert 2-2"};
        // Surplus rows go first; the one that stays becomes the last as well, while it was the
        // first already.
        QTest::newRow("a shorter other order")
            << "А:1,Б:2,В:3"
            << "Г:4" << QStringList{"remove 1-2", "change 0-0 line+isLast"};
        // The first move gives В, А, Б and the second В, Б, А. Only then is the leftover Б
        // refilled as Ж, so one line is built again and two are merely moved.
        QTest::newRow("a line renamed, another one moved")
            << "А:1,Б:2,В:3"
            << "В:3,Ж:2,А:1"
            << QStringList{"move 2>0", "change 0-0 isFirst+isLast", "move 2>1", "change 1-1 line",
                           "change 2-2 isFirst+isLast"};
        QTest::newRow("a split line's other half")
            << "Пицца/Пепперони:380,Чай:90"
            << "Пицца/Гавайская:380,Чай:90" << QStringList{"change 0-0 line"};
        QTest::newRow("order emptied") << "А:1,Б:2"
                                       << "" << QStringList{"remove 0-1"};
    }
    void updates() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, events);
        WidgetOrderLinesModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        int measures = 0;
        const auto counting = counted(measure, measures);
        model.update(parseLines(before), build, counting, false);
        // Reading the rows makes their maps, so the update under test meets a model that has
        // already been shown.
        readAll(model);
        // Drops the calls of the first fill; the count below is about the second update alone.
        measures = 0;
        Recorder recorder(&model);
        const QList<OrderItem> items = parseLines(after);
        model.update(items, build, counting, false);
        QCOMPARE(recorder.events, events);

        // The rows are those of the new order, as if built from scratch.
        WidgetOrderLinesModel fresh;
        // Uses the bare measure, so filling this model does not disturb the counter.
        fresh.update(items, build, measure, false);
        QCOMPARE(model.rowCount(), fresh.rowCount());
        for (int row = 0; row < fresh.rowCount(); ++row) {
            for (int role : fresh.roleNames().keys()) {
                QCOMPARE(model.data(model.index(row), role), fresh.data(fresh.index(row), role));
            }
        }
        QCOMPARE(model.priceWidths(), fresh.priceWidths());
        // Only lines that are new or changed were measured again.
        int rebuilt = 0;
        for (const QString& e : events) {
            // The middle word gives the rows: "insert 1-2" is 2 rows and "change 0-1 line" is 2,
            // while "change 1-1 isLast" adds none. A move has no dash to split at, but its count
            // is never added.
            const QStringList range = e.section(u' ', 1, 1).split(u'-');
            const int rows = range.value(1).toInt() - range.value(0).toInt() + 1;
            const bool changedLine = e.startsWith(QLatin1String("change ")) &&
                                     e.section(u' ', 2).split(u'+').contains(QLatin1String("line"));
            if (changedLine || e.startsWith(QLatin1String("insert "))) rebuilt += rows;
        }
        QCOMPARE(measures, rebuilt);
    }

    // A long order's rows are measured for the price column, but a row's map is made only when
    // a view asks for that row.
    void rowsAreMadeWhenRead() {
        QStringList entries;
        // Costs run from 100 to 399, so the cost of a row is 100 plus its number.
        for (int i = 0; i < 300; ++i) entries << QStringLiteral("Блюдо %1:%2").arg(i).arg(100 + i);
        const QList<OrderItem> items = parseLines(entries.join(u','));
        WidgetOrderLinesModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        int builds = 0;
        const auto counting = counted(build, builds);
        model.update(items, counting, measure, false);
        QCOMPARE(model.priceWidths().size(), 300);
        QCOMPARE(model.priceWidths().constLast(), 399.0);
        // update() has measured 300 lines by now and built none.
        QCOMPARE(builds, 0);
        // Ten reads from 290 to 299 must cost ten builds, however long the order is.
        for (int row = 290; row < 300; ++row) {
            QCOMPARE(model.data(model.index(row), WidgetOrderLinesModel::LineRole)
                         .toMap()
                         .value(QStringLiteral("cost")),
                     QVariant(100.0 + row));
        }
        QCOMPARE(builds, 10);
        // Read again: made once.
        model.data(model.index(299), WidgetOrderLinesModel::LineRole);
        QCOMPARE(builds, 10);

        // A row made before and changed since shows the change when read again.
        QList<OrderItem> changed = items;
        // Row 299 has been built and read, so this also checks that its stored map is given up
        // when the line changes.
        changed[299].primary.cost = 7;
        Recorder recorder(&model);
        model.update(changed, counting, measure, false);
        QCOMPARE(recorder.events, QStringList{"change 299-299 line"});
        QCOMPARE(model.data(model.index(299), WidgetOrderLinesModel::LineRole)
                     .toMap()
                     .value(QStringLiteral("cost")),
                 QVariant(7.0));
        QCOMPARE(model.priceWidths().constLast(), 7.0);
    }

    void rebuildAllChangesOnlyRowsThatDrawDifferently() {
        WidgetOrderLinesModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QList<OrderItem> items = parseLines("А:1,Б:2,В:3");
        model.update(items, build, measure, false);
        // Makes the old maps first, so there is something for the rebuilt ones to differ from.
        readAll(model);
        Recorder recorder(&model);
        // A new design: every line built again, but only Б draws differently.
        model.update(
            items,
            [](const OrderItem& item) {
                auto line = build(item);
                if (item.primary.name == u"Б") line[QStringLiteral("name")] = "б";
                return line;
            },
            measure, true);
        // The order is the same in both calls, so the signal can come only from comparing what
        // build returns. А and В give equal maps and stay silent.
        QCOMPARE(recorder.events, QStringList{"change 1-1 line"});
        QCOMPARE(model.lines()[1].toMap()[QStringLiteral("name")].toString(), QStringLiteral("б"));
    }
};

// Needs no GUI application. The moc file is included because the Q_OBJECT class is defined in this
// .cpp.
QTEST_GUILESS_MAIN(TestWidgetOrderLinesModel)
#include "test_widget_order_lines_model.moc"
