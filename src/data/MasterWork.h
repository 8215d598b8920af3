#pragma once

#include "platform/Interaction.h"

#include <QString>
#include <memory>

class QLockFile;

// A master save or load takes a master database off the server, swaps its files in the server's
// master folder and keeps copies in a folder of its own below the local work folder. What one
// that was killed midway leaves behind is put back by the next start, before anything opens the
// master databases.
namespace zelbor::data {

// Beside a master database's files while a load replaces them: the new copy before it is put in
// place, and the old file until the new database is attached.
inline const QString stagedSuffix = QStringLiteral(".new");
inline const QString keptSuffix = QStringLiteral(".old");

// Held by a master save or load for as long as it works, and by the recovery: a lock file in the
// server's master folder. A lock whose process is gone counts as free.
class MasterWorkLock {
public:
    explicit MasterWorkLock(const QString& serverRoot);
    ~MasterWorkLock();
    MasterWorkLock(const MasterWorkLock&) = delete;
    MasterWorkLock& operator=(const MasterWorkLock&) = delete;

    // At once (the recovery), or waiting a moment for a recovery to finish (a save or load).
    bool tryLock();
    bool waitForLock();

private:
    std::unique_ptr<QLockFile> file_;
};

// A new folder below hostTopPath & "\UN\TEMP\" for the files of one save or load, named with
// the process's id and removed with everything in it when the object goes.
class MasterWorkFolder {
public:
    enum class Kind { Save, Load };

    explicit MasterWorkFolder(Kind kind);
    ~MasterWorkFolder();
    MasterWorkFolder(const MasterWorkFolder&) = delete;
    MasterWorkFolder& operator=(const MasterWorkFolder&) = delete;

    bool isValid() const { return !path_.isEmpty(); }
    // Windows form with a trailing backslash ("C:\ZTK3\UN\TEMP\zelbor-load-1a2b3c\").
    const QString& path() const { return path_; }

private:
    QString path_;
};

// What a start does before it opens the master databases, unless a save or load is under way:
// a replacement of a master database's files that was cut off is undone (or, once the new
// database is attached, finished), master databases whose files are in the master folder but
// not on the server are attached again, and the work folders of saves and loads whose processes
// are gone are removed.
// What was done is said in one line (an error when a database could not be put back); false
// then. `serverRoot` is the server's root as this PC reaches it (the session's, or the one the
// login window is checking).
bool RecoverMasterWork(const QString& serverRoot, Prompter& prompter);

} // namespace zelbor::data
