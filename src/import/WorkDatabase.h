#pragma once

#include "platform/Interaction.h"

#include <QString>
#include <optional>

namespace zelbor::data {
class Connection;
}

// A work database's name and files, and making one from the template pair or removing it.
namespace zelbor::import {

struct WorkDatabase {
    QString name; // "C30R_" + the work name

    // The files as this PC reaches them (below serverRoot) and as the server sees them (below
    // serverDrive).
    QString dataFile() const;
    QString logFile() const;
    QString serverDataFile() const;
    QString serverLogFile() const;
};

WorkDatabase workDatabaseFor(const QString& workName);

// The program's own databases share the "C30R_" prefix; no work database may take their names.
bool isReservedDatabaseName(const QString& database);

// Ends this process's sessions on it and detaches it. A failure other than the server's command
// error (which includes "no such database") is shown with the title "detach_Proc".
void detachWorkDatabase(const QString& database, Prompter& prompter);

// Detaches the database and deletes its files, whatever fails on the way.
void removeWorkDatabase(const WorkDatabase& work, Prompter& prompter);

// Copies the template pair "C30R_RIBC変換ワーク" to the work database's files and attaches them,
// marked as not complete until the import finishes. On failure nothing of it is left and the
// returned text says what went wrong.
std::optional<QString> createWorkDatabase(const WorkDatabase& work);

// The end of a finished import: the work database is complete. False on a database error (left
// in the connection's errors, which the caller reports).
bool markWorkDatabaseComplete(data::Connection& work);

// Whether an attached work database is what an import that did not finish left (one that was
// killed, or is still running); nothing when it cannot be opened.
std::optional<bool> isIncompleteWorkDatabase(const QString& database);

} // namespace zelbor::import
