/*
 * Keeps six process-wide Connection slots, each tied to one role through an accessor, and opens
 * them on the session's server with the database each role needs. The slots are a static array
 * created on first use. The first slot access also registers a post-routine that closes them all
 * when QCoreApplication is destroyed. The remaining functions show a connection's errors to the
 * user, count or empty tables, and attach databases, detach them or end their sessions through the
 * session's FolderServer.
 */
#include "data/Connections.h"

#include "data/Session.h"
#include "platform/Interaction.h"

#include <QCoreApplication>

namespace zelbor::data {
namespace {

constexpr int connectionCount = 6;

Connection* connectionSlots() {
    static Connection connections[connectionCount];
    return connections;
}

// The slots outlive main(); their databases must close while the SQL drivers are still loaded.
void closeConnectionSlots() {
    for (int i = 0; i < connectionCount; ++i)
        connectionSlots()[i].close();
}

Connection& connectionSlot(int index) {
    // The static initializer runs once, on the first slot access, so the post-routine is
    // registered exactly once.
    static const bool registered = [] {
        qAddPostRoutine(closeConnectionSlots);
        return true;
    }();
    Q_UNUSED(registered);
    return connectionSlots()[index];
}

bool openOn(Connection& connection, const QString& database) {
    return connection.open(session().serverName, database);
}

std::optional<FolderServer> sessionServer(DbError* error = nullptr) {
    return FolderServer::find(session().serverName, error);
}

} // namespace

Connection& hostUserConnection() {
    return connectionSlot(0);
}
Connection& hostManagementConnection() {
    return connectionSlot(1);
}
Connection& hostManagementTableConnection() {
    return connectionSlot(2);
}
Connection& masterConnection() {
    return connectionSlot(3);
}
Connection& managementConnection() {
    return connectionSlot(4);
}
Connection& workConnection() {
    return connectionSlot(5);
}

bool OpenHostConnections() {
    // Both host connections close first, so a failure on the user database leaves the management
    // connection closed rather than still on an old database.
    hostUserConnection().close();
    hostManagementConnection().close();
    const bool user = openOn(hostUserConnection(), session().hostUserDatabase());
    if (!user)
        return false;
    // The management connection opens only after the user connection succeeded.
    return openOn(hostManagementConnection(), session().hostManagementDatabase());
}

bool OpenMasterConnections() {
    // When the conversion master fails, the management master is not opened, and the failure stays
    // in masterConnection().errors().
    if (!openOn(masterConnection(), names::conversionMaster))
        return false;
    return openOn(managementConnection(), names::managementMaster);
}

void CloseMasterConnections() {
    masterConnection().close();
    managementConnection().close();
}

bool OpenWorkConnection(const QString& database) {
    return openOn(workConnection(), database);
}

void CloseWorkConnection() {
    workConnection().close();
}

bool OpenHostManagementTableConnection() {
    return openOn(hostManagementTableConnection(), session().hostManagementDatabase());
}

qint32 ReportDatabaseErrors(Connection& connection) {
    const QList<DbError>& errors = connection.errors();
    if (errors.isEmpty())
        return 0;
    // One message lists every error of the last statement. The return value is their count, and 0
    // means nothing was shown.
    messageService().ask({errorReportMessage(errors), MessageIcon::None, MessageButtons::Ok,
                          MessageAnswer::Ok, defaultMessageTitle()});
    return static_cast<qint32>(errors.size());
}

bool DeleteAllRows(Connection& connection, const QString& table) {
    // The result of execute is not checked; the errors collection decides the outcome.
    connection.execute(QStringLiteral("DELETE FROM ") + quoteIdentifier(table));
    return ReportDatabaseErrors(connection) == 0;
}

qint32 CountUserTable(Connection& connection, const QString& table) {
    // On PostgreSQL the name goes through foldIdentifier before it is compared in
    // information_schema; on SQLite it is compared as given.
    const auto count =
        connection.isPostgres()
            ? connection.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                               "WHERE table_schema = current_schema() AND "
                                               "table_type = 'BASE TABLE' AND table_name = ?"),
                                {foldIdentifier(table)})
            : connection.scalar(QStringLiteral("SELECT COUNT(*) AS n FROM sqlite_master WHERE "
                                               "type = 'table' AND name = ?"),
                                {table});
    // -1 when the query failed or gave a value that is not an integer; otherwise the count, 0 when
    // the table is absent.
    if (!count)
        return -1;
    bool ok = false;
    const qint32 n = count->toInt(&ok);
    return ok ? n : -1;
}

bool KillSleepingSessions(const QString& database) {
    const auto server = sessionServer();
    if (!server)
        return false;
    // This process's own connections are ended first, then the server's idle sessions, and then
    // dead session records are forgotten. The database name is trimmed for both calls.
    Connection::killSessions(server->root(), database.trimmed());
    server->terminateIdleSessions(database.trimmed());
    server->forgetDeadSessions();
    return true;
}

bool DetachDatabase(const QString& database) {
    // Detaching is tried even when ending sessions failed; ok carries that failure into the
    // result.
    bool ok = KillSleepingSessions(database);
    DbError error;
    const auto server = sessionServer(&error);
    if (!server)
        return false;
    // detach comes first in the && so it runs whatever ok already holds.
    ok = server->detach(database, &error) && ok;
    return ok;
}

bool AttachDatabase(const QString& database, const QString& dataFile, const QString& logFile,
                    DbError* error) {
    const auto server = sessionServer(error);
    // Without a server, attach is never tried, and the error from the lookup is the one reported.
    return server && server->attach(database, dataFile, logFile, error);
}

bool DatabaseExists(const QString& database) {
    const auto server = sessionServer();
    return server && server->databaseExists(database);
}

} // namespace zelbor::data
