// The design tool's image API as the layout overlay uses it: the frame's picture address for
// a node, behind the personal access token, and the PNG at that address.
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include "stub_module.h"

namespace {
class FigmaModule : public StubModule {
public:
    // The frame: a phone-sized picture in one colour with a band at a known height, so a test
    // can find how far it was shifted and how opaque it is drawn.
    static constexpr int frameWidth = 390;
    static constexpr int frameHeight = 844;
    static constexpr QRgb frameColour = 0xFF1565C0;
    static constexpr QRgb bandColour = 0xFFFFEB3B;
    static constexpr int bandTop = 100;
    static constexpr int bandHeight = 20;

    std::optional<StubReply> handle(const StubRequest& r, StubState& state) override {
        if (r.path.startsWith(QStringLiteral("/v1/images/"))) return images(r, state);
        if (r.path.startsWith(QStringLiteral("/figma-render/"))) return render(r);
        return std::nullopt;
    }

private:
    static StubReply failure(int status, const QString& err) {
        return StubReply::json(status, QJsonObject{{"status", status}, {"err", err}});
    }

    std::optional<StubReply> images(const StubRequest& r, StubState& state) {
        if (r.method != u"GET") return failure(405, QStringLiteral("Method not allowed"));
        // Like the real API: no token, or another one, is refused before anything else.
        const QByteArray token = r.header("x-figma-token");
        if (token.isEmpty() || state.settings.figmaToken.isEmpty() ||
            token != state.settings.figmaToken.toUtf8())
            return failure(403, QStringLiteral("Invalid token"));
        static const QRegularExpression route(QStringLiteral("^/v1/images/([A-Za-z0-9]+)$"));
        const auto m = route.match(r.path);
        if (!m.hasMatch()) return failure(404, QStringLiteral("Not found"));
        const QString ids = r.query.queryItemValue(QStringLiteral("ids"), QUrl::FullyDecoded);
        if (ids.isEmpty()) return failure(400, QStringLiteral("Missing parameter ids"));
        const QString format = r.query.queryItemValue(QStringLiteral("format"));
        static const QStringList formats{"jpg", "png", "svg", "pdf"};
        if (!format.isEmpty() && !formats.contains(format))
            return failure(400, QStringLiteral("Invalid parameter format"));
        static const QRegularExpression nodeId(QStringLiteral("^\\d+:\\d+$"));
        QJsonObject images;
        const QByteArray host = r.header("host");
        for (const QString& id : ids.split(u',')) {
            if (!nodeId.match(id).hasMatch())
                return failure(400, QStringLiteral("Invalid parameter ids"));
            // Node 0:0 is not a frame of the file: no picture for it.
            if (id == u"0:0") {
                images.insert(id, QJsonValue::Null);
                continue;
            }
            QString name = id;
            name.replace(u':', u'-');
            images.insert(id, QStringLiteral("http://") + QString::fromLatin1(host) +
                                  QStringLiteral("/figma-render/") + m.captured(1) + u'/' + name +
                                  QStringLiteral(".png"));
        }
        return StubReply::json(200, QJsonObject{{"err", QJsonValue::Null}, {"images", images}});
    }

    std::optional<StubReply> render(const StubRequest& r) {
        static const QRegularExpression route(
            QStringLiteral("^/figma-render/[A-Za-z0-9]+/(\\d+)-(\\d+)\\.png$"));
        if (r.method != u"GET") return failure(405, QStringLiteral("Method not allowed"));
        if (!route.match(r.path).hasMatch())
            return StubReply{404, "text/plain", "NoSuchKey: the picture has expired"};
        QImage image(frameWidth, frameHeight, QImage::Format_ARGB32);
        image.fill(QColor::fromRgba(frameColour));
        {
            QPainter p(&image);
            p.fillRect(0, bandTop, frameWidth, bandHeight, QColor::fromRgba(bandColour));
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return StubReply{200, "image/png", png};
    }
};
}  // namespace

std::unique_ptr<StubModule> makeFigmaModule() {
    return std::make_unique<FigmaModule>();
}
