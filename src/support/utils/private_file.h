#pragma once

#include <QString>

// Files that hold credentials, logs or exports are the owner's alone (0600). Makes `path`
// exist with those permissions, or narrows an existing file to them; QSaveFile and QSettings
// keep the permissions of the file they replace. False when that could not be done.
bool makePrivateFile(const QString& path);
