#pragma once

#include "data/DbError.h"
#include "data/PostgresServer.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

// A database server: a root folder holding the shares and a catalog (the server's "master"
// database) that lists the attached databases and the open sessions. On the embedded folder
// server a database is a pair of files: <name>.MDF, a SQLite database, and <name>.LDF, a manifest
// written at detach. A root that holds a PostgreSQL connection file is a PostgreSQL server: its
// databases are schemas there, and the same pairs are what attach reads and detach writes.
namespace zelbor::data {

class FolderServer {
public:
    struct Files {
        QString data; // native paths
        QString log;
    };

    struct SessionInfo {
        qint64 spid = 0;
        qint64 pid = 0;
        QString database;
        QString status;
    };

    static QString serversFolder(); // $ZTK_HOME/servers

    // The server of that name; "(local)" in any case or width is the local server.
    static std::optional<FolderServer> find(const QString& serverName, DbError* error = nullptr);

    // Registers a server name for a root folder and creates its catalog (or completes them). A
    // name that already leads to another root is refused, the error naming that root.
    // With an address the root becomes a PostgreSQL server's (its catalog made there).
    static std::optional<FolderServer>
    create(const QString& serverName, const QString& rootFolder, DbError* error = nullptr,
           const std::optional<postgres::Address>& address = std::nullopt);

    const QString& name() const { return name_; }
    const QString& root() const { return root_; }
    QString catalogFile() const;
    bool isPostgres() const { return address_.has_value(); }
    const std::optional<postgres::Address>& postgresAddress() const { return address_; }

    // A path as the server sees it — "D:\ZTK3SVUN\…" (a drive of the server's own), a network
    // path "\\srv\ZTK3SVUN\…", a root-relative "ZTK3SVUN\…" or a native path inside the root —
    // as a native path. Nothing outside the root is reachable.
    std::optional<QString> localPath(const QString& serverPath) const;

    std::optional<Files> databaseFiles(const QString& database) const;
    bool databaseExists(const QString& database) const;
    QStringList databaseNames() const;

    bool attach(const QString& database, const QString& dataFile, const QString& logFile,
                DbError* error = nullptr) const;
    bool detach(const QString& database, DbError* error = nullptr) const;

    // On PostgreSQL a session is the backend of the connection given.
    qint64 registerSession(const QString& database, const QSqlDatabase& own = {}) const;
    void endSession(qint64 spid) const;
    QList<SessionInfo> sessions(const QString& database) const;
    // Session records of processes (or backends) that no longer exist are removed.
    void forgetDeadSessions() const;
    // Ends the idle backends of the program's sessions on the database, whichever PC holds them
    // (PostgreSQL only: a folder server reaches no other process's connections).
    void terminateIdleSessions(const QString& database) const;

    QSqlDatabase catalog() const;
    // Forgets this process's catalog connection, so the next use connects again.
    void closeCatalog() const;

private:
    FolderServer(QString name, QString root, std::optional<postgres::Address> address);
    bool loadIntoSchema(const QString& database, const QString& dataFile, const QString& logFile,
                        DbError* error) const;
    bool dumpAndDrop(const QString& database, const Files& files, DbError* error) const;
    bool createPostgresCatalog(DbError* error) const;
    bool registerDatabase(QSqlDatabase db, const QString& database, const QString& data,
                          const QString& log, DbError* error) const;
    bool unregisterDatabase(QSqlDatabase db, const QString& database, DbError* error) const;

    QString name_;
    QString root_;
    std::optional<postgres::Address> address_;
    mutable QString catalogError_; // why the catalog connection could not be made
};

// Database names that come from users become file and schema names: no path separators,
// wildcards, quotes or control characters.
bool isValidDatabaseName(const QString& name);

// The data file's manifest, written when a database is detached and checked when it is attached.
bool writeLogManifest(const QString& database, const QString& dataFile, const QString& logFile);
bool logManifestMatches(const QString& dataFile, const QString& logFile);

// Names fold as PostgreSQL folds unquoted names (ASCII letters to lower case), so a quoted name
// and the same name unquoted meet on both kinds of server; SQLite ignores ASCII case anyway.
QString foldIdentifier(const QString& identifier);
// The schema (PostgreSQL) or attachment alias (SQLite) of a database: its folded name, made
// shorter with a hash when it would not fit PostgreSQL's 63 bytes or would begin with "pg_".
QString schemaName(const QString& database);
// A qualified table name for statements that span databases: "db"."table".
QString qualifiedName(const QString& database, const QString& table);
QString quoteIdentifier(const QString& identifier);

bool processIsAlive(qint64 pid);

} // namespace zelbor::data
