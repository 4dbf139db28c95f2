/*
 * Fetches a mock-up frame in two requests, first asking the API for the picture's address and then
 * downloading the picture, and keeps the result for drawing. setFigmaUrl() drives this: it clears
 * the old state, awaits loadFromUrl() and posts EventFigmaUpdate at the start and again when its
 * load settles. Loads may overlap, so m_figmaUrl names the latest link, and a load for a different
 * one leaves the state alone. A token has to be set through init() first, or loading fails.
 */
#include "support/libs/figma/tools_figma.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include "configs/config.h"
#include "support/app/service_registry.h"
#include "support/errors/app_error.h"
#include "support/libs/logger/logger.h"
#include "support/libs/records/bounded_json.h"
#include "support/libs/rest/credential_mask.h"
#include "support/tools/tools_event_bus.h"
#include "support/tools/tools_storage.h"
#include "support/utils/delete_later.h"

namespace {
// The status stays 0 when no HTTP response arrived, for example after a timeout, so the callers'
// comparison with 200 covers network failures too.
struct Answer {
    int status = 0;
    QByteArray body;
};

// The arguments are taken by value because they must live in the coroutine's frame across the
// await.
QCoro::Task<Answer> fetchBytes(QUrl url, QByteArray token) {
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    if (!token.isEmpty()) request.setRawHeader("X-Figma-Token", token);
    // In milliseconds: gives up after 30 seconds in which no bytes moved, not after 30 seconds in
    // total.
    request.setTransferTimeout(30000);
    LaterPtr<QNetworkReply> reply(co_await nam.get(request));
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // One byte past the limit is enough to tell an oversized body. The limit is 20971520 bytes: a
    // body of just that size passes the check in loadFromUrl(), while a longer one is cut to
    // 20971521 and refused.
    answer.body = reply->read(ToolsFigma::maxImageBytes + 1);
    co_return answer;
}
}  // namespace

void ToolsFigma::init() {
    auto config = sl<Config>();
    init(config->overlayToken(), config->value(apiBaseUrlSetting));
}

void ToolsFigma::init(QString token, QString apiBaseUrl) {
    m_figmaToken = token.trimmed();
    apiBaseUrl = apiBaseUrl.trimmed();
    while (apiBaseUrl.endsWith(u'/')) apiBaseUrl.chop(1);
    // Trailing slashes are gone by now because loadFromUrl() appends a path that starts with one.
    // An address that was blank or only slashes falls back to the default.
    m_apiBaseUrl = apiBaseUrl.isEmpty() ? defaultApiBaseUrl : apiBaseUrl;
}

bool ToolsFigma::isFigmaEnabled() const {
    return sl<ToolsStorage>()->getBool(figmaEnabledKey);
}

void ToolsFigma::setFigmaEnabled(bool value) {
    // Stored before notify(), so a listener that asks isFigmaEnabled() reads the new value.
    sl<ToolsStorage>()->putBool(figmaEnabledKey, value);
    notify();
}

QString ToolsFigma::getFigmaUrl() const {
    return sl<ToolsStorage>()->getString(figmaUrlKey);
}

void ToolsFigma::notify() {
    sl<ToolsEventBus>()->post(EventFigmaUpdate{});
}

std::optional<std::pair<QString, QString>> ToolsFigma::extractFileKeyAndNodeId(
    const QString& link) {
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
    QString path = url.path();
    if (path.startsWith(u'/')) path.remove(0, 1);
    // The path /design/K1/Menu splits into design, K1 and Menu, and the second segment is the file
    // key. With node-id=12-34 in the query the result is the pair K1 and 12-34.
    const QStringList segments = path.split(u'/');
    if (segments.size() < 2 || segments.at(1).isEmpty()) return std::nullopt;
    const QUrlQuery query(url);
    if (!query.hasQueryItem(QStringLiteral("node-id"))) return std::nullopt;
    // Full decoding turns 12%3A34 into 12:34.
    const QString node = query.queryItemValue(QStringLiteral("node-id"), QUrl::FullyDecoded);
    if (node.isEmpty()) return std::nullopt;
    return std::make_pair(segments.at(1), node);
}

QCoro::Task<QByteArray> ToolsFigma::loadFromUrl(QString link) {
    if (m_figmaToken.isEmpty())
        throw AppError(
            QStringLiteral("figmaToken is Empty. Please call ToolsFigma.init with figmaToken."));
    const auto parsed = extractFileKeyAndNodeId(link);
    if (!parsed) throw AppError(QStringLiteral("Error: not extracted"));
    const QString fileKey = parsed->first;
    QString nodeId = parsed->second;
    // Links write the node id as 12-34, the API as 12:34. The converted form is both sent in the
    // query and used as the key into the answer.
    nodeId.replace(u'-', u':');

    QUrl api(m_apiBaseUrl + QStringLiteral("/v1/images/") + fileKey);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("ids"), nodeId);
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("png"));
    api.setQuery(query);
    const Answer listing = co_await fetchBytes(api, m_figmaToken.toUtf8());
    if (listing.status != 200) throw AppError(QStringLiteral("Error: UNKNOWN"));
    // Outside data: its depth is checked before Qt's reader builds (and recurses over) a tree.
    if (bounded_json::nestingDepth(std::string_view(
            listing.body.constData(), size_t(listing.body.size()))) > bounded_json::kMaxDepth)
        throw AppError(QStringLiteral("Error: imageUrl == null"));

    // A body that is not JSON, or lacks one of these levels, gives empty objects down the chain
    // and ends in the check below, as does a null address.
    const QJsonValue entry = QJsonDocument::fromJson(listing.body)
                                 .object()
                                 .value(QStringLiteral("images"))
                                 .toObject()
                                 .value(nodeId);
    if (!entry.isString() || entry.toString().isEmpty())
        throw AppError(QStringLiteral("Error: imageUrl == null"));

    // The picture itself lives on a storage host that must not see the token.
    const Answer picture = co_await fetchBytes(QUrl(entry.toString()), {});
    // The body is cut to 2000 bytes so that a long error page does not fill the log and the stored
    // error.
    if (picture.status != 200)
        throw AppError(QStringLiteral("Error: ") + QString::fromUtf8(picture.body.left(2000)));
    if (picture.body.size() > maxImageBytes)
        throw AppError(QStringLiteral("Error: the frame is larger than 20 MB"));
    co_return picture.body;
}

// The object must be owned by a shared_ptr, as it is in the registry; shared_from_this() fails
// otherwise.
QCoro::Task<std::optional<QByteArray>> ToolsFigma::setFigmaUrl(QString link) {
    // The registry may be rebuilt (tests) while the download runs.
    auto self = shared_from_this();
    // Saved before the download, so the link is kept even if loading fails.
    sl<ToolsStorage>()->putString(figmaUrlKey, link);
    m_figmaUrl = link;
    m_isLoading = true;
    m_image.reset();
    m_decoded = QImage();
    m_error.reset();
    notify();

    std::optional<QString> failure;
    try {
        // Other calls may run during this wait and change m_figmaUrl, hence the comparison with
        // link before the state is touched.
        const QByteArray bytes = co_await loadFromUrl(link);
        // Decoded once here, within the image reader's allocation limit.
        QImage decoded = QImage::fromData(bytes);
        if (decoded.isNull()) throw AppError(QStringLiteral("Error: the frame is not a picture"));
        if (m_figmaUrl == link) {
            m_isLoading = false;
            m_image = bytes;
            m_decoded = std::move(decoded);
            notify();
        }
    } catch (const std::exception& e) {
        // Masked once, before the text reaches either the log or m_error; it may quote a server's
        // answer.
        failure = CredentialMask::maskText(errorText(e));
    }
    if (failure) {
        logE(QStringLiteral("Error"), *failure);
        // The failure of an outdated load is still logged above, but must not wipe the newer
        // link's picture.
        if (m_figmaUrl == link) {
            m_isLoading = false;
            m_error = failure;
            m_image.reset();
            m_decoded = QImage();
            notify();
        }
    }
    // A copy: the task's promise moves from what it is handed.
    std::optional<QByteArray> result = m_image;
    // This is the picture held now: an outdated call returns the newer link's, or none while that
    // one is still loading.
    co_return result;
}
