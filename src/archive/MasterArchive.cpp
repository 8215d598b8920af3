/*
 * Lists files for the save and load windows' grids, finds the master folder and the first
 * removable drive, and wraps attaching and detaching a master database and reopening the master
 * connections. listFiles is the shared core. ListMasterFiles and ListFirstVolumes differ only in
 * the folder, the pattern and the rowName callback that renames a file or drops it. File access
 * uses masterFolderPath, built on the session's serverRoot. AttachMasterDatabase instead builds on
 * serverDrive, because the server opens those files itself.
 */
#include "archive/MasterArchive.h"

#include "data/Connections.h"
#include "data/Session.h"
#include "platform/FileServices.h"
#include "text/TextUtil.h"

#include <algorithm>

namespace zelbor::archive {

namespace files = platform::files;

namespace {

// Lists `pattern` in `folder`; `rowName` gives a file's grid text or nothing to leave it out.
ArchiveFileListing listFiles(const QString& folder, const QString& pattern,
                             const std::function<std::optional<QString>(const QString&)>& rowName) {
    ArchiveFileListing listing;
    const files::Listing found = files::list(folder + pattern);
    // The listing's error is passed on even when some names were found, so a caller can get rows
    // together with an error.
    listing.error = found.error;
    for (const QString& file : found.names) {
        const std::optional<QString> name = rowName(file);
        if (!name)
            continue;
        // A file whose time cannot be read still gets a row, with an empty date.
        const std::optional<QDateTime> modified = files::lastModified(folder + file);
        listing.rows.append(
            {*name, modified ? modified->toString(QStringLiteral("yyyy/MM/dd")) : QString()});
    }
    std::stable_sort(listing.rows.begin(), listing.rows.end(),
                     [](const ArchiveFileRow& a, const ArchiveFileRow& b) {
                         // The "yyyy/MM/dd" strings are zero-padded, so comparing them as text
                         // orders them by date. Rows are newest first, an empty date sorts after
                         // every dated row, and rows with the same date go by name in ascending
                         // order.
                         return a.date != b.date ? a.date > b.date : a.name < b.name;
                     });
    return listing;
}

} // namespace

ArchiveFileListing ListMasterFiles() {
    return listFiles(masterFolderPath(), QStringLiteral("*.MDF"),
                     [](const QString& file) -> std::optional<QString> {
                         // Drops as many leading characters as programPrefix has and the last four
                         // characters, the ".MDF" the pattern matched.
                         return file.mid(data::names::programPrefix.size()).chopped(4);
                     });
}

ArchiveFileListing ListFirstVolumes(const QString& drive) {
    // left(2) keeps just the drive part, so "A:\anything" lists "A:\".
    return listFiles(AddBackslash(drive.left(2)), QStringLiteral("*.*"),
                     [](const QString& file) -> std::optional<QString> {
                         // The match is case-sensitive and applies to the end of the whole name,
                         // extension included.
                         if (!file.endsWith(QLatin1String("501")))
                             return std::nullopt;
                         return file;
                     });
}

QString masterFolderPath() {
    return data::session().serverRoot + data::names::masterFolder;
}

std::optional<QString> FirstRemovableDrive() {
    // Returns the first removable drive in DriveMap's order, as its letter plus a colon.
    for (const platform::DriveInfo& drive : platform::DriveMap::drives()) {
        if (drive.type == platform::DriveType::Removable)
            return QString(drive.letter) + QLatin1Char(':');
    }
    return std::nullopt;
}

DriveAtOpen OpenOnFirstRemovableDrive(Prompter& prompter) {
    DriveAtOpen opened;
    opened.drive = FirstRemovableDrive();
    if (!opened.drive)
        return opened;
    const platform::FileError error =
        platform::DriveMap::resolve(AddBackslash(*opened.drive)).error;
    opened.diskReady = error == platform::FileError::None;
    // A drive with no disk (DeviceUnavailable) leaves diskReady false but loadGoesOn true; any
    // other error prompts and stops the load.
    if (!opened.diskReady && error != platform::FileError::DeviceUnavailable) {
        prompter.inform(
            QStringLiteral("ディスクをフォーマットし、実行し直してください。\rディスクが"
                           "フォーマットされていません。"),
            MessageIcon::Error);
        opened.loadGoesOn = false;
    }
    return opened;
}

int AttachMasterDatabase(const QString& name) {
    // The server opens the files itself, so they are named as the server sees them.
    const QString folder = data::session().serverDrive + data::names::masterFolder;
    return data::AttachDatabase(name, folder + name + QStringLiteral(".MDF"),
                                folder + name + QStringLiteral(".LDF"))
               ? 0
               : -1;
}

QString FindMasterDatabaseFile(const QString& path) {
    const QString folder = masterFolderPath();
    // Both sides go through ToFullWidthUpper, so differences of case and character width do not
    // prevent a match.
    const QString wanted = text::ToFullWidthUpper(path);
    for (const QString& file : files::list(folder + QStringLiteral("*.MDF")).names) {
        if (text::ToFullWidthUpper(folder + file) == wanted)
            return file.chopped(4);
    }
    return {};
}

bool DetachMasterDatabase(const QString& name) {
    // Read before the detach, because a failed detach can still have taken the database off.
    const bool wasAttached = data::DatabaseExists(name);
    if (data::DetachDatabase(name))
        return true;
    if (wasAttached && !data::DatabaseExists(name))
        AttachMasterDatabase(name);
    return false;
}

bool ReopenMasterConnections() {
    if (data::OpenMasterConnections())
        return true;
    // When the master connection is open, the management connection is the one reported; otherwise
    // the master connection is.
    data::ReportDatabaseErrors(data::masterConnection().isOpen() ? data::managementConnection()
                                                                 : data::masterConnection());
    return false;
}

} // namespace zelbor::archive
