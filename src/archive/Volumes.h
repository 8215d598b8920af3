#pragma once

#include "platform/Interaction.h"

#include <QString>

// An archive cut into volumes, one a disk, and joined back. A "disk" is the folder its drive
// letter is mapped to; every prompt for a disk, every overwrite question and every disk error goes
// through the prompter.
namespace zelbor::archive {

constexpr qint64 defaultVolumeSize = 1400000;

inline const QString& defaultVolumePattern() {
    static const QString pattern = QStringLiteral("500");
    return pattern;
}

// A number written with a digit pattern: every "0" is a digit place (the number padded with zeros
// to their count, longer numbers taking more places at the first), every other character stays.
// ("500", 11) gives "511", ("500", 100) gives "5100", ("0000000", 512) gives "0000512".
QString formatNumber(qint64 number, const QString& pattern);

// Writes the archive onto disks in `drive` ("a:" or "A:\..."), one volume a disk, named after the
// archive with the volume number as extension. 0 when written or stopped by the user, -1 on
// failure. The status line ("ＦＤＤ書込み中") goes to the progress caption; an empty caption hides
// it. `stoppedByUser` tells a Cancel at a disk prompt from a completed write.
int File_Copy(Prompter& prompter, const Progress& progress, const QString& archivePath,
              const QString& drive, qint64 volumeSize = defaultVolumeSize,
              const QString& volumePattern = defaultVolumePattern(), bool* stoppedByUser = nullptr);

// Joins the volumes that start with `firstVolume` into destinationFolder & base & ".lzh", asking
// for each next disk. 0 when joined (the user ends it by answering No), -1 on failure.
// `applicationTitle` titles the questions and the messages of disk errors.
int JoinVolumes(Prompter& prompter, const Progress& progress, const QString& firstVolume,
                const QString& destinationFolder,
                const QString& volumePattern = defaultVolumePattern(),
                const QString& applicationTitle = defaultMessageTitle());

} // namespace zelbor::archive
