#include "platform/xls/WorkbookReader.h"

#include "platform/FileServices.h"

#include <QFileInfo>

namespace zelbor::platform::xls {

WorkbookStatus WorkbookReader::open(const QString& path) {
    close();
    const ResolvedPath resolved = DriveMap::resolve(path);
    if (resolved.error != FileError::None)
        return WorkbookStatus::fileFailure(resolved.error, path);
    const QFileInfo info(resolved.local);
    if (!info.isFile())
        return WorkbookStatus::fileFailure(FileError::NotFound, path);
    if (info.size() > maxWorkbookFileSize)
        return WorkbookStatus::failure(WorkbookError::TooLarge,
                                       QStringLiteral("%1 MB").arg(info.size() >> 20));
    FileError error = FileError::None;
    const std::optional<QByteArray> bytes = files::readAll(path, &error);
    if (!bytes)
        return WorkbookStatus::fileFailure(error, path);
    return read(*bytes);
}

} // namespace zelbor::platform::xls
