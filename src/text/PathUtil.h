#pragma once

#include <QString>

namespace zelbor::text {

struct PathParts {
    QString drive;
    QString folder;
    QString baseName;
    QString extension;
};

PathParts SplitPath(const QString& path);

bool FolderOfPathExists(const QString& path);

// deviceState: 0 fine, 1 device not ready or unavailable, -1 any other failure.
bool FileExists(const QString& path, int& deviceState);
bool FileExists(const QString& path);

} // namespace zelbor::text
