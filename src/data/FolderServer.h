#pragma once

#include "data/DbError.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

// The embedded database server: a root folder holding the shares and a catalog (the server's
// "master" database) that lists the attached databases and the open sessions. A database is a
// pair of files: <name>.MDF, a SQLite database, and <name>.LDF, a manifest written at detach.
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
    static std::optional<FolderServer> create(const QString& serverName, const QString& rootFolder,
                                              DbError* error = nullptr);

    const QString& name() const { return name_; }
    const QString& root() const { return root_; }
    QString catalogFile() const;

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

    qint64 registerSession(const QString& database) const;
    void endSession(qint64 spid) const;
    QList<SessionInfo> sessions(const QString& database) const;
    // Session records of processes that no longer exist are removed.
    void forgetDeadSessions() const;

    QSqlDatabase catalog() const;

private:
    FolderServer(QString name, QString root);

    QString name_;
    QString root_;
};

// Database names that come from users become file and schema names: no path separators,
// wildcards, quotes or control characters.
bool isValidDatabaseName(const QString& name);

// The data file's manifest, written when a database is detached and checked when it is attached.
bool writeLogManifest(const QString& database, const QString& dataFile, const QString& logFile);
bool logManifestMatches(const QString& dataFile, const QString& logFile);

// A qualified table name for statements that span databases: "db"."table".
QString qualifiedName(const QString& database, const QString& table);
QString quoteIdentifier(const QString& identifier);

bool processIsAlive(qint64 pid);

} // namespace zelbor::data
