/*
 * Gives QML one object from which to read the look of buttons, dividers, alerts, preloaders,
 * fields and shimmer, so that components hold no design rules of their own. Colours, sizes and
 * flags come from const getters and share one signal, changed: once it is emitted, bindings on
 * them call the getters again. Text styles take another path: their properties are constant
 * pointers to tokens the singleton holds, so a binding keeps the same token across designs. The
 * invokable methods take arguments and act on the spot, outside that notification.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QUrl>

#include "views/design_tokens.h"

class QQmlEngine;
class QJSEngine;

// The designed components' rules for QML, as properties that follow a new design or scale
// by themselves (changed). Text styles are tokens for StyledText.
class Widgets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double buttonRadius READ buttonRadius NOTIFY changed FINAL)
    Q_PROPERTY(TextStyleToken* buttonStyle READ buttonStyle CONSTANT FINAL)
    Q_PROPERTY(QColor buttonFill READ buttonFill NOTIFY changed FINAL)
    Q_PROPERTY(QColor buttonFillDisabled READ buttonFillDisabled NOTIFY changed FINAL)
    Q_PROPERTY(QColor buttonCaptionColor READ buttonCaptionColor NOTIFY changed FINAL)
    Q_PROPERTY(
        QColor buttonCaptionColorDisabled READ buttonCaptionColorDisabled NOTIFY changed FINAL)
    // The veil over a disabled button's fill (transparent where the preset has none).
    Q_PROPERTY(QColor buttonDisabledLayer READ buttonDisabledLayer NOTIFY changed FINAL)
    Q_PROPERTY(double dividerSize READ dividerSize NOTIFY changed FINAL)
    Q_PROPERTY(QColor dividerColor READ dividerColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor dividerStrongColor READ dividerStrongColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor barrierColor READ barrierColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor dialogPanelColor READ dialogPanelColor NOTIFY changed FINAL)
    Q_PROPERTY(TextStyleToken* alertTitleStyle READ alertTitleStyle CONSTANT FINAL)
    Q_PROPERTY(QColor alertTitleColor READ alertTitleColor NOTIFY changed FINAL)
    Q_PROPERTY(TextStyleToken* alertMessageStyle READ alertMessageStyle CONSTANT FINAL)
    Q_PROPERTY(QColor alertMessageColor READ alertMessageColor NOTIFY changed FINAL)
    Q_PROPERTY(TextStyleToken* alertErrorStyle READ alertErrorStyle CONSTANT FINAL)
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
    Q_PROPERTY(TextStyleToken* fieldLabelStyle READ fieldLabelStyle CONSTANT FINAL)
    Q_PROPERTY(QColor fieldLabelColor READ fieldLabelColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor fieldLabelErrorColor READ fieldLabelErrorColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor fieldUnderlineErrorColor READ fieldUnderlineErrorColor NOTIFY changed FINAL)
    Q_PROPERTY(
        QColor fieldUnderlineFocusedColor READ fieldUnderlineFocusedColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor shimmerBase READ shimmerBase NOTIFY changed FINAL)
    Q_PROPERTY(QColor shimmerHighlight READ shimmerHighlight NOTIFY changed FINAL)
    Q_PROPERTY(QString designedAsset READ designedAsset NOTIFY changed FINAL)

public:
    // The way in for C++ code, since the constructor is private. The signal belongs to the object,
    // so C++ and QML have to share one instance for changed to reach both.
    static Widgets* instance();
    // QML finds this factory by its name and signature and calls it when it first needs the
    // singleton. It can't construct the type itself while the constructor is private, so the two
    // belong together.
    static Widgets* create(QQmlEngine*, QJSEngine*);

    // Returned by value, like the colours and flags below: C++ code that stores the result holds a
    // snapshot and has to read again after changed.
    double buttonRadius() const;
    // The pointer itself is the value. It has to stay the same for the object's whole life,
    // because a CONSTANT property has no signal to tell QML that it was replaced.
    TextStyleToken* buttonStyle() const { return m_buttonStyle; }
    QColor buttonFill() const;
    QColor buttonFillDisabled() const;
    QColor buttonCaptionColor() const;
    QColor buttonCaptionColorDisabled() const;
    QColor buttonDisabledLayer() const;
    double dividerSize() const;
    QColor dividerColor() const;
    QColor dividerStrongColor() const;
    QColor barrierColor() const;
    QColor dialogPanelColor() const;
    TextStyleToken* alertTitleStyle() const { return m_alertTitleStyle; }
    QColor alertTitleColor() const;
    TextStyleToken* alertMessageStyle() const { return m_alertMessageStyle; }
    QColor alertMessageColor() const;
    TextStyleToken* alertErrorStyle() const { return m_alertErrorStyle; }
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
    TextStyleToken* fieldLabelStyle() const { return m_fieldLabelStyle; }
    QColor fieldLabelColor() const;
    QColor fieldLabelErrorColor() const;
    QColor fieldUnderlineErrorColor() const;
    QColor fieldUnderlineFocusedColor() const;
    QColor shimmerBase() const;
    QColor shimmerHighlight() const;
    QString designedAsset() const;

    // Pure: the colour's own luminance decides, nothing else is read.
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
    // One signal serves the notifying properties together, so a single emission makes QML re-read
    // each of them that is bound, even where the value is the same. A new property whose value
    // depends on the design needs NOTIFY changed too, or its bindings keep the first value they
    // read.
    void changed();

private:
    Widgets();

    // The five tokens have no initialiser here, so the constructor has to set each one before a
    // getter can hand it out.
    TextStyleToken* m_buttonStyle;
    TextStyleToken* m_alertTitleStyle;
    TextStyleToken* m_alertMessageStyle;
    TextStyleToken* m_alertErrorStyle;
    TextStyleToken* m_fieldLabelStyle;
};
