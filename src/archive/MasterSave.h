#pragma once

#include "archive/MasterArchive.h"

// Saving a master database onto removable disks: the save window's button.
namespace zelbor::archive {

// Saves "C30R_" & name (RIBC変換マスター) onto `drive` ("A:") as volumes of an LHA archive. Holds
// the lock status 15 on the database and closes the master connections while it runs (both come
// back before it returns). The database is off the server only while its files are copied; every
// failure after the detach attaches it again before the failure is shown.
ArchiveOutcome SaveMasterToDisk(const MasterArchiveContext& context, const QString& name,
                                const QString& drive);

} // namespace zelbor::archive
