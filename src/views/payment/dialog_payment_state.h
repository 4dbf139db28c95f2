#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>

#include "views/design_tokens.h"
#include "views/guest/guest_view_state.h"

// The payment overlay: waiting for the payment, or paid with the thank-you and the points
// earned. Shows no amount but the points. DialogPayment.qml lays it out.
class DialogPaymentState : public GuestViewState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool paid READ paid NOTIFY changed FINAL)
    Q_PROPERTY(bool showBonus READ showBonus NOTIFY changed FINAL)
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(QString message READ message NOTIFY changed FINAL)
    // "+150"
    Q_PROPERTY(QString bonusAmount READ bonusAmount NOTIFY changed FINAL)
    // The plural word for the points earned, in lower case.
    Q_PROPERTY(QString bonusWord READ bonusWord NOTIFY changed FINAL)
    // Scaled gaps: above the message block (36 / 20) and below it (52 / 80).
    Q_PROPERTY(double gapAboveMessage READ gapAboveMessage NOTIFY changed FINAL)
    Q_PROPERTY(double gapBelowMessage READ gapBelowMessage NOTIFY changed FINAL)
    Q_PROPERTY(QColor veilColor READ veilColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor cardColor READ cardColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor titleColor READ titleColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor messageColor READ messageColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor bonusColor READ bonusColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor iconColor READ iconColor NOTIFY changed FINAL)
    Q_PROPERTY(TextStyleToken* titleStyle READ titleStyle CONSTANT FINAL)
    Q_PROPERTY(TextStyleToken* messageStyle READ messageStyle CONSTANT FINAL)
    Q_PROPERTY(TextStyleToken* bonusStyle READ bonusStyle CONSTANT FINAL)

public:
    explicit DialogPaymentState(QObject* parent = nullptr);

    bool paid() const;
    bool showBonus() const;
    QString title() const;
    QString message() const;
    QString bonusAmount() const;
    QString bonusWord() const;
    double gapAboveMessage() const;
    double gapBelowMessage() const;
    static QColor veilColor();
    static QColor cardColor();
    static QColor titleColor();
    static QColor messageColor();
    static QColor bonusColor();
    static QColor iconColor();
    TextStyleToken* titleStyle() const { return m_titleStyle; }
    TextStyleToken* messageStyle() const { return m_messageStyle; }
    TextStyleToken* bonusStyle() const { return m_bonusStyle; }

    // The styles in force, scaled.
    static TextStyle titleTextStyle();
    static TextStyle messageTextStyle();
    static TextStyle bonusTextStyle();

private:
    TextStyleToken* m_titleStyle;
    TextStyleToken* m_messageStyle;
    TextStyleToken* m_bonusStyle;
};
