/*
 * Joins asset paths to one process-wide root, the Qt resource ":/" unless setRoot() replaced it,
 * and reads or lists the files below it.
 */
#include "support/utils/packaged_assets.h"

#include <QDirIterator>
#include <QFile>

namespace {
QString& rootOverride() {
    static QString r;
    return r;
}
}  // namespace

QString PackagedAssets::root() {
    return rootOverride().isEmpty() ? QStringLiteral(":/") : rootOverride();
}

void PackagedAssets::setRoot(const QString& root) {
    // Paths are joined by plain concatenation, so the slash is added here: "/data" becomes
    // "/data/".
    rootOverride() = root.isEmpty() || root.endsWith(u'/') ? root : root + u'/';
}

QString PackagedAssets::filePath(const QString& assetPath) {
    return root() + assetPath;
}

QByteArray PackagedAssets::load(const QString& assetPath) {
    QFile f(filePath(assetPath));
    if (!f.open(QIODevice::ReadOnly)) {
        throw AssetNotFoundError(
            QStringLiteral("Unable to load asset: %1 (%2)").arg(assetPath, f.errorString()));
    }
    return f.readAll();
}

QStringList PackagedAssets::list() {
    QStringList out;
    const QString base = root();
    // Cutting off the root leaves paths that load() accepts: ":/assets/a.txt" becomes
    // "assets/a.txt".
    QDirIterator it(base + QStringLiteral("assets"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next().mid(base.size());
    out.sort();
    return out;
}
