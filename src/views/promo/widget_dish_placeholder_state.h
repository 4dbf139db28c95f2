#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <optional>

// Which picture stands in for a dish picture: the design's "dish_placeholder" as a packaged
// picture (covering its box), else the packaged dish stub.
class WidgetDishPlaceholderState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source NOTIFY changed FINAL)
    Q_PROPERTY(bool covers READ covers NOTIFY changed FINAL)

public:
    static QString asset(const std::optional<QString>& placeholder);

    explicit WidgetDishPlaceholderState(QObject* parent = nullptr);
    QString source() const;
    bool covers() const;

Q_SIGNALS:
    void changed();
};
