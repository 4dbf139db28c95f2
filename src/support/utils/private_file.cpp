#include "support/utils/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool makePrivateFile(const QString& path) {
    constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.exists()) {
        // Created with the permissions at once: no moment in which others could open it.
        if (!file.open(QIODevice::WriteOnly, ownerOnly)) return false;
        file.close();
    }
    return file.setPermissions(ownerOnly);
}
