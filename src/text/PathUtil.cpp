/*
 * Splits typed paths into drive, folder, name and extension, and tests what exists on disk through
 * the platform file services. FileExists lists the matching files and reports device trouble
 * separately, which lets OutputCsvList tell a missing file from an unreadable drive.
 */
#include "text/PathUtil.h"

#include "platform/FileServices.h"

namespace zelbor::text {

namespace files = platform::files;
using platform::FileError;

PathParts SplitPath(const QString& path) {
    PathParts parts;
    qsizetype start = 0;
    if (path.size() >= 2 && path[1] == u':') {
        parts.drive = path.left(1);
        start = 2;
    } else if (path.startsWith(QLatin1String("\\\\"))) {
        start = 2;
    }
    qsizetype lastSeparator = -1;
    qsizetype lastDot = -1;
    for (qsizetype i = start; i < path.size(); ++i) {
        if (path[i] == u'\\' || path[i] == u'/')
            lastSeparator = i;
        else if (path[i] == u'.')
            lastDot = i;
    }
    qsizetype nameStart = start;
    if (lastSeparator >= 0) {
        parts.folder = path.mid(start, lastSeparator - start);
        nameStart = lastSeparator + 1;
    }
    // For example, C:\OUT\list.csv gives drive C, folder \OUT, base name list and extension csv. A
    // dot inside a folder name is ignored.
    if (lastDot > lastSeparator && lastDot >= nameStart) {
        parts.baseName = path.mid(nameStart, lastDot - nameStart);
        parts.extension = path.mid(lastDot + 1);
    } else {
        parts.baseName = path.mid(nameStart);
    }
    return parts;
}

bool FolderOfPathExists(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    // A native path ("/home/…", from a file dialog or the command line) separates with "/".
    const qsizetype separator = std::max(path.lastIndexOf(u'\\', dot), path.lastIndexOf(u'/', dot));
    if (separator < 0)
        return false;
    const QString folder = path.left(separator);
    if (folder.isEmpty())
        return false;
    // A bare drive folder such as C: is tested as its root, C:\.
    return files::exists(folder.size() == 2 && folder[1] == u':' ? folder + u'\\' : folder);
}

bool FileExists(const QString& path, int& deviceState) {
    deviceState = 0;
    const files::Listing listing = files::list(path, files::FilesOnly);
    switch (listing.error) {
    case FileError::None:
    // NotFound is an ordinary no-file answer, not a failure.
    case FileError::NotFound:
        return !listing.names.isEmpty();
    case FileError::DeviceUnavailable:
    case FileError::DiskNotReady:
        deviceState = 1;
        return false;
    default:
        deviceState = -1;
        return false;
    }
}

bool FileExists(const QString& path) {
    int deviceState = 0;
    return FileExists(path, deviceState);
}

} // namespace zelbor::text
