#pragma once

#include "archive/MasterArchive.h"

// Loading a master database from removable disks: the load window's button.
namespace zelbor::archive {

// Joins the disk set that starts with `firstVolume` ("A:\C30R_RIBC変換マスター.501"), extracts the
// database files and puts them in place of the database of the same name on the server. Holds the
// lock status 16 on both master databases and closes the master connections while it runs.
// The server's files are replaced only once the new pair sits beside them; when anything fails
// after the detach, the old pair is put back and attached again.
ArchiveOutcome LoadMasterFromDisk(const MasterArchiveContext& context, const QString& firstVolume);

} // namespace zelbor::archive
