#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include "stub_module.h"

namespace {
// Profile photos of loyalty clients, as the loyalty system hands them out: PNG pictures.
// Every photo is one known colour, with a lighter disc, so a test can tell it on screen.
class PhotosModule : public StubModule {
public:
    static constexpr QRgb photoColour = 0xFF2E86C1;

    std::optional<StubReply> handle(const StubRequest& r, StubState&) override {
        static const QRegularExpression route(QStringLiteral("^/photos/([A-Za-z0-9_-]+)\\.png$"));
        if (!r.path.startsWith(QStringLiteral("/photos/"))) return std::nullopt;
        if (r.method != u"GET")
            return StubReply::json(405, QJsonObject{{"detail", "Method Not Allowed"}});
        if (!route.match(r.path).hasMatch())
            return StubReply::json(404, QJsonObject{{"detail", "Not Found"}});
        QImage image(256, 256, QImage::Format_ARGB32);
        image.fill(QColor::fromRgba(photoColour));
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 96));
            p.drawEllipse(QPointF(128, 48), 32, 32);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return StubReply{200, "image/png", png};
    }
};
}  // namespace

std::unique_ptr<StubModule> makePhotosModule() {
    return std::make_unique<PhotosModule>();
}
