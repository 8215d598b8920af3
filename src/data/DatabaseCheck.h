#pragma once

#include "data/Schema.h"

#include <QString>
#include <optional>

// Looking into a database file before it takes the place of a database on the server: the
// manifest beside it only says the file was not changed since it was written, not that it is
// sound.
namespace zelbor::data {

// The kind of one of the program's own databases by its name; nothing for any other name.
std::optional<DatabaseKind> programDatabaseKind(const QString& database);

// Opens the data file (a native path) read-only: the database engine's own check of every page
// and index must pass, and, for a known kind, every table and column of that kind must be there.
// What is wrong, in words; nothing when the file is sound.
std::optional<QString> checkDatabaseFile(const QString& dataFile, std::optional<DatabaseKind> kind);

} // namespace zelbor::data
