#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>

// Which picture the round profile photo shows: the client's photo, and under it the
// placeholder of the design in force (the packaged default, a packaged picture the design
// names, or, from a developer configuration address, that picture from its host).
class WidgetProfileImageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString imageUrl READ imageUrl WRITE setImageUrl NOTIFY changed FINAL)
    // The photo to load through the download cache; empty for none.
    Q_PROPERTY(QString photoAddress READ photoAddress NOTIFY changed FINAL)
    // The placeholder: a web address (through the cache) or a packaged asset.
    Q_PROPERTY(QString placeholderAddress READ placeholderAddress NOTIFY changed FINAL)
    Q_PROPERTY(QString placeholderAsset READ placeholderAsset NOTIFY changed FINAL)
    // Invalid when the placeholder is drawn in its own colours.
    Q_PROPERTY(QColor placeholderTint READ placeholderTint NOTIFY changed FINAL)
    Q_PROPERTY(QColor placeholderGround READ placeholderGround NOTIFY changed FINAL)

public:
    static inline const QString defaultAsset = QStringLiteral("assets/images/profile_male.svg");

    explicit WidgetProfileImageState(QObject* parent = nullptr);

    QString imageUrl() const { return m_imageUrl; }
    void setImageUrl(const QString& url);
    QString photoAddress() const { return m_imageUrl; }
    QString placeholderAddress() const;
    QString placeholderAsset() const;
    QColor placeholderTint() const;
    QColor placeholderGround() const;

Q_SIGNALS:
    void changed();

private:
    static bool designNamesPlaceholder();

    QString m_imageUrl;
};
