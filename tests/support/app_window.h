#pragma once

#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <functional>

#include "app/app.h"
#include "qml_test_support.h"
#include "support/app/service_registry.h"
#include "support/utils/scheduler.h"

// A window of the program's own QML engine (the one `main` builds, with its picture providers
// and singletons), and what a person does with it: look, wait, tap. Either the root view itself
// or one component of the module inside a plain window of that engine.
class AppWindow {
public:
    // On the clock the wiring holds (a test's fake one).
    AppWindow() : m_clock(std::dynamic_pointer_cast<FakeScheduler>(sl<Scheduler>())) {}
    explicit AppWindow(FakeScheduler& clock) : AppWindow() { Q_ASSERT(m_clock.get() == &clock); }
    ~AppWindow() { close(); }
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    QmlWarnings warnings;
    QQuickWindow* window = nullptr;

    // The root view, as `main` shows it.
    bool showRoot() {
        close();
        window = App::showRootView();
        return window && QTest::qWaitForWindowExposed(window);
    }

    // `body` inside a `width` × `height` window whose id is root; an empty `color` leaves the
    // window's colour to `body`.
    bool show(const QByteArray& body, int width = 1024, int height = 768,
              const QByteArray& color = "#808080") {
        close();
        QQmlComponent component(App::engine());
        component.setData(
            "import QtQuick\nimport QtQuick.Window\nimport GuestScreen as GS\n"
            "Window { id: root; width: " +
                QByteArray::number(width) + "; height: " + QByteArray::number(height) +
                "; visible: true" +
                (color.isEmpty() ? QByteArray() : "; color: \"" + color + "\"") + "\n" + body +
                "\n}",
            QUrl(QStringLiteral("qrc:/tests/AppWindow.qml")));
        if (component.isError()) {
            qWarning() << component.errors();
            return false;
        }
        m_own.reset(qobject_cast<QQuickWindow*>(component.create()));
        window = m_own.get();
        return window && QTest::qWaitForWindowExposed(window);
    }

    // The window and the engine go; the services stay.
    void close() {
        m_own.reset();
        window = nullptr;
        App::closeViews();
    }

    QQuickItem* item(const QString& name) const { return findNamed(window, name); }
    bool shown(const QString& name) const {
        QQuickItem* i = item(name);
        return i && i->isVisible();
    }
    QString text(const QString& name) const {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QStringLiteral("<none: ") + name + u'>';
    }

    // Every text a person can see now: visible, not faded out, and inside the window.
    QStringList visibleTexts() const {
        QStringList out;
        if (window) collectTexts(window->contentItem(), &out);
        return out;
    }

    // Real I/O on the real loop while the fake clock keeps pace ten times faster.
    void pump(int ms) {
        QElapsedTimer t;
        t.start();
        qint64 last = 0;
        while (last < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const qint64 now = t.elapsed();
            m_clock->advance(Millis((now - last) * 10));
            last = now;
        }
    }
    bool waitFor(const std::function<bool()>& condition, int ms = 15000) {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > ms) return false;
            pump(10);
        }
        return true;
    }
    // Until the condition holds, on the real loop only: the fake clock stays where it is, so a
    // test of a timed rule reads the same time after a tap as before it.
    bool settle(const std::function<bool()>& condition, int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
    // The next frame is on the glass.
    bool nextFrame(int ms = 5000) {
        if (!window) return false;
        bool swapped = false;
        const auto c = QObject::connect(window, &QQuickWindow::frameSwapped, window,
                                        [&swapped] { swapped = true; });
        window->update();
        const bool ok = settle([&] { return swapped; }, ms);
        QObject::disconnect(c);
        return ok;
    }

    // A tap in the middle of the item; returns once a designed button under it has acted
    // (its press animation is over) and the frame after it is drawn.
    bool tap(QQuickItem* target) {
        if (!target || !window) return false;
        const QPointF centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        QQuickItem* pressed = nullptr;
        for (QQuickItem* i = target; i; i = i->parentItem()) {
            if (i->property("_pendingTaps").isValid()) {
                pressed = i;
                break;
            }
        }
        if (!pressed) pressed = findPressable(target);
        if (pressed && !settle([pressed] { return pressed->property("_pendingTaps") == 0; }))
            return false;
        return nextFrame();
    }
    bool tap(const QString& name) { return tap(item(name)); }

    void screenshot(const QString& name) { saveScreenshot(window, name); }

private:
    void collectTexts(QQuickItem* item, QStringList* out) const {
        if (!item->isVisible() || item->opacity() <= 0.0) return;
        if (item->inherits("QQuickText") || item->inherits("QQuickTextInput")) {
            const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            if (r.intersects(QRectF(QPointF(0, 0), window->size())))
                out->append(item->property("text").toString());
        }
        for (QQuickItem* child : item->childItems()) collectTexts(child, out);
    }

    static QQuickItem* findPressable(QQuickItem* root) {
        if (!root) return nullptr;
        if (root->property("_pendingTaps").isValid()) return root;
        for (QQuickItem* child : root->childItems()) {
            if (QQuickItem* found = findPressable(child)) return found;
        }
        return nullptr;
    }

    std::shared_ptr<FakeScheduler> m_clock;
    std::unique_ptr<QQuickWindow> m_own;
};
