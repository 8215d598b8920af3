#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <optional>

// The host's drive letters and network shares, played by folders under $ZTK_HOME/dosdevices:
//   c:                 link to the folder that plays drive C:
//   unc/SERVER/SHARE   link (or folder) that plays \\SERVER\SHARE
//   types              one "letter type [readonly] [notready] [free=BYTES]" a line
// A path in Windows form ("C:\ZTK3\a.ini", "\\srv\share\x", "sub\file") resolves to a local
// path, every existing component looked up without regard to case, as Windows does.
namespace zelbor::platform {

enum class DriveType { None, Removable, Fixed, Network };

enum class FileError {
    None,
    NotFound,          // the file or folder does not exist
    DeviceUnavailable, // drive or share not mapped, or its medium is missing
    DiskNotReady,      // the drive is marked "notready" (a disk that cannot be read)
    DeviceIoError,     // reading or writing the medium failed
    WriteProtected,    // the medium refuses writing
    AccessDenied,      // read-only file, or the system refused
    AlreadyExists,     // the target exists and was not to be replaced
    Other,
};

QString describe(FileError error);

struct DriveInfo {
    QChar letter; // upper case
    DriveType type = DriveType::None;
    bool writeProtected = false;
    bool notReady = false;
    std::optional<qint64> freeBytes; // set: simulated free space
};

struct ResolvedPath {
    QString local; // native path; empty when the drive does not resolve
    FileError error =
        FileError::None;        // DeviceUnavailable / DiskNotReady when the medium is not there
    std::optional<QChar> drive; // the drive letter the path lies on, if any
};

class DriveMap {
public:
    static QString dosdevicesFolder();

    // Every drive letter with an entry, in letter order.
    static QList<DriveInfo> drives();
    static DriveInfo drive(QChar letter);

    static ResolvedPath resolve(const QString& windowsPath);

    // Shorthand: the local path, or an empty text when it does not resolve.
    static QString localPath(const QString& windowsPath);

    // The Windows form of a native path on a mapped drive ("C:\ZTK3\a.csv" for a file below
    // the folder that plays C:), the first drive in letter order that holds it; an empty text
    // when no drive does.
    static QString windowsPath(const QString& nativePath);

    // Creates the link for a drive letter (or replaces it) and records its type.
    static bool mapDrive(QChar letter, const QString& localFolder, DriveType type);
    static bool setDriveFlags(QChar letter, bool writeProtected, bool notReady,
                              std::optional<qint64> freeBytes);
    static bool mapShare(const QString& server, const QString& share, const QString& localFolder);
};

// Joins Windows-form components below a native root folder, finding existing ones without regard
// to case; ".." never climbs above the root.
QString resolveBelow(const QString& root, QStringView components);

QString driveTypeName(DriveType type);
std::optional<DriveType> driveTypeFromName(const QString& name);

} // namespace zelbor::platform
