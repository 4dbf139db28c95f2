#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>

#include "views/guest/guest_view_state.h"

// The loyalty client's card: photo, greeting, name, points balance and the bottom text
// (the recommendations heading or the loyalty system's greeting), with the colours of the
// preset in force. WidgetClient.qml lays it out.
class WidgetClientState : public GuestViewState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasClient READ hasClient NOTIFY changed FINAL)
    Q_PROPERTY(QString name READ name NOTIFY changed FINAL)
    Q_PROPERTY(QString imageUrl READ imageUrl NOTIFY changed FINAL)
    Q_PROPERTY(QString greetingLabel READ greetingLabel NOTIFY changed FINAL)
    Q_PROPERTY(bool showBonus READ showBonus NOTIFY changed FINAL)
    Q_PROPERTY(QString bonusLabel READ bonusLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString points READ points NOTIFY changed FINAL)
    Q_PROPERTY(bool showRecommendationsTitle READ showRecommendationsTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString bottomText READ bottomText NOTIFY changed FINAL)
    // Scaled: 208 with a bottom text, 100 without.
    Q_PROPERTY(double cardHeight READ cardHeight NOTIFY changed FINAL)
    Q_PROPERTY(QColor cardColor READ cardColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor bottomTextColor READ bottomTextColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor labelColor READ labelColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor nameColor READ nameColor NOTIFY changed FINAL)

public:
    explicit WidgetClientState(QObject* parent = nullptr);

    bool hasClient() const;
    QString name() const;
    QString imageUrl() const;
    QString greetingLabel() const;
    bool showBonus() const;
    QString bonusLabel() const;
    QString points() const;
    bool showRecommendationsTitle() const;
    QString bottomText() const;
    double cardHeight() const;
    static QColor cardColor();
    static QColor bottomTextColor();
    static QColor labelColor();
    static QColor nameColor();
};
