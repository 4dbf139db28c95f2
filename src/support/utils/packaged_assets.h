#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "support/errors/app_error.h"

class AssetNotFoundError : public AppError {
public:
    using AppError::AppError;
};

// The files shipped inside the program (a Qt resource): "assets/translate.txt" lives at
// ":/assets/translate.txt". Tests point the root at a folder of their own.
class PackagedAssets {
public:
    static QString root();
    static void setRoot(const QString& root);  // empty: back to the packaged resource
    static QString filePath(const QString& assetPath);
    // Throws AssetNotFoundError naming the file and the reason.
    static QByteArray load(const QString& assetPath);
    // Every packaged asset path (as "assets/..."), sorted.
    static QStringList list();
};
