// The order panel drawn offscreen: time from a new context to the second frame (the one with
// the completed price column) for orders of 10, 50 and 300 lines, and frames per second while
// the 300-line order scrolls end to end. Run the Release build for figures.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/services/service_app_context.h"
#include "branding_fixture.h"
#include "qml_test_support.h"
#include "views/order/widget_order_item_price_width_controller.h"

// Feeds generated orders through the shared app-context service to a QML panel and pumps the event
// loop by hand until the window has swapped enough frames. One running frame counter paces both
// halves: setContext is timed until the price column is complete and drawn, then the list is
// stepped frame by frame. The scrolling half builds no order of its own and works on the last
// 300-line one, so the sizes must end with the largest.
Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
ordered_json modifier(int i) {
    return {{"name", "Добавка " + std::to_string(i)},
            {"quantity", 1},
            {"price", std::to_string(10 + i)},
            {"cost", std::to_string(10 + i)}};
}

AppContext order(int lines, int revision) {
    ordered_json items = ordered_json::array();
    for (int i = 0; i < lines; ++i) {
        ordered_json product = {
            {"name", "Блюдо номер " + std::to_string(i) + " [300 г]"},
            {"quantity", 1 + i % 3},
            {"price", 199 + i + revision},
            {"cost", 199 + i + revision},
            {"modifiers", i % 3 == 0 ? ordered_json::array({modifier(i)}) : ordered_json::array()}};
        // The doubled braces make a JSON object with one key rather than an array, which the
        // "secondary" assignment below depends on.
        ordered_json line = {{"primary", product}};
        if (i % 7 == 0) {
            line["secondary"] = {{"name", "Вторая половина " + std::to_string(i)},
                                 {"quantity", 1},
                                 {"price", 250},
                                 {"cost", 250}};
        }
        items.push_back(line);
    }
    ordered_json ctx = {
        {"orderOpened", true},
        {"order",
         {{"id", "bench"},
          {"number", std::to_string(revision)},
          {"status", "New"},
          {"discountAmount", "150.5"},
          {"orderItems", items},
          {"loyalty",
           {{"loyaltyEnabled", true}, {"bonusEarnEnabled", true}, {"orderPointsEarned", 120}}}}}};
    return AppContext::fromJson(ctx);
}

// Walks the visual tree depth first, parents before children, and keeps searching below a match.
// The result holds bare pointers in tree order, so comparing two results checks identity and
// order, not content.
QList<QQuickItem*> rows(QQuickItem* root) {
    QList<QQuickItem*> found;
    if (root->objectName() == QLatin1String("WidgetOrderItem")) found << root;
    for (QQuickItem* child : root->childItems()) found << rows(child);
    return found;
}

// Takes a copy, so the caller's runs keep their order. Needs at least one value; five runs give
// the third smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
    // Has to come before QGuiApplication, which picks its platform plugin while being constructed.
    // A platform already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    BrandingServices services;
    services.install("{}");
    ServiceRegistry::instance().registerLazySingleton<ServiceAppContext>(
        [] { return std::make_shared<ServiceAppContext>(); });

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\nimport QtQuick.Window\nimport GuestScreen as GS\n"
        "Window { width: 484; height: 768; visible: true\n"
        " GS.WidgetOrder { anchors.fill: parent } }",
        QUrl(QStringLiteral("qrc:/bench/OrderPanel.qml")));
    // A failed create() and a root that is not a window both end up null here. The window is
    // declared after the engine, so it is destroyed first.
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto* panel = findNamed(window.get(), QStringLiteral("WidgetOrder"));
    auto* controller =
        panel->property("priceWidthController").value<WidgetOrderItemPriceWidthController*>();
    auto* list = findNamed(window.get(), QStringLiteral("WidgetOrder_list"));
    int frames = 0;
    QObject::connect(
        window.get(), &QQuickWindow::frameSwapped, window.get(), [&] { ++frames; },
        Qt::DirectConnection);
    // Counts from the current frame: called at frame 7 with 2, it returns at frame 9. If nothing
    // gets drawn it gives up quietly after 10 seconds.
    const auto waitFrames = [&](int count) {
        const int target = frames + count;
        QElapsedTimer guard;
        guard.start();
        while (frames < target && guard.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    // Keeps window start-up out of the first timed run.
    waitFrames(2);

    std::printf("order lines | setContext -> completed-column frame, median of 5 (ms)\n");
    int revision = 0;
    for (int lines : {10, 50, 300}) {
        std::vector<double> runs;
        for (int run = 0; run < 5; ++run) {
            // Built before the timer starts, so generating and parsing the JSON is not measured.
            AppContext ctx = order(lines, ++revision);
            QElapsedTimer t;
            t.start();
            sl<ServiceAppContext>()->setContext(std::move(ctx));
            // The first frame draws the rows and measures; the next one shows the column.
            while (!controller->isComplete() && t.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Completion only means the widths are known; the following swap puts them on screen.
            waitFrames(1);
            runs.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("%11d | %.1f (min %.1f, max %.1f)\n", lines, median(runs),
                    *std::min_element(runs.begin(), runs.end()),
                    *std::max_element(runs.begin(), runs.end()));
    }

    // Scroll the 300-line order from top to bottom, one step per frame.
    waitFrames(10);  // let the scroll-to-end animation settle
    const QList<QQuickItem*> before = rows(window->contentItem());
    // The largest scroll offset. Content shorter than the list makes it zero or negative, and the
    // scroll loop is then skipped.
    const double end = list->property("contentHeight").toDouble() - list->height();
    list->setProperty("contentY", 0.0);
    waitFrames(2);
    const int startFrames = frames;
    QElapsedTimer t;
    t.start();
    double y = 0;
    while (y < end && t.elapsed() < 30000) {
        // The clamp makes the last step land exactly on the end: with an end of 100, y goes 12, 24
        // and so on to 96, then 100.
        y = std::min(end, y + 12.0);
        list->setProperty("contentY", y);
        waitFrames(1);
    }
    const double seconds = t.nsecsElapsed() / 1e9;
    // Equal lists mean the same row items survived the whole scroll instead of being recreated.
    const QList<QQuickItem*> after = rows(window->contentItem());
    std::printf(
        "scrolling 300 lines over %.0f px: %d frames in %.2f s = %.1f frames/s; "
        "rows before %lld, after %lld, same rows: %s\n",
        end, frames - startFrames, seconds, (frames - startFrames) / seconds,
        static_cast<long long>(before.size()), static_cast<long long>(after.size()),
        before == after ? "yes" : "no");
    return 0;
}
