#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "app/services/service_app_context.h"
#include "app_window.h"
#include "branding_fixture.h"
#include "qml_test_support.h"
#include "views/design.h"
#include "views/order/widget_order_item_price_width_controller.h"
#include "views/order/widget_order_state.h"

// Every item below `root` with that objectName, in visual order.
inline QList<QQuickItem*> allNamed(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    if (!root) return found;
    if (root->objectName() == name) found << root;
    for (QQuickItem* child : root->childItems()) found << allNamed(child, name);
    return found;
}

// The program's services and one real order panel in a window of the program's engine.
struct OrderPanel {
    BrandingServices services;
    AppWindow view{services.scheduler()};
    QQuickWindow* window = nullptr;
    QQuickItem* panel = nullptr;

    explicit OrderPanel(const char* preset = nullptr, const char* theme = nullptr) {
        services.install("{}");
        if (preset) sl<ServiceOrvaneDesign>()->setDesignConfigType(QString::fromLatin1(preset));
        if (theme) sl<ServiceOrvaneDesign>()->setDesignConfigColor(QString::fromLatin1(theme));
    }

    // JSON written with single quotes, to keep the tests readable.
    static AppContext context(const QString& json) {
        return AppContext::fromJson(
            ordered_json::parse(QString(json).replace(u'\'', u'"').toStdString()));
    }
    void setContext(const QString& json) { sl<ServiceAppContext>()->setContext(context(json)); }

    // On the colour the home screen paints behind the panel, so what is drawn is what the
    // guest gets.
    bool show(int width = 484, int height = 768, const QByteArray& extra = {}) {
        if (!view.show("GS.ScreenHomeState { id: home }\n"
                       "color: home.orderPanelColor\n"
                       "GS.WidgetOrder { anchors.fill: parent; color: home.orderPanelColor; " +
                           extra + " }",
                       width, height, {}))
            return false;
        window = view.window;
        panel = findNamed(window, QStringLiteral("WidgetOrder"));
        return panel;
    }

    QQuickItem* item(const char* name) const {
        return findNamed(window, QString::fromLatin1(name));
    }
    QList<QQuickItem*> all(const char* name) const {
        return allNamed(window->contentItem(), QString::fromLatin1(name));
    }
    QString text(const char* name) const { return item(name)->property("text").toString(); }
    QColor color(const char* name) const { return item(name)->property("color").value<QColor>(); }
    WidgetOrderState* state() const {
        return panel->property("orderState").value<WidgetOrderState*>();
    }
    WidgetOrderItemPriceWidthController* controller() const {
        return panel->property("priceWidthController")
            .value<WidgetOrderItemPriceWidthController*>();
    }
    void screenshot(const QString& name) { saveScreenshot(window, name); }
};

// A colour role of the preset and theme in force.
inline QColor roleColor(const char* key) {
    return Design::instance()->roleColor(QString::fromLatin1(key));
}
