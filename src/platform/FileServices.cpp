/*
 * Carries out file and folder operations on Windows-form paths. Each call resolves its path
 * through DriveMap into a Target, which pairs the local path with the drive's record. Before
 * touching the file system, a read checks the resolution error, and a write also checks the
 * drive's write protection. Failures come back as FileError, either from checks made before acting
 * or from errno after a failed call. Writes that replace a file go through QSaveFile, so the old
 * file stays until commit. Listings match names against Windows-style wildcards without regard to
 * case.
 */
#include "platform/FileServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <cerrno>

namespace zelbor::platform::files {
namespace {

// Maps a POSIX errno to the nearest FileError; any code not listed, ENOSPC or ENOTEMPTY for
// example, becomes Other.
FileError fromErrno(int code) {
    switch (code) {
    case 0:
        return FileError::None;
    case ENOENT:
    case ENOTDIR:
        return FileError::NotFound;
    case EROFS:
        return FileError::WriteProtected;
    case EACCES:
    case EPERM:
        return FileError::AccessDenied;
    case EIO:
        return FileError::DeviceIoError;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return FileError::DeviceUnavailable;
    case EEXIST:
        return FileError::AlreadyExists;
    default:
        return FileError::Other;
    }
}

// A resolved path that must be reachable for reading.
struct Target {
    ResolvedPath resolved;
    DriveInfo drive;

    // drive keeps its defaults (type None, no flags, no free-space figure) when resolve reports no
    // drive letter, so writeError then reports only resolution errors.
    explicit Target(const QString& path) : resolved(DriveMap::resolve(path)) {
        if (resolved.drive)
            drive = DriveMap::drive(*resolved.drive);
    }
    FileError readError() const { return resolved.error; }
    // Resolution errors come first; write protection is the drive record's flag from DriveMap, not
    // a probe of the medium.
    FileError writeError() const {
        if (resolved.error != FileError::None)
            return resolved.error;
        return drive.writeProtected ? FileError::WriteProtected : FileError::None;
    }
    const QString& local() const { return resolved.local; }
};

// Only the owner write bit decides whether a file counts as read-only, matching what isReadOnly
// reports and setReadOnly clears.
bool writableBitsSet(const QString& local) {
    return (QFile::permissions(local) & QFileDevice::WriteOwner) != 0;
}

// Why a file cannot be written (anew) at the target: the drive, a missing folder, a folder or a
// read-only file in its place.
FileError replaceError(const Target& target) {
    if (target.writeError() != FileError::None)
        return target.writeError();
    const QFileInfo info(target.local());
    // A missing parent folder is NotFound; nothing here creates it.
    if (!info.dir().exists())
        return FileError::NotFound;
    // A missing file is fine, since it will be created; a folder in its place, or an existing file
    // without the owner write bit, is AccessDenied.
    if (info.isDir() || (info.exists() && !writableBitsSet(target.local())))
        return FileError::AccessDenied;
    return FileError::None;
}

// Recursive match of pattern from index p against name from index n: '?' takes any one character,
// '*' any run including none, and other characters compare without regard to case. Returns 1 or 0.
int matchFrom(QStringView pattern, qsizetype p, QStringView name, qsizetype n) {
    while (p < pattern.size()) {
        const QChar c = pattern[p];
        if (c == u'*') {
            // A run of stars acts as one; a trailing run matches whatever is left.
            while (p < pattern.size() && pattern[p] == u'*')
                ++p;
            if (p == pattern.size())
                return 1;
            // Tries every split point for the star, including the empty rest (k == name.size());
            // "*.MDF" on "a.mdf" fails at k=0 ('.' against 'a') and succeeds at k=1.
            for (qsizetype k = n; k <= name.size(); ++k) {
                if (matchFrom(pattern, p, name, k))
                    return 1;
            }
            return 0;
        }
        // Pattern characters remain but the name is used up, so there is no match.
        if (n >= name.size())
            return 0;
        if (c != u'?' && QStringView(&c, 1).compare(name.mid(n, 1), Qt::CaseInsensitive) != 0)
            return 0;
        ++p;
        ++n;
    }
    // The pattern is used up; it matches only if the name is too.
    return n == name.size();
}

} // namespace

bool wildcardMatch(QStringView pattern, QStringView name) {
    // "*.*" matches every name, also one without a dot, as on Windows.
    if (pattern == u"*.*")
        return true;
    // A name without a dot also matches a pattern ending in ".*" when the part before the dot
    // matches the whole name, so "C30R_?.*" matches "C30R_1".
    if (pattern.endsWith(u".*") && !name.contains(u'.'))
        return matchFrom(pattern.chopped(2), 0, name, 0) != 0;
    return matchFrom(pattern, 0, name, 0) != 0;
}

Listing list(const QString& pattern, ListOption option) {
    Listing result;
    // The folder part ends at the last backslash or slash. With neither, a drive prefix is the
    // folder part: "C:*.INI" gives folder "C:" and name pattern "*.INI".
    qsizetype cut =
        std::max(pattern.lastIndexOf(QLatin1Char('\\')), pattern.lastIndexOf(QLatin1Char('/')));
    if (cut < 0 && pattern.size() >= 2 && pattern[1] == QLatin1Char(':'))
        cut = 1;
    const QString folderPart = cut < 0 ? QString() : pattern.left(cut + 1);
    const QString namePattern = pattern.mid(cut + 1);
    // A pattern with no folder part lists the current folder ".".
    const Target folder(folderPart.isEmpty() ? QStringLiteral(".") : folderPart);
    if (folder.readError() != FileError::None) {
        result.error = folder.readError();
        return result;
    }
    const QFileInfo folderInfo(folder.local());
    // A folder part that resolves to a file or to nothing is NotFound.
    if (!folderInfo.isDir()) {
        result.error = FileError::NotFound;
        return result;
    }
    // IncludeDirectories takes the last branch and lists files and folders alike.
    QDir::Filters filters = QDir::NoDotAndDotDot;
    if (option == FilesOnly)
        filters |= QDir::Files;
    else if (option == DirectoriesOnly)
        filters |= QDir::Dirs;
    else
        filters |= QDir::Files | QDir::Dirs;
    // Entries come sorted by name without regard to case, and the filter keeps that order. A
    // pattern ending in a separator has an empty name part, which matches no entry, so the listing
    // is empty.
    const QStringList entries =
        QDir(folder.local()).entryList(filters, QDir::Name | QDir::IgnoreCase);
    for (const QString& entry : entries) {
        if (wildcardMatch(namePattern, entry))
            result.names.append(entry);
    }
    return result;
}

// Any drive error reads as false, as does a missing file; the FileError calls tell these cases
// apart.
bool exists(const QString& path) {
    const Target target(path);
    return target.readError() == FileError::None && QFileInfo::exists(target.local());
}

bool isFile(const QString& path) {
    const Target target(path);
    return target.readError() == FileError::None && QFileInfo(target.local()).isFile();
}

bool isDirectory(const QString& path) {
    const Target target(path);
    return target.readError() == FileError::None && QFileInfo(target.local()).isDir();
}

FileError copyFile(const QString& source, const QString& target, bool replaceExisting) {
    const Target from(source);
    if (from.readError() != FileError::None)
        return from.readError();
    if (!QFileInfo(from.local()).isFile())
        return FileError::NotFound;
    const Target to(target);
    if (to.writeError() != FileError::None)
        return to.writeError();
    const QFileInfo targetInfo(to.local());
    if (!targetInfo.dir().exists())
        return FileError::NotFound;
    if (targetInfo.exists()) {
        if (!replaceExisting)
            return FileError::AlreadyExists;
        if (targetInfo.isDir() || !writableBitsSet(to.local()))
            return FileError::AccessDenied;
    }
    // With simulated free space set, a source larger than it fails as Other before any byte is
    // written; the size of a file being replaced is not counted.
    if (to.drive.freeBytes && QFileInfo(from.local()).size() > *to.drive.freeBytes)
        return FileError::Other;
    QFile input(from.local());
    if (!input.open(QIODevice::ReadOnly))
        return FileError::AccessDenied;
    QSaveFile output(to.local());
    // With no direct-write fallback, open fails when no temporary file can be made beside the
    // target, rather than writing over the target in place.
    output.setDirectWriteFallback(false);
    if (!output.open(QIODevice::WriteOnly))
        return fromErrno(errno);
    // Copies in 1 MiB chunks. An early return drops the QSaveFile without commit, which leaves the
    // target as it was.
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(1 << 20);
        if (chunk.isEmpty() && input.error() != QFileDevice::NoError)
            return FileError::DeviceIoError;
        if (output.write(chunk) != chunk.size())
            return FileError::DeviceIoError;
    }
    if (!output.commit())
        return fromErrno(errno);
    // Copies the source's permission bits, so a read-only source gives a read-only copy.
    QFile::setPermissions(to.local(), input.permissions());
    return FileError::None;
}

FileError removeFile(const QString& path) {
    const Target target(path);
    if (target.writeError() != FileError::None)
        return target.writeError();
    const QFileInfo info(target.local());
    // A dangling symbolic link does not exist by QFileInfo's test, but it is still removed.
    if (!info.exists() && !info.isSymLink())
        return FileError::NotFound;
    if (info.isDir())
        return FileError::AccessDenied;
    // A file without the owner write bit is refused, as deleting a read-only file is on Windows,
    // although POSIX would allow it.
    if (!writableBitsSet(target.local()))
        return FileError::AccessDenied;
    if (!QFile::remove(target.local()))
        return fromErrno(errno);
    return FileError::None;
}

FileError removeLink(const QString& path) {
    const Target target(path);
    // Checked before the drive: when there is no link at the path, including when the path does
    // not resolve, the result is None.
    if (!QFileInfo(target.local()).isSymLink())
        return FileError::None;
    if (target.writeError() != FileError::None)
        return target.writeError();
    if (!QFile::remove(target.local()))
        return fromErrno(errno);
    return FileError::None;
}

FileError renameFile(const QString& from, const QString& to) {
    const Target source(from);
    if (source.writeError() != FileError::None)
        return source.writeError();
    if (!QFileInfo::exists(source.local()))
        return FileError::NotFound;
    const Target target(to);
    if (target.writeError() != FileError::None)
        return target.writeError();
    // An existing target is AlreadyExists unless both paths resolve to the same file by canonical
    // path; a link that points to the source also counts as the same file.
    if (QFileInfo::exists(target.local()) && QFileInfo(target.local()).canonicalFilePath() !=
                                                 QFileInfo(source.local()).canonicalFilePath())
        return FileError::AlreadyExists;
    if (!QDir().rename(source.local(), target.local()))
        return fromErrno(errno);
    return FileError::None;
}

FileError makeDirectory(const QString& path) {
    const Target target(path);
    if (target.writeError() != FileError::None)
        return target.writeError();
    // An existing folder is success; anything else goes to mkpath, which creates missing parents.
    if (QFileInfo(target.local()).isDir())
        return FileError::None;
    if (!QDir().mkpath(target.local()))
        return fromErrno(errno);
    return FileError::None;
}

FileError removeDirectory(const QString& path) {
    const Target target(path);
    if (target.writeError() != FileError::None)
        return target.writeError();
    if (!QFileInfo(target.local()).isDir())
        return FileError::NotFound;
    // rmdir removes only an empty folder.
    if (!QDir().rmdir(target.local()))
        return fromErrno(errno);
    return FileError::None;
}

std::optional<QDateTime> lastModified(const QString& path) {
    const Target target(path);
    const QFileInfo info(target.local());
    // A drive error or a missing path gives nullopt, not a FileError.
    if (target.readError() != FileError::None || !info.exists())
        return std::nullopt;
    return info.lastModified();
}

std::optional<bool> isReadOnly(const QString& path) {
    const Target target(path);
    if (target.readError() != FileError::None || !QFileInfo::exists(target.local()))
        return std::nullopt;
    // True when the owner write bit is clear; a folder is judged the same way.
    return !writableBitsSet(target.local());
}

FileError setReadOnly(const QString& path, bool readOnly) {
    const Target target(path);
    if (target.writeError() != FileError::None)
        return target.writeError();
    if (!QFileInfo::exists(target.local()))
        return FileError::NotFound;
    QFileDevice::Permissions permissions = QFile::permissions(target.local());
    constexpr QFileDevice::Permissions writeBits =
        QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup;
    // Making read-only clears the owner, user and group write bits. Making writable sets only
    // owner and user, so group write stays off. All other bits are kept.
    permissions = readOnly ? (permissions & ~writeBits)
                           : (permissions | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    if (!QFile::setPermissions(target.local(), permissions))
        return fromErrno(errno);
    return FileError::None;
}

std::optional<qint64> freeSpace(const QString& path, FileError* error) {
    const Target target(path);
    // Set before any other check, so on success it holds None.
    if (error)
        *error = target.readError();
    if (target.readError() != FileError::None)
        return std::nullopt;
    // The drive record's simulated free space wins over the real file system.
    if (target.drive.freeBytes)
        return *target.drive.freeBytes;
    QString existing = target.local();
    // Climbs to the nearest existing ancestor, so a path not yet written still finds its volume:
    // "/data/c/NEW/a.db" with only "/data/c" present climbs twice. The loop stops once no slash
    // remains.
    while (!QFileInfo::exists(existing) && existing.contains(QLatin1Char('/')))
        existing = QFileInfo(existing).path();
    const QStorageInfo storage(existing);
    if (!storage.isValid()) {
        if (error)
            *error = FileError::DeviceUnavailable;
        return std::nullopt;
    }
    return storage.bytesAvailable();
}

std::optional<QByteArray> readAll(const QString& path, FileError* error) {
    const Target target(path);
    FileError failure = target.readError();
    std::optional<QByteArray> contents;
    if (failure == FileError::None) {
        QFile file(target.local());
        // A folder or a missing file is NotFound; any open failure is AccessDenied, whatever the
        // errno.
        if (!QFileInfo(target.local()).isFile())
            failure = FileError::NotFound;
        else if (!file.open(QIODevice::ReadOnly))
            failure = FileError::AccessDenied;
        else
            contents = file.readAll();
    }
    // contents stays nullopt on any failure; an empty file gives an empty array, not nullopt.
    if (error)
        *error = failure;
    return contents;
}

FileError writeAll(const QString& path, const QByteArray& contents) {
    const Target target(path);
    if (const FileError error = replaceError(target); error != FileError::None)
        return error;
    QSaveFile file(target.local());
    if (!file.open(QIODevice::WriteOnly))
        return fromErrno(errno);
    // A short write returns without commit, so the old contents stay.
    if (file.write(contents) != contents.size())
        return FileError::DeviceIoError;
    if (!file.commit())
        return fromErrno(errno);
    return FileError::None;
}

FileError openForReplacing(const QString& path, QSaveFile& file) {
    const Target target(path);
    if (const FileError error = replaceError(target); error != FileError::None)
        return error;
    // On success the caller holds an open QSaveFile and must commit it; until then the file at the
    // path is unchanged.
    file.setFileName(target.local());
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return fromErrno(errno);
    return FileError::None;
}

} // namespace zelbor::platform::files
