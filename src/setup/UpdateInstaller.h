#pragma once

#include "archive/LhaHelpers.h"
#include "platform/Interaction.h"

#include <QString>
#include <QStringList>

// The update installer: applies an update disk set to an installation of the main program on a
// fixed drive. The window gathers the drive and shows what these operations ask and report.
namespace zelbor::setup {

// The main program's executable in "\ZTK3\UN\SYSTEM" ("Zelbor3.exe" where it came from).
inline const QString programFileName = QStringLiteral("zelbor3");

inline const QString setupTitle = QStringLiteral("ﾓﾙﾃｨｶ 修正情報");

// The installation paths on the chosen drive and the folder the set is read from.
struct SetupPaths {
    QString drive;        // "C:"
    QString systemFolder; // drive & "\ZTK3\UN\SYSTEM"
    QString tempFolder;   // drive & "\ZTK3\UN\TEMP": the work folder
    QString sourceFolder; // without a trailing separator; "A:" for a drive's root

    static SetupPaths forDrive(const QString& drive, const QString& sourceFolder);

    QString programFile() const;
    QString joinedArchive() const; // tempFolder & "\Data.lzh"
    QString copiedList() const;    // tempFolder & "\Data.lst"
    QString source(const QString& name) const;
};

// The helpers' messages as the installer shows them: its own titles, a silent archive check and
// the extraction command without quotation marks.
archive::HelperStyle setupHelperStyle();

// The folder the set is read from: the running program's folder, in Windows form ("A:") when a
// drive letter maps it, so the messages name the disk as the person knows it.
QString SetupSourceFolder(const QString& programFolder);

// The local fixed drives ("C:"), in the order of their letters. A drive without a root directory
// counts when a listing of its root finds something.
QStringList ListFixedDrives();

// The index of the first drive that holds the program file, or -1.
int SelectInstalledDrive(const QStringList& drives);

// Appends the pieces of disks 1 to diskCount into the joined archive, asking for each next disk.
// False when the user gave up (or a piece could not be read).
bool JoinUpdateVolumes(Prompter& prompter, const SetupPaths& paths, int diskCount);

enum class InstallOutcome {
    NotInstalled, // the drive holds no installation; nothing done, the window stays as it was
    GaveUp,       // the join was given up; the window can be used again
    Failed,       // after the failure message; the program ends
    Installed,    // after the completion message; the program ends
};

struct InstallContext {
    Prompter& prompter;
    // The caption "修正情報セットアップ中" while the work runs (the window shows it, disables
    // itself and shows the busy pointer); an empty caption when it has ended.
    Progress progress = {};
    lha::ArchiveLibrary& library = lha::archiveLibrary();
};

// The OK button: installs the set in `sourceFolder` onto `drive` ("C:"); no drive at all counts
// as a drive without an installation.
InstallOutcome InstallUpdate(const InstallContext& context, const QString& drive,
                             const QString& sourceFolder);

} // namespace zelbor::setup
