// Every screen and dialog at the seven monitor sizes the displays meet, in every preset: no
// text cut off without an ellipsis, nothing outside its panel. What was drawn goes into one
// contact sheet per size under build/screenshots/resolutions/.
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
#include "qml_test_support.h"
#include "stub_app.h"
#include "views/widgets/dialogs.h"

Q_IMPORT_QML_PLUGIN(GuestScreenPlugin)

namespace {
const QList<QSize> kSizes = {{800, 600},   {1024, 768},  {1280, 800}, {1366, 768},
                             {1920, 1080}, {1080, 1920}, {768, 768}};
const QStringList kPresets = {QStringLiteral("basic"), QStringLiteral("classic"),
                              QStringLiteral("modern")};
// Items whose bounds hold everything drawn inside them.
const QStringList kPanels = {
    QStringLiteral("homeLeftPanel"), QStringLiteral("WidgetOrder"),
    QStringLiteral("DialogPayment"), QStringLiteral("WidgetGeneralDialog_panel"),
    QStringLiteral("WidgetAlert"),   QStringLiteral("WidgetIdle"),
};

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
    return QStringLiteral(
               "{'orderOpened': true, 'currentIikoScreen': 'OrderScreen', "
               "'order': {'id': 'o-1', 'status': 'New', 'orderItems': [%1], "
               "'discountAmount': 0%2}}")
        .arg(items.join(u','), extra);
}

// The display's registry against a private stub, with the real root view on top.
struct Kiosk : StubApp {
    AppWindow view{services.scheduler()};
    QmlWarnings& warnings = view.warnings;
    QQuickWindow* window = nullptr;

    // `loginFails`: the token endpoint answers 500, so the link sequence ends in its alert.
    Kiosk(const QString& preset, bool paired, bool loginFails = false) {
        if (loginFails) {
            stub.fault(QStringLiteral("openid-connect/token"), QStringLiteral("status"), 500, 0,
                       1000);
        }
        sl<ServiceOrvaneBuildConfig>()->setBuildConfig(
            BuildConfig::fromJson(ordered_json::parse("{}")));
        sl<ServiceOrvaneDesign>()->setDesignConfigType(preset);
        if (paired) pair();
        if (view.showRoot()) window = view.window;
    }

    void pump(int ms) { view.pump(ms); }
    void setContext(const QString& json) {
        const std::string text = QString(json).replace(u'\'', u'"').toStdString();
        sl<ServiceAppContext>()->setContext(AppContext::fromJson(ordered_json::parse(text)));
        QCoreApplication::processEvents();
    }
    QQuickItem* item(const QString& name) const { return findNamed(window, name); }
    bool shown(const QString& name) const {
        QQuickItem* i = item(name);
        return i && i->isVisible();
    }
};

bool effectivelyVisible(const QQuickItem* item) {
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() <= 0.0) return false;
    }
    return true;
}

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
    if (!effectivelyVisible(item) || item->width() <= 0 || item->height() <= 0) return;
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (item != panel && !rect.adjusted(1, 1, -1, -1).isEmpty() &&
        !panelRect.adjusted(-1, -1, 1, 1).contains(rect)) {
        *problems << describe(item) + QStringLiteral(" leaves its panel ") + describe(panel);
    }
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
    if (item->inherits("QQuickFlickable")) return;  // its content scrolls under the viewport
    for (QQuickItem* child : item->childItems()) {
        if (kPanels.contains(child->objectName()) && effectivelyVisible(child) &&
            child->width() > 0) {
            const QRectF childRect =
                child->mapRectToScene(QRectF(0, 0, child->width(), child->height()));
            // A panel sits inside its own parent panel too.
            if (!panelRect.adjusted(-1, -1, 1, 1).contains(childRect))
                *problems << describe(child) + QStringLiteral(" leaves ") + describe(panel);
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

    void add(QSize size, int row, int column, const QString& label, const QImage& shot) {
        const QSize thumb(thumbWidth, thumbWidth * size.height() / size.width());
        QImage& sheet = m_sheets[sizeName(size)];
        const int cellH = thumb.height() + 24;
        const QSize need((column + 1) * (thumbWidth + 8), (row + 1) * cellH);
        if (sheet.width() < need.width() || sheet.height() < need.height()) {
            QImage grown(need.expandedTo(sheet.size()), QImage::Format_RGB32);
            grown.fill(Qt::darkGray);
            QPainter(&grown).drawImage(0, 0, sheet);
            sheet = grown;
        }
        QPainter p(&sheet);
        const QPoint at(column * (thumbWidth + 8), row * cellH);
        p.drawImage(QRect(at + QPoint(0, 20), thumb),
                    shot.scaled(thumb, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        p.setPen(Qt::white);
        p.drawText(QRect(at, QSize(thumbWidth, 20)), Qt::AlignVCenter, label);
    }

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
    QMap<QString, QImage> m_sheets;
};
}  // namespace

class TestResolutions : public QObject {
    Q_OBJECT

    ContactSheets m_sheets;

    // Draws the current state at every size, checks it, and adds it to the sheets.
    void renderAtEverySize(Kiosk& d, int row, int column, const QString& state,
                           const std::function<bool()>& ready, QStringList* problems) {
        for (const QSize size : kSizes) {
            d.window->resize(size);
            QTRY_COMPARE(d.window->size(), size);
            QTRY_VERIFY2((d.pump(20), ready()), qPrintable(state + u' ' + sizeName(size)));
            d.pump(60);  // bindings settle after the size change
            QStringList found;
            inspect(d.window->contentItem(), d.window->contentItem(),
                    QRectF(QPointF(0, 0), QSizeF(size)), &found);
            for (const QString& f : found)
                *problems << kPresets[row] + u' ' + state + u' ' + sizeName(size) +
                                 QStringLiteral(": ") + f;
            m_sheets.add(size, row, column, kPresets[row] + u' ' + state, d.window->grabWindow());
        }
    }

private Q_SLOTS:
    void everyScreenAtEverySize_data() {
        QTest::addColumn<int>("preset");
        for (int i = 0; i < kPresets.size(); ++i)
            QTest::newRow(kPresets[i].toLatin1().constData()) << i;
    }
    void everyScreenAtEverySize() {
        QFETCH(int, preset);
        QStringList problems;
        int column = 0;
        bool interimOrderPanel = false;
        {
            Kiosk d(kPresets[preset], true);
            QVERIFY(d.window);
            QTRY_VERIFY_WITH_TIMEOUT((d.pump(50), sl<ServiceTerminals>()->subscribedAt()), 15000);
            QTRY_VERIFY((d.pump(20), !d.item(QStringLiteral("ProgressDialog"))));
            const QString image = d.stub.baseUrl() + QStringLiteral("/images/");
            const struct {
                QString name;
                QString context;
                QString shows;
            } states[] = {
                {QStringLiteral("idle"),
                 QStringLiteral("{'orderOpened': false, 'greetingPromoImages': ['%1greet-1.svg',"
                                " '%1greet-2.svg']}")
                     .arg(image),
                 QStringLiteral("WidgetIdle")},
                {QStringLiteral("order-300"), orderJson(300, {}), QStringLiteral("WidgetAnonym")},
                {QStringLiteral("client"),
                 orderJson(3, QStringLiteral(", 'client': {'name': 'Александра', 'surname': "
                                             "'Константинопольская-Петрова'}")),
                 QStringLiteral("WidgetClient")},
                {QStringLiteral("anonymous-qr"),
                 orderJson(3, QStringLiteral(", 'loyalty': {'orderPointsEarned': 120}")),
                 QStringLiteral("WidgetAnonym")},
                {QStringLiteral("promotions"),
                 orderJson(5, QStringLiteral(", 'loyalty': {'promotions': [{'name': 'Второй "
                                             "кофе в подарок', 'imageUrl': '%1p-1.svg'}, "
                                             "{'name': '2+1', 'imageUrl': '%1p-2.svg'}]}")
                                  .arg(image)),
                 QStringLiteral("WidgetPromoBar")},
                {QStringLiteral("payment"),
                 QStringLiteral("{'orderOpened': true, 'currentIikoScreen': 'OrderPayScreen', "
                                "'order': {'id': 'o-1', 'status': 'New', 'orderItems': []}}"),
                 QStringLiteral("DialogPayment")},
                {QStringLiteral("paid"),
                 QStringLiteral("{'orderOpened': true, 'currentIikoScreen': 'OrderScreen', "
                                "'order': {'id': 'o-1', 'status': 'Closed', 'orderItems': [], "
                                "'client': {'name': 'Анна'}, 'loyalty': "
                                "{'orderPointsEarned': 150}}}"),
                 QStringLiteral("DialogPayment")},
            };
            for (const auto& s : states) {
                d.setContext(s.context);
                if (s.name == u"order-300")
                    interimOrderPanel = d.item(QStringLiteral("orderLines")) != nullptr;
                const QString shows = s.shows;
                renderAtEverySize(
                    d, preset, column++, s.name, [&] { return d.shown(shows); }, &problems);
                if (QTest::currentTestFailed()) return;
            }
            GS_VERIFY_NO_QML_WARNINGS(d.warnings);
        }
        {
            // Not paired: the pairing dialog over the empty working layout.
            Kiosk d(kPresets[preset], false);
            QVERIFY(d.window);
            renderAtEverySize(
                d, preset, column++, QStringLiteral("dialog-connect"),
                [&] { return d.shown(QStringLiteral("DialogConnect")); }, &problems);
            if (QTest::currentTestFailed()) return;
            GS_VERIFY_NO_QML_WARNINGS(d.warnings);
        }
        {
            // The link fails: the error alert with its retry button.
            Kiosk d(kPresets[preset], true, true);
            QVERIFY(d.window);
            renderAtEverySize(
                d, preset, column++, QStringLiteral("alert"),
                [&] { return d.shown(QStringLiteral("WidgetAlert")); }, &problems);
            if (QTest::currentTestFailed()) return;
        }
        if (const QString dir = qEnvironmentVariable("GS_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir + QStringLiteral("/resolutions"));
            QFile list(dir + QStringLiteral("/resolutions/problems-") + kPresets[preset] +
                       QStringLiteral(".txt"));
            if (list.open(QIODevice::WriteOnly | QIODevice::Truncate))
                list.write(problems.join(u'\n').toUtf8());
        }
        const auto report = [](const QStringList& list) {
            return QString::number(list.size()) + QStringLiteral(" problems:\n") +
                   list.mid(0, 25).join(u'\n');
        };
        const QString longOrder = kPresets[preset] + QStringLiteral(" order-300 ");
        const QStringList orderProblems = problems.filter(longOrder);
        problems.removeIf([&](const QString& p) { return p.startsWith(longOrder); });
        QVERIFY2(problems.isEmpty(), qPrintable(report(problems)));
        // The interim order panel lists every line in a plain column that runs off the screen;
        // the designed order panel scrolls. This expectation goes with the interim panel.
        if (interimOrderPanel)
            QEXPECT_FAIL("", "the interim order panel does not scroll its lines", Continue);
        QVERIFY2(orderProblems.isEmpty(), qPrintable(report(orderProblems)));
    }

    void cleanupTestCase() {
        const QString dir = qEnvironmentVariable("GS_SCREENSHOT_DIR");
        if (dir.isEmpty() || m_sheets.count() == 0) return;
        const QStringList saved = m_sheets.save(dir + QStringLiteral("/resolutions"));
        QCOMPARE(saved.size(), int(kSizes.size()));
    }
};

QTEST_MAIN(TestResolutions)
#include "test_resolutions.moc"
