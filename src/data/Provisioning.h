#pragma once

#include "data/FolderServer.h"
#include "data/Schema.h"

#include <QString>
#include <optional>

// Setting up a server: its root and shares, its catalog, and database file pairs.
namespace zelbor::data {

// Creates the server (or completes an existing one at its own root; another root is refused):
// the shares "ZTK3SVUN\UN\…" and "ZTK4SVUN\UN\…", the catalog, the program's master and
// management databases (attached) and the work template pair (kept detached, ready to be
// copied). A server that is not local is also reachable as \\NAME\ZTK3SVUN and \\NAME\ZTK4SVUN
// through the drive map.
// With an address the server is that PostgreSQL database, the root its share folder.
std::optional<FolderServer>
initServer(const QString& serverName, const QString& rootFolder, QString* error = nullptr,
           const std::optional<postgres::Address>& address = std::nullopt);

// Creates "<folder>\<database>.MDF/.LDF" below the root when missing and attaches it unless it
// is attached already.
bool ensureDatabase(const FolderServer& server, const QString& database, const QString& folder,
                    DatabaseKind kind, QString* error = nullptr);

// Creates a detached pair (data file with the kind's tables, log manifest).
bool createDatabasePair(const QString& database, const QString& dataFile, const QString& logFile,
                        DatabaseKind kind, QString* error = nullptr);

// The host's user and management databases for a host version, in "ZTK3SVUN\UN\MST\".
bool ensureHostDatabases(const FolderServer& server, quint8 hostVersion, QString* error = nullptr);

// The default root of a server below $ZTK_HOME.
QString defaultServerRoot(const QString& serverName);

} // namespace zelbor::data
