#pragma once

// The display's registry against a private stub, one guest view on a 1024 × 768 window.
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "app/libs/orvane_core/services/service_orvane_build_config.h"
#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/services/base_cache_manager.h"
#include "app/services/service_app_context.h"
#include "app_window.h"
#include "qml_test_support.h"
#include "stub_app.h"
#include "views/design.h"
#include "views/scale.h"

struct GuestView : StubApp {
    AppWindow view{services.scheduler()};
    QmlWarnings& warnings = view.warnings;
    QQuickWindow* window = nullptr;

    explicit GuestView(const QString& preset = QStringLiteral("basic"), const QString& theme = {},
                       const char* buildConfig = "{}") {
        sl<ServiceOrvaneBuildConfig>()->setBuildConfig(
            BuildConfig::fromJson(ordered_json::parse(buildConfig)));
        sl<ServiceOrvaneDesign>()->setDesignConfigType(preset);
        if (!theme.isEmpty()) sl<ServiceOrvaneDesign>()->setDesignConfigColor(theme);
    }

    // `body` goes inside a grey 1024 × 768 window whose id is root.
    void show(const QByteArray& body) {
        QVERIFY(view.show(body));
        window = view.window;
        Scale::instance()->attach(window);
    }

    // JSON written with single quotes, to keep the tests readable.
    void setContext(const QString& json) {
        const std::string text = QString(json).replace(u'\'', u'"').toStdString();
        sl<ServiceAppContext>()->setContext(AppContext::fromJson(ordered_json::parse(text)));
        QCoreApplication::processEvents();
    }

    QQuickItem* item(const QString& name) const { return view.item(name); }
    bool shown(const QString& name) const { return view.shown(name); }
    // The window's pixels under that item.
    QImage grab(const QString& name) const {
        QQuickItem* i = item(name);
        if (!i) return {};
        const QRectF r = i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
        return window->grabWindow().copy(r.toAlignedRect());
    }
    QColor pixel(const QString& name, QPointF at) const {
        QQuickItem* i = item(name);
        const QPoint p = i->mapToScene(at).toPoint();
        return window->grabWindow().pixelColor(p);
    }
    void screenshot(const QString& name) { saveScreenshot(window, name); }
};

// Reads a code back from pixels as a scanner would.
inline ZXing::Result scan(const QImage& shot,
                          ZXing::BarcodeFormats formats = ZXing::BarcodeFormat::Any,
                          bool addOn = false) {
    const QImage image = shot.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(),
                                ZXing::ImageFormat::Lum, int(image.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    hints.setTryHarder(true);
    if (addOn) hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Require);
    return ZXing::ReadBarcode(view, hints);
}

// Every pixel of the image in one of the given colours.
inline bool onlyColours(const QImage& image, const QList<QColor>& colours) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!colours.contains(image.pixelColor(x, y))) return false;
    return true;
}

// How many pixels of exactly that colour.
inline int countColour(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
    return n;
}
