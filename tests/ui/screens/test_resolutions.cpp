// Every screen and dialog at the seven monitor sizes the displays meet, in every look (preset and
// colour theme): no text cut off without an ellipsis, nothing outside its panel, and every text
// a guest reads legible as drawn. What was drawn goes into one contact sheet per size and one
// per look under build/screenshots/resolutions/.
#include <QMap>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>
#include <functional>

#include "app/libs/orvane_core/services/service_orvane_build_config.h"
#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/services/base_cache_manager.h"
#include "app/services/service_app_context.h"
#include "app/services/service_terminals.h"
#include "app_window.h"
#include "legibility.h"
#include "qml_test_support.h"
#include "stub_app.h"
#include "support/tools/tools_navigator.h"
#include "support/utils/run_detached.h"
#include "views/connect/connect_dialogs.h"
#include "views/widgets/dialogs.h"

// A statically linked QML plugin has to be imported by name, or the linker may drop it and its
// types would be unknown to the engine.
Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
// One window is resized through these in order. The review size has to be among them, or no review
// sheet would be made.
const QList<QSize> kSizes = {{800, 600},   {1024, 768},  {1280, 800}, {1366, 768},
                             {1920, 1080}, {1080, 1920}, {768, 768}};
// The name, such as "basic light", is the test's row tag, the prefix of each problem and the label
// on the sheets. File names use it with a dash for the space.
struct Look {
    QString preset;
    QString theme;
    QString name() const { return preset + u' ' + theme; }
};
// The position in this list is both the value of the data row and the row on the contact sheets,
// so reordering the looks moves their rows.
const QList<Look> kLooks = {{QStringLiteral("basic"), QStringLiteral("light")},
                            {QStringLiteral("basic"), QStringLiteral("dark")},
                            {QStringLiteral("classic"), QStringLiteral("dark")},
                            {QStringLiteral("classic"), QStringLiteral("light")},
                            {QStringLiteral("modern"), QStringLiteral("light")},
                            {QStringLiteral("modern"), QStringLiteral("dark")}};
// The size a person reviews every state of a look at.
const QSize kReviewSize{1280, 800};
// Items whose bounds hold everything drawn inside them.
const QStringList kPanels = {
    QStringLiteral("homeLeftPanel"), QStringLiteral("WidgetOrder"),
    QStringLiteral("DialogPayment"), QStringLiteral("WidgetGeneralDialog_panel"),
    QStringLiteral("WidgetAlert"),   QStringLiteral("WidgetIdle"),
};

// Gives for example "1280x800", which is also the key of that size's contact sheet.
QString sizeName(QSize s) {
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

QString orderJson(int lines, const QString& extra) {
    QStringList items;
    for (int i = 1; i <= lines; ++i) {
        items << QStringLiteral(
                     "{'primary': {'name': 'Блюдо дня с очень длинным названием №%1', "
                     "'quantity': %2, 'price': 350, 'cost': %3, 'modifiers': [{'name': 'Соус "
                     "сырный', 'quantity': 1, 'price': 40, 'cost': 40}]}}")
                     .arg(i)
                     .arg(1 + i % 3)
                     .arg(350 * (1 + i % 3));
    }
    // Both arguments go into one arg() call, so a percent sign within the item text is not taken
    // for a placeholder.
    return QStringLiteral(
               "{'orderOpened': true, 'currentIikoScreen': 'OrderScreen', "
               "'order': {'id': 'o-1', 'status': 'New', 'orderItems': [%1], "
               "'discountAmount': 0%2}}")
        .arg(items.join(u','), extra);
}

// The display's registry against a private stub, with the real root view on top.
struct Kiosk : StubApp {
    // Uses the scheduler of the base class, which is constructed first. The reference below it
    // needs `view` to be declared before it.
    AppWindow view{services.scheduler()};
    QmlWarnings& warnings = view.warnings;
    QQuickWindow* window = nullptr;

    // `loginFails`: the token endpoint answers 500, so the link sequence ends in its alert.
    Kiosk(const Look& look, bool paired, bool loginFails = false) {
        // The fault has to be in place before pairing and showing the root, as the link sequence
        // may ask for a token from then on.
        if (loginFails) {
            stub.fault(QStringLiteral("openid-connect/token"), QStringLiteral("status"), 500, 0,
                       1000);
        }
        sl<ServiceOrvaneBuildConfig>()->setBuildConfig(
            BuildConfig::fromJson(ordered_json::parse("{}")));
        // Preset and theme are set before the root view is built, so its first layout already has
        // the look under test.
        sl<ServiceOrvaneDesign>()->setDesignConfigType(look.preset);
        sl<ServiceOrvaneDesign>()->setDesignConfigColor(look.theme);
        if (paired) pair();
        // `window` stays null when the root could not be shown; the tests check it before they use
        // the display.
        if (view.showRoot()) window = view.window;
    }

    void pump(int ms) { view.pump(ms); }
    // Replaces the whole context rather than merging into it, so each state has to give everything
    // it needs.
    void setContext(const QString& json) {
        // Every single quote becomes a double quote, so the texts must not contain an apostrophe.
        // Malformed JSON makes the parser throw.
        const std::string text = QString(json).replace(u'\'', u'"').toStdString();
        sl<ServiceAppContext>()->setContext(AppContext::fromJson(ordered_json::parse(text)));
        // Lets the events already queued by the change run before the caller looks at the display.
        QCoreApplication::processEvents();
    }
    QQuickItem* item(const QString& name) const { return findNamed(window, name); }
    // A missing item counts as not shown. isVisible() takes hidden parents into account but not
    // opacity, so an item still fading in already counts.
    bool shown(const QString& name) const {
        QQuickItem* i = item(name);
        return i && i->isVisible();
    }
};

// Goes up through the parents because an ancestor with opacity 0 hides an item whose own
// isVisible() is still true. An item halfway through a fade, at 0.5, counts as visible.
bool effectivelyVisible(const QQuickItem* item) {
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() <= 0.0) return false;
    }
    return true;
}

// Names the item by its object name, or by its class when it has none, with its place in the
// window in whole pixels, as in "WidgetIdle [0,0 1280x800]".
QString describe(const QQuickItem* item) {
    QString name = item->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(item->metaObject()->className());
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QStringLiteral("%1 [%2,%3 %4x%5]")
        .arg(name)
        .arg(r.x(), 0, 'f', 0)
        .arg(r.y(), 0, 'f', 0)
        .arg(r.width(), 0, 'f', 0)
        .arg(r.height(), 0, 'f', 0);
}

// Walks the drawn tree: every visible text must fit its box or end in an ellipsis, and
// every visible item must stay inside the panel it belongs to. Scrolling content is checked
// at its viewport, not line by line.
void inspect(QQuickItem* item, const QQuickItem* panel, const QRectF& panelRect,
             QStringList* problems) {
    // Leaves out the whole subtree: children of a hidden or zero-sized item are not looked at
    // either.
    if (!effectivelyVisible(item) || item->width() <= 0 || item->height() <= 0) return;
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    // One pixel of overhang is tolerated: in a panel from 0 to 800 an item ending at 801 passes
    // and one ending at 802 is reported. Items no more than 2 px wide or high are left out, since
    // shrinking them by a pixel on each side leaves nothing. The panel itself is not compared with
    // itself; the caller has already held it against the panel around it.
    if (item != panel && !rect.adjusted(1, 1, -1, -1).isEmpty() &&
        !panelRect.adjusted(-1, -1, 1, 1).contains(rect)) {
        *problems << describe(item) + QStringLiteral(" leaves its panel ") + describe(panel);
    }
    // The class behind Text is private to Qt, so it is matched by name, which also matches derived
    // types, and is read through its properties.
    if (item->inherits("QQuickText")) {
        const bool elided = item->property("elide").toInt() != 0;
        const double cw = item->property("contentWidth").toDouble();
        const double ch = item->property("contentHeight").toDouble();
        if (!elided && (cw > item->width() + 1 || ch > item->height() + 1)) {
            *problems << describe(item) + QStringLiteral(" cut without an ellipsis: \"") +
                             item->property("text").toString().left(40) +
                             QStringLiteral("\" needs %1x%2").arg(cw).arg(ch);
        }
    }
    // Comes after the checks on the item itself, so the viewport is still held to its panel. List
    // and grid views are flickables too, and panels inside one are not reached.
    if (item->inherits("QQuickFlickable")) return;  // its content scrolls under the viewport
    for (QQuickItem* child : item->childItems()) {
        // From here down a named panel takes over from the outer one, so its contents are measured
        // against the nearest panel and not against the window.
        if (kPanels.contains(child->objectName()) && effectivelyVisible(child) &&
            child->width() > 0) {
            // Checked here because the call below passes the child as its own panel, which turns
            // the check in inspect() off for it.
            const QRectF childRect =
                child->mapRectToScene(QRectF(0, 0, child->width(), child->height()));
            // A panel sits inside its own parent panel too.
            if (!panelRect.adjusted(-1, -1, 1, 1).contains(childRect))
                *problems << describe(child) + QStringLiteral(" leaves ") + describe(panel);
            // A panel that sticks out is still walked, so problems inside it are listed as well.
            inspect(child, child, childRect, problems);
        } else {
            inspect(child, panel, panelRect, problems);
        }
    }
}

// One contact sheet per size: a row per preset, a column per state.
class ContactSheets {
public:
    static constexpr int thumbWidth = 320;

    // The row is the look and the column the state. Asking the map for a size it doesn't have yet
    // creates an empty image, which place() then grows.
    void add(QSize size, int row, int column, const QString& label, const QImage& shot) {
        place(m_sheets[sizeName(size)], row, column, thumbWidth, 20, label, shot);
    }

    // Every state of one look at the review size, large enough to read.
    void addReview(const QString& look, int index, const QString& label, const QImage& shot) {
        // States run left to right in threes: index 4 lands in row 1, column 1, and index 12 in
        // row 4, column 0.
        constexpr int columns = 3;
        // Keys such as "look-basic-light" can't clash with the size keys, which start with a
        // digit. replace() changes its string in place, so it works on a copy of the name.
        place(m_sheets[QStringLiteral("look-") + QString(look).replace(u' ', u'-')],
              index / columns, index % columns, 640, 24, look + QStringLiteral(": ") + label, shot);
    }

    // Returns only the paths that were really written, so a caller can find failures by comparing
    // the number with count().
    QStringList save(const QString& dir) const {
        QStringList saved;
        QDir().mkpath(dir);
        for (auto it = m_sheets.begin(); it != m_sheets.end(); ++it) {
            const QString path = dir + QStringLiteral("/contact-") + it.key() + ".png";
            if (it.value().save(path)) saved << path;
        }
        return saved;
    }
    int count() const { return int(m_sheets.size()); }

private:
    // The shot scaled to `width` in its cell of the sheet, under its label; the sheet grows.
    static void place(QImage& sheet, int row, int column, int width, int labelHeight,
                      const QString& label, const QImage& shot) {
        // Keeps the shot's proportions: 1280x800 at width 320 becomes 320x200. The lower bound of
        // 1 avoids a division by zero when the grab came back empty.
        const QSize thumb(width, width * shot.height() / std::max(1, shot.width()));
        // The cell height comes from this shot, and the row's offset from the cell height, so the
        // shots on one sheet need the same proportions. They have them, as a sheet holds a single
        // window size.
        const int cellH = thumb.height() + labelHeight + 4;
        // Covers the sheet up to and including this cell. For a 320x200 thumb with a 20 px label,
        // row 2 and column 1 need 656 by 672.
        const QSize need((column + 1) * (width + 8), (row + 1) * cellH);
        if (sheet.width() < need.width() || sheet.height() < need.height()) {
            // Takes the larger of old and needed in each direction, so growing for a new row never
            // cuts off columns already drawn. Cells not yet filled stay dark grey.
            QImage grown(need.expandedTo(sheet.size()), QImage::Format_RGB32);
            grown.fill(Qt::darkGray);
            // The temporary painter ends with this statement, so nothing is painting on the new
            // image when it replaces the old one.
            QPainter(&grown).drawImage(0, 0, sheet);
            sheet = grown;
        }
        QPainter p(&sheet);
        const QPoint at(column * (width + 8), row * cellH);
        // The thumb already has the right proportions, so the scaling may fill it exactly.
        p.drawImage(QRect(at + QPoint(0, labelHeight), thumb),
                    shot.scaled(thumb, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        p.setPen(Qt::white);
        QFont font = p.font();
        // Two thirds of the label strip: 13 px for a strip of 20 and 16 px for one of 24.
        font.setPixelSize(labelHeight * 2 / 3);
        p.setFont(font);
        p.drawText(QRect(at, QSize(width, labelHeight)), Qt::AlignVCenter, label);
    }

    // Filled over all data rows and written once at the end, with one entry per window size and
    // one per look.
    QMap<QString, QImage> m_sheets;
};
}  // namespace

// A state of the display: how to reach it, what shows it is there, and the value boxes a
// guest must find filled in it.
struct State {
    // `enter` may be empty only for states the display reaches by itself, because the loop over
    // the states calls it unchecked. `shows` is the object name waited for at every size, and
    // `leave`, when set, runs once after the last size.
    QString name;
    std::function<void(Kiosk&)> enter;
    QString shows;
    QStringList values;
    std::function<void(Kiosk&)> leave = {};
};

class TestResolutions : public QObject {
    Q_OBJECT

    ContactSheets m_sheets;

    // Draws the current state at every size, checks it, and adds it to the sheets.
    void renderAtEverySize(Kiosk& d, int row, int column, const State& state, QStringList* problems,
                           QStringList* legible) {
        // The row passed in is the look's index, so the name needs no argument of its own.
        const QString look = kLooks[row].name();
        QElapsedTimer spent;
        spent.start();
        for (const QSize size : kSizes) {
            d.window->resize(size);
            // A resize may take effect later. When one of these waits fails, the macro returns
            // from this function alone, skipping `leave`, and the caller has to look at
            // currentTestFailed().
            QTRY_COMPARE(d.window->size(), size);
            // The comma runs the display for 20 ms before each look at it, so the wait itself
            // moves the display forward.
            QTRY_VERIFY2((d.pump(20), d.shown(state.shows)),
                         qPrintable(state.name + u' ' + sizeName(size)));
            d.pump(300);  // bindings settle and the dialogs' fades end after the size change
            const QString where =
                look + u' ' + state.name + u' ' + sizeName(size) + QStringLiteral(": ");
            QStringList found;
            // The window's content item serves as the outermost panel, so items outside any named
            // panel are held to the window's bounds.
            inspect(d.window->contentItem(), d.window->contentItem(),
                    QRectF(QPointF(0, 0), QSizeF(size)), &found);
            for (const QString& f : found) *problems << where + f;
            // These go to a list of their own, so that the two kinds of problem are written and
            // judged apart.
            for (const QString& f : legibility::problems(d.window, {state.values}))
                *legible << where + f;
            const QImage shot = d.window->grabWindow();
            m_sheets.add(size, row, column, look + u' ' + state.name, shot);
            // The column doubles as the state's index on the look's review sheet.
            if (size == kReviewSize) m_sheets.addReview(look, column, state.name, shot);
        }
        // Dialogs stay open through all the sizes and are closed only here, before the next state
        // is entered.
        if (state.leave) state.leave(d);
        qInfo("%s %s: %lld ms", qPrintable(look), qPrintable(state.name), spent.elapsed());
    }

    static void closeDialogs(Kiosk& d) {
        // Clearing the stack does not have to close the dialogs at once, so the wait below keeps a
        // closing dialog from running into the next state.
        sl<ToolsNavigator>()->clearBackStack();
        QTRY_VERIFY((d.pump(20), Dialogs::instance()->openNames().isEmpty()));
    }

    static void writeList(const QString& name, const QStringList& list) {
        const QString dir = qEnvironmentVariable("GS_SCREENSHOT_DIR");
        // Without the environment variable nothing is written, and the problems appear only in the
        // test's messages.
        if (dir.isEmpty()) return;
        QDir().mkpath(dir + QStringLiteral("/resolutions"));
        QFile file(dir + QStringLiteral("/resolutions/") + name + QStringLiteral(".txt"));
        // Truncating matters: an empty list writes an empty file, so no problems from an earlier
        // run remain.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(list.join(u'\n').toUtf8());
    }

private Q_SLOTS:
    void everyScreenAtEverySize_data() {
        QTest::addColumn<int>("look");
        for (int i = 0; i < kLooks.size(); ++i)
            QTest::newRow(kLooks[i].name().toLatin1().constData()) << i;
    }
    // Takes one look through three displays, one after the other: paired, not paired, and paired
    // with a failing login. `column` runs on across them so each state keeps its own place on the
    // sheets. Problems are collected along the way and judged at the end, so one bad state doesn't
    // hide the rest, while a state that is never reached stops the run.
    void everyScreenAtEverySize() {
        QFETCH(int, look);
        QStringList problems;
        QStringList legible;
        int column = 0;
        bool interimOrderPanel = false;
        const auto context = [](const QString& json) {
            // The text is captured by value because the returned function runs later, when the
            // string passed in is gone.
            return [json](Kiosk& d) { d.setContext(json); };
        };
        {
            // The block ends this display before the next one is built, so only one at a time uses
            // the shared service registry.
            Kiosk d(kLooks[look], true);
            QVERIFY(d.window);
            // The states wait until the display has subscribed and its progress dialog has gone,
            // so that the link sequence doesn't interfere with the first of them.
            QTRY_VERIFY_WITH_TIMEOUT((d.pump(50), sl<ServiceTerminals>()->subscribedAt()), 15000);
            QTRY_VERIFY((d.pump(20), !d.item(QStringLiteral("ProgressDialog"))));
            // The pictures come from the stub's own address, known only once it runs, so the
            // states are built after the display.
            const QString image = d.stub.baseUrl() + QStringLiteral("/images/");
            const QString dish = d.stub.baseUrl() + QStringLiteral("/dishes/solid/");
            // A fragment without its braces, so that a state can add further loyalty fields after
            // it, as the anonymous one does.
            const QString loyalty = QStringLiteral(
                "'loyaltyEnabled': true, 'bonusEarnEnabled': true, 'promotionsApplied': 2, "
                "'orderPointsEarned': 1250, 'orderPointsSpent': 100, 'clientPointsTotal': 5400, "
                "'clientPointsAvailable': 5300");
            const QStringList summary = {QStringLiteral("WidgetOrderSummary_cost"),
                                         QStringLiteral("WidgetOrderSummary_total"),
                                         QStringLiteral("WidgetOrder_bonusesValue")};
            // The order counts. Each state is entered from what the one before left behind, and
            // the status dialog and the debug screen set no context, so they open over the one set
            // for the PIN dialog.
            const QList<State> states = {
                {QStringLiteral("idle"),
                 context(QStringLiteral(
                             "{'orderOpened': false, 'greetingPromoImages': ['%1greet-1.svg',"
                             " '%1greet-2.svg']}")
                             .arg(image)),
                 QStringLiteral("WidgetIdle"),
                 {}},
                {QStringLiteral("order-300"),
                 context(orderJson(300, {})),
                 QStringLiteral("WidgetAnonym"),
                 {QStringLiteral("WidgetOrderSummary_cost")}},
                {QStringLiteral("client"),
                 context(orderJson(3, QStringLiteral(", 'discountAmount': 150, 'client': {'name': "
                                                     "'Александра', 'surname': "
                                                     "'Константинопольская-Петрова'}, "
                                                     "'loyalty': {%1}")
                                          .arg(loyalty))),
                 QStringLiteral("WidgetClient"),
                 summary + QStringList{QStringLiteral("WidgetOrderSummary_discount"),
                                       QStringLiteral("WidgetOrderSummary_points"),
                                       QStringLiteral("WidgetClient_name"),
                                       QStringLiteral("WidgetClient_points")}},
                {QStringLiteral("anonymous-qr"),
                 context(
                     orderJson(3, QStringLiteral(", 'loyalty': {%1, 'anonymousQrData': "
                                                 "'https://example.invalid/join', "
                                                 "'anonymousGreetingText': 'Станьте нашим гостем', "
                                                 "'anonymousLoyaltyText': 'Копите баллы с каждого "
                                                 "заказа и оплачивайте ими до тридцати процентов "
                                                 "следующего: отсканируйте код камерой телефона'}")
                                      .arg(loyalty))),
                 QStringLiteral("WidgetAnonym_code"),
                 summary + QStringList{QStringLiteral("WidgetAnonym_greeting"),
                                       QStringLiteral("WidgetAnonym_loyalty")}},
                {QStringLiteral("promotions"),
                 context(
                     orderJson(5, QStringLiteral(", 'loyalty': {'promotions': [{'name': 'Второй "
                                                 "кофе в подарок', 'imageUrl': '%1p-1.svg'}, "
                                                 "{'name': '2+1', 'imageUrl': '%1p-2.svg'}]}")
                                      .arg(image))),
                 QStringLiteral("WidgetPromoBar"),
                 {}},
                {QStringLiteral("recommendations"),
                 context(orderJson(
                     2, QStringLiteral(", 'loyalty': {'recommendations': [{'name': 'Сырники со "
                                       "сметаной', 'price': 320, 'weight': 180, 'weightType': "
                                       "'г', 'imageUrl': '%1'}, {'name': 'Морс', "
                                       "'price': 150, 'weight': 0.3, 'weightType': 'л', "
                                       "'imageUrl': '%2'}]}")
                            .arg(dish + QStringLiteral("C08040.png"),
                                 dish + QStringLiteral("406080.png")))),
                 QStringLiteral("WidgetPromoBar_recommendations"),
                 {}},
                {QStringLiteral("payment"),
                 context(
                     QStringLiteral("{'orderOpened': true, 'currentIikoScreen': 'OrderPayScreen', "
                                    "'order': {'id': 'o-1', 'status': 'New', 'orderItems': []}}")),
                 QStringLiteral("DialogPayment"),
                 {}},
                {QStringLiteral("paid"),
                 context(QStringLiteral(
                     "{'orderOpened': true, 'currentIikoScreen': 'OrderScreen', "
                     "'order': {'id': 'o-1', 'status': 'Closed', 'orderItems': [], "
                     "'client': {'name': 'Анна'}, 'loyalty': {'orderPointsEarned': 150}}}")),
                 QStringLiteral("DialogPayment"),
                 {QStringLiteral("DialogPayment_bonusAmount")}},
                {QStringLiteral("dialog-settings-pin"),
                 [](Kiosk& d) {
                     // Ends the order of the state before, so the dialog opens over a display
                     // without one.
                     d.setContext(QStringLiteral("{'orderOpened': false}"));
                     // Started without waiting for it, so that enter returns and the open dialog
                     // can be drawn. The lambda captures nothing, since the lambda object itself
                     // may be gone while its coroutine is still suspended.
                     runDetached([]() -> QCoro::Task<void> {
                         co_await ConnectDialogs::instance()->showSettingsPin();
                     }());
                 },
                 QStringLiteral("DialogSettingsPin"),
                 {},
                 closeDialogs},
                {QStringLiteral("dialog-status"),
                 [](Kiosk&) {
                     runDetached([]() -> QCoro::Task<void> {
                         co_await ConnectDialogs::instance()->showStatus();
                     }());
                 },
                 QStringLiteral("DialogStatus"),
                 {},
                 closeDialogs},
                {QStringLiteral("debug"),
                 [](Kiosk&) { sl<ToolsNavigator>()->open(QStringLiteral("ScreenDebug"), true); },
                 QStringLiteral("ScreenDebug"),
                 {},
                 [](Kiosk& d) {
                     // Waits for the screen to go, just as closeDialogs does for the dialogs.
                     sl<ToolsNavigator>()->clearBackStack();
                     QTRY_VERIFY((d.pump(20), !d.shown(QStringLiteral("ScreenDebug"))));
                 }},
            };
            for (const State& state : states) {
                state.enter(d);
                // Looked up while the long order is on display, because this decides further down
                // whether its problems are expected.
                if (state.name == u"order-300")
                    interimOrderPanel = d.item(QStringLiteral("orderLines")) != nullptr;
                renderAtEverySize(d, look, column++, state, &problems, &legible);
                // A failed wait inside the helper has only left the helper, so the test has to
                // stop itself here.
                if (QTest::currentTestFailed()) return;
            }
            GS_VERIFY_NO_QML_WARNINGS(d.warnings);
        }
        {
            // Not paired: the pairing dialog over the empty working layout.
            Kiosk d(kLooks[look], false);
            QVERIFY(d.window);
            // The state has no `enter`: a display that isn't paired brings up this dialog by
            // itself, and the helper waits for it.
            renderAtEverySize(
                d, look, column++,
                {QStringLiteral("dialog-connect"), {}, QStringLiteral("DialogConnect"), {}},
                &problems, &legible);
            if (QTest::currentTestFailed()) return;
            GS_VERIFY_NO_QML_WARNINGS(d.warnings);
        }
        {
            // The link fails: the error alert with its retry button.
            Kiosk d(kLooks[look], true, true);
            QVERIFY(d.window);
            // Nothing is waited for beforehand, as this display is not meant to get as far as
            // subscribing; the helper waits for the alert instead.
            renderAtEverySize(d, look, column++,
                              {QStringLiteral("alert"), {}, QStringLiteral("WidgetAlert"), {}},
                              &problems, &legible);
            if (QTest::currentTestFailed()) return;
        }
        const QString tag = QString(kLooks[look].name()).replace(u' ', u'-');
        // Both lists are written before the checks below, which leave the function at the first
        // failure.
        writeList(QStringLiteral("problems-") + tag, problems);
        writeList(QStringLiteral("legibility-") + tag, legible);
        // Gives the full number but only the first 40 entries, to keep the message readable.
        const auto report = [](const QStringList& list) {
            return QString::number(list.size()) + QStringLiteral(" problems:\n") +
                   list.mid(0, 40).join(u'\n');
        };
        // The prefix each problem of the long order starts with, such as "basic light order-300 "
        // ahead of the size.
        const QString longOrder = kLooks[look].name() + QStringLiteral(" order-300 ");
        // Copied out before the next line removes them, so the long order gets a verdict of its
        // own and the other states must pass without it.
        const QStringList orderProblems = problems.filter(longOrder);
        problems.removeIf([&](const QString& p) { return p.startsWith(longOrder); });
        QVERIFY2(problems.isEmpty(), qPrintable(report(problems)));
        QVERIFY2(legible.isEmpty(), qPrintable(report(legible)));
        // The interim order panel lists every line in a plain column that runs off the screen;
        // the designed order panel scrolls. This expectation goes with the interim panel.
        if (interimOrderPanel)
            QEXPECT_FAIL("", "the interim order panel does not scroll its lines", Continue);
        // With the interim panel a failure here is expected, and an empty list would be reported
        // as an unexpected pass.
        QVERIFY2(orderProblems.isEmpty(), qPrintable(report(orderProblems)));
    }

    // Runs once after all the looks, as the size sheets are complete only then. A full run has 7
    // size sheets and 6 look sheets, so 13 files must have been saved.
    void cleanupTestCase() {
        const QString dir = qEnvironmentVariable("GS_SCREENSHOT_DIR");
        if (dir.isEmpty() || m_sheets.count() == 0) return;
        const QStringList saved = m_sheets.save(dir + QStringLiteral("/resolutions"));
        QCOMPARE(saved.size(), m_sheets.count());
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestResolutions)
#include "test_resolutions.moc"
