#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QVariantList>

#include "views/guest/guest_view_state.h"

// The invitation to join the loyalty programme: greeting, the loyalty text with its numbers
// highlighted, and the code to scan. WidgetAnonym.qml lays it out.
class WidgetAnonymState : public GuestViewState {
    Q_OBJECT
    QML_ELEMENT
    // False without a context, or when greeting and loyalty text are both empty.
    Q_PROPERTY(bool shown READ shown NOTIFY changed FINAL)
    Q_PROPERTY(QString greeting READ greeting NOTIFY changed FINAL)
    Q_PROPERTY(QString loyaltyText READ loyaltyText NOTIFY changed FINAL)
    // The loyalty text in runs: [{text, digits, color}], digit runs in `general`.
    Q_PROPERTY(QVariantList loyaltyRuns READ loyaltyRuns NOTIFY changed FINAL)
    // The same runs as styled text for one Text item.
    Q_PROPERTY(QString loyaltyMarkup READ loyaltyMarkup NOTIFY changed FINAL)
    Q_PROPERTY(QString qrData READ qrData NOTIFY changed FINAL)
    Q_PROPERTY(QColor cardColor READ cardColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor greetingColor READ greetingColor NOTIFY changed FINAL)

public:
    struct Run {
        QString text;
        bool digits = false;
    };

    explicit WidgetAnonymState(QObject* parent = nullptr);

    bool shown() const;
    QString greeting() const;
    QString loyaltyText() const;
    QVariantList loyaltyRuns() const;
    QString loyaltyMarkup() const;
    QString qrData() const;
    static QColor cardColor();
    static QColor greetingColor();
    // Colour of a run of the loyalty text in the preset in force.
    static QColor runColor(bool digits);

    // Maximal runs of decimal digits and the text between them, in order; no empty runs.
    static QList<Run> styledRuns(const QString& text);
};
