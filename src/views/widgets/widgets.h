#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QUrl>

class QQmlEngine;
class QJSEngine;

// The designed components' rules for QML. Every property follows a new design or scale
// (changed); bindings that call the methods also read `revision`.
class Widgets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int revision READ revision NOTIFY changed FINAL)
    Q_PROPERTY(double buttonRadius READ buttonRadius NOTIFY changed FINAL)
    Q_PROPERTY(QFont buttonFont READ buttonFont NOTIFY changed FINAL)
    Q_PROPERTY(double dividerSize READ dividerSize NOTIFY changed FINAL)
    Q_PROPERTY(QColor barrierColor READ barrierColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor dialogPanelColor READ dialogPanelColor NOTIFY changed FINAL)
    Q_PROPERTY(QFont alertTitleFont READ alertTitleFont NOTIFY changed FINAL)
    Q_PROPERTY(double alertTitleLineHeight READ alertTitleLineHeight NOTIFY changed FINAL)
    Q_PROPERTY(QColor alertTitleColor READ alertTitleColor NOTIFY changed FINAL)
    Q_PROPERTY(QFont alertMessageFont READ alertMessageFont NOTIFY changed FINAL)
    Q_PROPERTY(QColor alertMessageColor READ alertMessageColor NOTIFY changed FINAL)
    Q_PROPERTY(QFont alertErrorFont READ alertErrorFont NOTIFY changed FINAL)
    Q_PROPERTY(QColor alertErrorColor READ alertErrorColor NOTIFY changed FINAL)
    Q_PROPERTY(bool alertErrorCentred READ alertErrorCentred NOTIFY changed FINAL)
    Q_PROPERTY(bool alertErrorBelowTitle READ alertErrorBelowTitle NOTIFY changed FINAL)
    Q_PROPERTY(bool alertSecondaryOutlined READ alertSecondaryOutlined NOTIFY changed FINAL)
    Q_PROPERTY(QColor alertOutlineColor READ alertOutlineColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor navigationBarColor READ navigationBarColor NOTIFY changed FINAL)
    // "dots", "picture", "svg" or "nothing"
    Q_PROPERTY(QString preloaderKind READ preloaderKind NOTIFY changed FINAL)
    Q_PROPERTY(QUrl preloaderSource READ preloaderSource NOTIFY changed FINAL)
    Q_PROPERTY(QColor preloaderDotColor READ preloaderDotColor NOTIFY changed FINAL)
    Q_PROPERTY(bool preloaderDotsSquare READ preloaderDotsSquare NOTIFY changed FINAL)
    Q_PROPERTY(QColor progressDialogColor READ progressDialogColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor iconColor READ iconColor NOTIFY changed FINAL)
    Q_PROPERTY(QFont fieldLabelFont READ fieldLabelFont NOTIFY changed FINAL)
    Q_PROPERTY(QColor shimmerBase READ shimmerBase NOTIFY changed FINAL)
    Q_PROPERTY(QColor shimmerHighlight READ shimmerHighlight NOTIFY changed FINAL)
    Q_PROPERTY(QString designedAsset READ designedAsset NOTIFY changed FINAL)

public:
    static Widgets* instance();
    static Widgets* create(QQmlEngine*, QJSEngine*);

    int revision() const { return m_revision; }
    double buttonRadius() const;
    QFont buttonFont() const;
    double dividerSize() const;
    QColor barrierColor() const;
    QColor dialogPanelColor() const;
    QFont alertTitleFont() const;
    double alertTitleLineHeight() const;
    QColor alertTitleColor() const;
    QFont alertMessageFont() const;
    QColor alertMessageColor() const;
    QFont alertErrorFont() const;
    QColor alertErrorColor() const;
    bool alertErrorCentred() const;
    bool alertErrorBelowTitle() const;
    bool alertSecondaryOutlined() const;
    QColor alertOutlineColor() const;
    QColor navigationBarColor() const;
    QString preloaderKind() const;
    QUrl preloaderSource() const;
    QColor preloaderDotColor() const;
    bool preloaderDotsSquare() const;
    QColor progressDialogColor() const;
    QColor iconColor() const;
    QFont fieldLabelFont() const;
    QColor shimmerBase() const;
    QColor shimmerHighlight() const;
    QString designedAsset() const;

    Q_INVOKABLE QColor buttonFill(bool enabled) const;
    Q_INVOKABLE QColor buttonCaptionColor(bool enabled) const;
    Q_INVOKABLE QColor buttonDisabledLayer(bool enabled) const;
    Q_INVOKABLE QColor dividerColor(bool isStrong) const;
    Q_INVOKABLE QColor fieldLabelColor(bool isError) const;
    Q_INVOKABLE QColor fieldUnderlineColor(bool isError, bool focused,
                                           const QColor& defaultColor) const;
    Q_INVOKABLE bool isLightColor(const QColor& color) const;
    // A packaged file ("assets/icons/close.32.svg") as a URL for Image.
    Q_INVOKABLE QUrl assetUrl(const QString& path) const;
    // The alert's own error-level line; the debug message goes only here.
    Q_INVOKABLE void logAlertCreated(const QString& title, const QString& message,
                                     const QString& debugMessage) const;
    // A JS action that failed; logged, never shown.
    Q_INVOKABLE void logActionFailed(const QString& where, const QString& error) const;
    Q_INVOKABLE void logTap(const QString& where) const;

Q_SIGNALS:
    void changed();

private:
    Widgets();
    void bump();

    int m_revision = 0;
};
