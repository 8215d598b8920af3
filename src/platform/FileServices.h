#pragma once

#include "platform/DriveMap.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

// File and folder services on Windows-form paths (see DriveMap). Failures come back as
// FileError values so callers can tell a missing medium from a missing file.
namespace zelbor::platform::files {

enum ListOption {
    FilesOnly = 0,
    IncludeDirectories = 1,
    DirectoriesOnly = 2,
};

struct Listing {
    QStringList names; // the names as stored, sorted without regard to case
    FileError error = FileError::None;
};

// Lists the entries of the folder of `pattern` whose names match its last component
// ("*.MDF", "*.*", "C30R_?.LDF", or a plain name), without regard to case.
Listing list(const QString& pattern, ListOption option = FilesOnly);

bool wildcardMatch(QStringView pattern, QStringView name);

bool exists(const QString& path);
bool isFile(const QString& path);
bool isDirectory(const QString& path);

FileError copyFile(const QString& source, const QString& target, bool replaceExisting);
FileError removeFile(const QString& path);
// A symbolic link at the path goes (never what it points to), so that a file written there next
// is a new file in the folder rather than one written through the link. None when there is no
// link.
FileError removeLink(const QString& path);
FileError renameFile(const QString& from, const QString& to);
FileError makeDirectory(const QString& path); // with missing parents
FileError removeDirectory(const QString& path);

std::optional<QDateTime> lastModified(const QString& path);

std::optional<bool> isReadOnly(const QString& path);
FileError setReadOnly(const QString& path, bool readOnly);

// Free bytes on the drive or share that holds the path.
std::optional<qint64> freeSpace(const QString& path, FileError* error = nullptr);

// Reads or writes a whole file; writing goes through a temporary file so a failure leaves the
// old contents.
std::optional<QByteArray> readAll(const QString& path, FileError* error = nullptr);
FileError writeAll(const QString& path, const QByteArray& contents);

// Opens a file to be written piece by piece through a temporary file: the file at the path is
// replaced only when `file.commit()` succeeds, so a failure on the way leaves what was there.
// The drive rules of writeAll apply.
FileError openForReplacing(const QString& path, QSaveFile& file);

} // namespace zelbor::platform::files
