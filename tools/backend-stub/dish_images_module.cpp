// Dish pictures for the recommendation cards: a PNG whose bottom-left and bottom-right
// pixels have the colours named in its path, so a client's corner colour can be checked, or
// one filled with a single colour (/dishes/solid/<RRGGBB>.png), so the drawn picture can be.
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QRegularExpression>

#include "stub_module.h"

namespace {
class DishImagesModule : public StubModule {
public:
    std::optional<StubReply> handle(const StubRequest& r, StubState&) override {
        // /dishes/<RRGGBB>-<RRGGBB>.png (left, right); anything after it is free for the client.
        static const QRegularExpression route(
            QStringLiteral("^/dishes/([0-9A-Fa-f]{6})-([0-9A-Fa-f]{6})\\.png$"));
        if (!r.path.startsWith(QStringLiteral("/dishes/"))) return std::nullopt;
        if (r.method != u"GET") return StubReply::json(405, QJsonObject{{"detail", "GET only"}});
        static const QRegularExpression solidRoute(
            QStringLiteral("^/dishes/solid/([0-9A-Fa-f]{6})\\.png$"));
        const auto m = route.match(r.path);
        const auto solid = solidRoute.match(r.path);
        if (!m.hasMatch() && !solid.hasMatch())
            return StubReply::json(404, QJsonObject{{"detail", "no such dish"}});
        // Like a picture server behind content negotiation: an Accept that names no picture
        // type gets no picture.
        const QByteArray accept = r.header("accept");
        if (!accept.isEmpty() && !accept.contains("image/png") && !accept.contains("image/*") &&
            !accept.contains("*/*"))
            return StubReply::json(406, QJsonObject{{"detail", "only image/png is served"}});

        QImage image(48, 36, QImage::Format_ARGB32);
        if (solid.hasMatch()) {
            image.fill(QColor(u'#' + solid.captured(1)));
        } else {
            image.fill(QColor(0xF0, 0xF0, 0xF0));
            image.setPixelColor(0, image.height() - 1, QColor(u'#' + m.captured(1)));
            image.setPixelColor(image.width() - 1, image.height() - 1,
                                QColor(u'#' + m.captured(2)));
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return StubReply{200, "image/png", bytes};
    }
};
}  // namespace

std::unique_ptr<StubModule> makeDishImagesModule() {
    return std::make_unique<DishImagesModule>();
}
