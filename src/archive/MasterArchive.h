#pragma once

#include "archive/LhaHelpers.h"
#include "archive/Volumes.h"
#include "platform/DriveMap.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// What the master save and load windows share: the master folder on the server, the local work
// folder, the attach of a master database from its files, and the context their operations run in.
namespace zelbor::archive {

// The small progress window ("複写中・・・") shown while database files are copied.
struct CopyWindow {
    std::function<void(const QString& caption, const QString& message)> open;
    std::function<void()> close;

    void show(const QString& caption, const QString& message) const {
        if (open)
            open(caption, message);
    }
    void hide() const {
        if (close)
            close();
    }
};

struct MasterArchiveContext {
    Prompter& prompter;
    // The save: the window's status line ("ＦＤＤ書込み中"). The load: the join's progress.
    Progress status = {};
    CopyWindow copyWindow = {};
    lha::ArchiveLibrary& library = lha::archiveLibrary();
    qint64 volumeSize = defaultVolumeSize;
};

enum class ArchiveOutcome {
    Done,
    StoppedByUser, // a Cancel at a disk prompt or No to the overwrite question
    NotStarted,    // refused before anything was locked or changed; the window stays open
    Failed,        // refused or failed after its message; the window closes
};

// One row of the windows' grids: a master database or a first volume, and its date.
struct ArchiveFileRow {
    QString name;
    QString date; // "YYYY/MM/DD"
};

struct ArchiveFileListing {
    QList<ArchiveFileRow> rows; // newest first, then by name
    platform::FileError error = platform::FileError::None;
};

// The master folder's "*.MDF" files, each named without "C30R_" and ".MDF" (RIBC変換マスター).
ArchiveFileListing ListMasterFiles();
// The files of the drive's root folder whose names end in "501": the first volumes of disk sets.
ArchiveFileListing ListFirstVolumes(const QString& drive);

// serverRoot & "ZTK3SVUN\UN\RIBC\MST\": the master folder for copying.
QString masterFolderPath();

// The first removable drive ("A:"), as the windows select it when they open.
std::optional<QString> FirstRemovableDrive();

// What the windows find as they open: the first removable drive and whether its disk can be read.
// A drive without a disk is passed over in silence; any other error of its disk shows
// "ディスクをフォーマットし、実行し直してください。" and ends the window's load there.
struct DriveAtOpen {
    std::optional<QString> drive; // "A:"
    bool diskReady = false;
    bool loadGoesOn = true;
};
DriveAtOpen OpenOnFirstRemovableDrive(Prompter& prompter);

// Attaches "<name>.MDF" and "<name>.LDF" of the master folder as the server sees it
// (serverDrive & "ZTK3SVUN\UN\RIBC\MST\"). 0 on success, -1 on failure.
int AttachMasterDatabase(const QString& name);

// The base name (as stored, without ".MDF") of the master folder's "*.MDF" file whose full path
// matches `path` in full-width upper case; empty when none does.
QString FindMasterDatabaseFile(const QString& path);

// DetachDatabase; when it reports a failure after the database went off the server anyway, the
// database is attached again, so a failed detach never leaves a master database detached.
bool DetachMasterDatabase(const QString& name);

// OpenMasterConnections after a save or load; a failure is shown in the database error report.
bool ReopenMasterConnections();

// Messages both windows show (title "ﾓﾙﾃｨｶ").
namespace texts {
inline const QString invalidDatabase = QStringLiteral("データベースが不正です。修復して下さい。");
inline const QString startAgain =
    QStringLiteral("処理に異常が発生しました。最初からやり直してください");
inline const QString copyFailed =
    QStringLiteral("ファイルの修復が失敗しました。はじめからやり直してください");
inline const QString unlockFailed = QStringLiteral("データベース状況のアンロックに失敗しました.");
inline const QString copyCaption = QStringLiteral("複写中・・・");
inline const QString copyMessageSuffix = QStringLiteral(" 複写中");
inline const QString othersLoggedInSave =
    QStringLiteral("他ﾕｰｻﾞｰがRIBC変換ｼｽﾃﾑを使用している時はﾏｽﾀｰ保存できません.");
inline const QString othersLoggedInLoad =
    QStringLiteral("他ﾕｰｻﾞｰがRIBC変換ｼｽﾃﾑを使用している時はﾏｽﾀｰ読込できません.");
} // namespace texts

} // namespace zelbor::archive
