#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

// Posted whenever the overlay's loading state, picture or switch changes.
struct EventFigmaUpdate {};

// The layout overlay: a frame of the design mock-up, fetched as a PNG through the design
// tool's API, for the technician to lay over the running screen.
class ToolsFigma : public std::enable_shared_from_this<ToolsFigma> {
public:
    static inline const QString figmaEnabledKey = QStringLiteral("ToolsFigma.figmaEnabledKey");
    static inline const QString figmaUrlKey = QStringLiteral("ToolsFigma.figmaUrlKey");
    static inline const QString defaultApiBaseUrl = QStringLiteral("https://api.figma.com");
    // The product configuration's key for the API address.
    static inline const QString apiBaseUrlSetting = QStringLiteral("layout_overlay/api_base_url");
    // A frame bigger than this is refused rather than decoded on the UI thread.
    static constexpr qsizetype maxImageBytes = 20 * 1024 * 1024;

    // Token and API address from the product configuration.
    void init();
    void init(QString token, QString apiBaseUrl);
    bool hasToken() const { return !m_figmaToken.isEmpty(); }

    bool isFigmaEnabled() const;
    void setFigmaEnabled(bool value);
    QString getFigmaUrl() const;

    // Stores the link and loads its frame; a later call wins over an earlier one still
    // loading. Fails never: a failure is logged and kept in `error`.
    QCoro::Task<std::optional<QByteArray>> setFigmaUrl(QString link);
    QCoro::Task<QByteArray> loadFromUrl(QString link);
    // (file key, node id as written in the link), or none.
    static std::optional<std::pair<QString, QString>> extractFileKeyAndNodeId(const QString& link);

    const QString& figmaUrl() const { return m_figmaUrl; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QByteArray>& image() const { return m_image; }
    // The picture decoded once, for drawing.
    const QImage& decodedImage() const { return m_decoded; }
    const std::optional<QString>& error() const { return m_error; }

private:
    void notify();

    QString m_figmaUrl;
    QString m_figmaToken;
    QString m_apiBaseUrl = defaultApiBaseUrl;
    bool m_isLoading = false;
    std::optional<QByteArray> m_image;
    QImage m_decoded;
    std::optional<QString> m_error;
};
