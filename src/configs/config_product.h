#pragma once

#include <QHash>
#include <QStringList>

#include "configs/config.h"

// Reads the settings file once; an environment variable GS_<SECTION>_<KEY> (upper case)
// overrides the file, so a deployment can inject secrets without writing them to disk.
class ConfigProduct : public Config {
public:
    // `path` empty: $GS_CONFIG_FILE, else <config dir>/guest-screen/guest-screen.ini.
    explicit ConfigProduct(const QString& path = {});

    QString value(const QString& key) const override;
    static QStringList keys();
    static QString environmentName(const QString& key);
    const QString& filePath() const { return m_path; }

private:
    QString m_path;
    QHash<QString, QString> m_values;
};
