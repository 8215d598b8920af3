#pragma once

#include "data/Connection.h"

// The process-wide connections and the server-level operations several windows share.
namespace zelbor::data {

Connection& hostUserConnection();
Connection& hostManagementConnection();
Connection& hostManagementTableConnection();
Connection& masterConnection();
Connection& managementConnection();
Connection& workConnection();

// Opens both host connections on the session's server for its host version (the old ones are
// closed first); true when both are open.
bool OpenHostConnections();

// The master and management databases. Where the system raises an error to the caller, these
// return false and leave the error in the failing connection's collection.
bool OpenMasterConnections();
void CloseMasterConnections();
bool OpenWorkConnection(const QString& database);
void CloseWorkConnection();
bool OpenHostManagementTableConnection();

// Shows the connection's errors in the fixed report (through the message service) and returns
// how many there were.
qint32 ReportDatabaseErrors(Connection& connection);

bool DeleteAllRows(Connection& connection, const QString& table);

// 1 when a user table of that name exists, 0 when not (a view counts as 0), -1 on failure.
qint32 CountUserTable(Connection& connection, const QString& table);

// Ends every idle session of this process on the database and forgets sessions of processes
// that no longer exist. False when the server cannot be reached.
bool KillSleepingSessions(const QString& database);

// Ends sleeping sessions, then detaches; false when any step failed.
bool DetachDatabase(const QString& database);

// Attaches a database from its files as the server sees them (serverDrive + "ZTK3SVUN\…").
bool AttachDatabase(const QString& database, const QString& dataFile, const QString& logFile,
                    DbError* error = nullptr);

// The system's sysdatabases test on the session's server.
bool DatabaseExists(const QString& database);

} // namespace zelbor::data
