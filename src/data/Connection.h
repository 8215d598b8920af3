#pragma once

#include "data/DbError.h"
#include "data/FolderServer.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <optional>

namespace zelbor::data {

// One connection to one database of a server, with the error collection of its last statement.
// Values always travel as bound parameters. Every open connection is a session of the server.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // "master" is the server's catalog. A failure leaves the error in errors().
    bool open(const QString& serverName, const QString& database);
    void close();
    bool isOpen() const;

    const QString& serverName() const { return serverName_; }
    const QString& databaseName() const { return database_; }
    const std::optional<FolderServer>& server() const { return server_; }
    bool isPostgres() const;

    bool execute(const QString& sql, const QVariantList& values = {});
    // A forward-only query positioned before its first row.
    std::optional<QSqlQuery> select(const QString& sql, const QVariantList& values = {});
    // The first column of the first row; nullopt when the query failed or gave no row.
    std::optional<QVariant> scalar(const QString& sql, const QVariantList& values = {});

    // A prepared statement for many executions; run it with run().
    std::optional<QSqlQuery> prepare(const QString& sql);
    bool run(QSqlQuery& query);
    // Binds the values in order (replacing the previous ones) and runs the prepared statement.
    bool run(QSqlQuery& query, const QVariantList& values);
    // ":p0, :p1, …" for a statement that runNamed() runs. Qt binds a value by position through a
    // name it formats anew for every value; by name it only looks the name up, which matters
    // for statements run for every row of a large import.
    static QString namedPlaceholders(qsizetype count);
    bool runNamed(QSqlQuery& query, const QVariantList& values);

    // A connection the server ended (it restarted, or ended the backend) is opened again, with
    // its attached databases; true when it is usable. Connections ended by killSessions stay
    // ended, as they must.
    bool reopenIfLost();
    bool wasLost() const { return lost_; }

    // Makes another database of the same server reachable as qualifiedName(database, table).
    bool attachDatabase(const QString& database);

    bool transaction();
    // A transaction during which no other session writes the table: a writer that comes
    // meanwhile waits for commit() or rollback() (up to the busy timeout), so what the
    // transaction reads stays true until it ends.
    bool beginExclusive(const QString& table);
    bool commit();
    bool rollback();
    // Statements inside a transaction that are undone together when endGroup(false) says they
    // failed, the transaction going on. SQLite undoes a failing statement alone and goes on;
    // PostgreSQL would end the whole transaction, so there the group is a savepoint.
    bool beginGroup();
    void endGroup(bool keep);

    const QList<DbError>& errors() const { return errors_; }
    void clearErrors() { errors_.clear(); }
    void addError(const DbError& error) { errors_.append(error); }

    QSqlDatabase handle() const;

    // Ends this process's idle sessions on the database (the connections fail from then on).
    static void killSessions(const QString& serverRoot, const QString& database);

private:
    bool usable();
    bool openOnPostgres(const QString& serverName, const QString& database);
    void refuseDatabase(const QString& database);
    bool executeDirectly(const QString& sql);
    void recordSqlError(const QSqlError& error);
    void kill();

    QString serverName_;
    QString database_;
    QString connectionName_;
    std::optional<FolderServer> server_;
    QList<qint64> sessions_; // this database, then attached ones
    QStringList attached_;
    QList<DbError> errors_;
    bool killed_ = false;
    bool lost_ = false; // the server ended the connection
};

// A larger page cache for the connection while this lives, for writing many rows into several
// indexes at once: with the default cache the indexes' pages no longer fit, and every miss reads
// a page again. The previous size comes back at the end.
class LargePageCache {
public:
    static constexpr int kibibytes = 16 * 1024;

    explicit LargePageCache(Connection& connection);
    ~LargePageCache();
    LargePageCache(const LargePageCache&) = delete;
    LargePageCache& operator=(const LargePageCache&) = delete;

private:
    Connection& connection_;
    std::optional<QVariant> previous_;
};

} // namespace zelbor::data
