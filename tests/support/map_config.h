#pragma once

#include <QHash>
#include <QString>

#include "configs/config.h"

// Settings from a plain map, for the services that read one or two keys.
class MapConfig : public Config {
public:
    QHash<QString, QString> values;
    QString value(const QString& key) const override { return values.value(key); }
};
