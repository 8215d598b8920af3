#include "data/FolderServer.h"

#include "data/Session.h"
#include "platform/DriveMap.h"
#include "platform/Home.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace zelbor::data {
namespace {

// This exact first line marks a log file as a manifest. logManifestMatches rejects any file whose
// first line differs.
const QByteArray manifestMagic = "ZTK-LDF 1";
const QString catalogFileName = QStringLiteral("master.sqlite");

QString normalizedServerName(const QString& serverName) {
    // Any name that isLocalServer accepts maps to the single folder name "(local)".
    return isLocalServer(serverName) ? QStringLiteral("(local)") : serverName.trimmed();
}

DbError serverError(const QString& serverName) {
    return dberror::make(dberror::providerError, dberror::serverNotFound, QStringLiteral("08001"),
                         QStringLiteral("SQL Server が存在しないか、アクセスが拒否されました。(") +
                             serverName + QLatin1Char(')'));
}

void setError(DbError* target, const DbError& error) {
    if (target)
        *target = error;
}

// Entry names are compared case-insensitively, so "Main" finds a link made as "main". The entry's
// own spelling is returned.
std::optional<QString> findEntry(const QString& folder, const QString& name) {
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return std::nullopt;
}

QString sha256Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    // An unreadable file gives an empty string. Callers treat an empty result as failure.
    return QString::fromLatin1(hash.result().toHex());
}

bool runPragma(const QString& dataFile, const QStringList& statements) {
    // The connection name is derived from the file path, so each data file gets its own
    // connection.
    const QString connectionName = QStringLiteral("ztk-pragma-") + dataFile;
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(dataFile);
        // SQLite waits up to 10000 ms for a lock instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        ok = db.open();
        for (const QString& statement : statements) {
            // The first failing open or statement stops the rest, and that failure is the result.
            if (!ok)
                break;
            QSqlQuery query(db);
            ok = query.exec(statement);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return ok;
}

bool isSqliteFile(const QString& path) {
    QFile file(path);
    // Checks the file's first 16 bytes against the SQLite header, so a file of any other kind is
    // refused before it is opened as a database.
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

} // namespace

QString FolderServer::serversFolder() {
    return platform::ztkHome() + QStringLiteral("/servers");
}

FolderServer::FolderServer(QString name, QString root, std::optional<postgres::Address> address)
    : name_(std::move(name)), root_(std::move(root)), address_(std::move(address)) {}

std::optional<FolderServer> FolderServer::find(const QString& serverName, DbError* error) {
    const QString wanted = normalizedServerName(serverName);
    // An empty name is never looked up, and it gets the same not-found error as an unknown name.
    const auto entry = wanted.isEmpty() ? std::nullopt : findEntry(serversFolder(), wanted);
    if (!entry) {
        setError(error, serverError(serverName));
        return std::nullopt;
    }
    // Resolving the link gives the real root folder. A dangling link resolves to an empty path.
    const QString root = QFileInfo(serversFolder() + QLatin1Char('/') + *entry).canonicalFilePath();
    if (root.isEmpty()) {
        setError(error, serverError(serverName));
        return std::nullopt;
    }
    // An address file makes this a PostgreSQL-backed server; an unreadable one fails the lookup.
    // Without it, the SQLite catalog file must already exist.
    if (QFileInfo::exists(postgres::addressFile(root))) {
        auto address = postgres::readAddressFile(root);
        if (!address) {
            setError(error, serverError(serverName));
            return std::nullopt;
        }
        return FolderServer(wanted, root, std::move(address));
    }
    if (!QFileInfo::exists(root + QLatin1Char('/') + catalogFileName)) {
        setError(error, serverError(serverName));
        return std::nullopt;
    }
    return FolderServer(wanted, root, std::nullopt);
}

std::optional<FolderServer> FolderServer::create(const QString& serverName,
                                                 const QString& rootFolder, DbError* error,
                                                 const std::optional<postgres::Address>& address) {
    const QString wanted = normalizedServerName(serverName);
    // A slash or backslash would make the name a path rather than one entry in the servers folder.
    if (wanted.isEmpty() || wanted.contains(QLatin1Char('/')) ||
        wanted.contains(QLatin1Char('\\'))) {
        setError(error, dberror::make(dberror::providerError, dberror::invalidName,
                                      QStringLiteral("08001"),
                                      QStringLiteral("サーバー名が正しくありません。")));
        return std::nullopt;
    }
    // The server name becomes a symlink in the servers folder.
    const QString link = serversFolder() + QLatin1Char('/') + wanted;
    // Pointing the name at another root would hide every database of the installation.
    if (const auto existing = find(serverName);
        existing && existing->root() != QFileInfo(rootFolder).canonicalFilePath()) {
        setError(error, dberror::make(dberror::providerError, dberror::invalidName,
                                      QStringLiteral("08001"),
                                      QStringLiteral("サーバー ") + wanted +
                                          QStringLiteral(" のルートは既に ") + existing->root() +
                                          QStringLiteral(" にあります。")));
        return std::nullopt;
    }
    // The root is created first, because canonicalFilePath is empty for a path that does not
    // exist.
    QDir().mkpath(rootFolder);
    QDir().mkpath(serversFolder());
    const QString root = QFileInfo(rootFolder).canonicalFilePath();
    // An existing link is left alone when it already points at this root. Otherwise whatever entry
    // has the name is removed and the link remade.
    if (QFileInfo(link).canonicalFilePath() != root) {
        QFile::remove(link);
        if (!QFile::link(root, link)) {
            setError(error, serverError(serverName));
            return std::nullopt;
        }
    }
    // A root that already holds a SQLite catalog is not turned into a PostgreSQL server.
    if (address && QFileInfo::exists(root + QLatin1Char('/') + catalogFileName)) {
        setError(error, dberror::make(
                            dberror::providerError, dberror::invalidName, QStringLiteral("08001"),
                            QStringLiteral("フォルダー ") + root +
                                QStringLiteral(" は既にフォルダー サーバーのルートです。")));
        return std::nullopt;
    }
    if (address && !postgres::writeAddressFile(root, *address)) {
        setError(error, serverError(serverName));
        return std::nullopt;
    }
    // Without a given address, any address file already in the root is used. Calling create again
    // on a PostgreSQL root therefore keeps it PostgreSQL.
    auto known = address ? address : postgres::readAddressFile(root);
    FolderServer server(wanted, root, std::move(known));
    if (server.isPostgres()) {
        if (!server.createPostgresCatalog(error))
            return std::nullopt;
        return server;
    }
    QSqlDatabase catalog = server.catalog();
    QSqlQuery query(catalog);
    // IF NOT EXISTS lets create run again on an existing root without losing its catalog. NOCASE
    // on the name key makes two spellings of one database collide.
    const bool ok =
        catalog.isOpen() &&
        query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sysdatabases ("
                                  "name TEXT PRIMARY KEY COLLATE NOCASE, filename TEXT NOT NULL, "
                                  "logfile TEXT NOT NULL, crdate TEXT)")) &&
        query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sysprocesses ("
                                  "spid INTEGER PRIMARY KEY AUTOINCREMENT, pid INTEGER NOT NULL, "
                                  "dbname TEXT NOT NULL, status TEXT NOT NULL, program_name TEXT, "
                                  "login_time TEXT)"));
    if (!ok) {
        setError(error, dberror::fromSql(query.lastError()));
        return std::nullopt;
    }
    return server;
}

QString FolderServer::catalogFile() const {
    return root_ + QLatin1Char('/') + catalogFileName;
}

bool FolderServer::createPostgresCatalog(DbError* error) const {
    QSqlDatabase db = catalog();
    // The loader's error text starts as catalog()'s own error. A failed connection is then
    // reported with the reason it failed.
    QString text = catalogError_;
    if (db.isOpen() && postgres::createCatalog(db, &text))
        return true;
    // The half-made connection is dropped, so the next catalog() call connects afresh.
    closeCatalog();
    setError(error,
             dberror::make(dberror::providerError, dberror::serverNotFound, QStringLiteral("08001"),
                           QStringLiteral("SQL Server が存在しないか、アクセスが拒否されました"
                                          "。(") +
                               name_ + QStringLiteral(")\r") + text));
    return false;
}

QSqlDatabase FolderServer::catalog() const {
    // The connection is named by root, so every FolderServer value for one root shares it.
    const QString connectionName = QStringLiteral("ztk-catalog:") + root_;
    if (QSqlDatabase::contains(connectionName)) {
        // For SQLite, asking with true reopens a closed connection. For PostgreSQL, a cheap query
        // proves that the server still answers.
        QSqlDatabase existing = QSqlDatabase::database(connectionName, !isPostgres());
        // A server that restarted leaves the connection open in name only.
        if (existing.isOpen() &&
            (!isPostgres() || QSqlQuery(existing).exec(QStringLiteral("SELECT 1"))))
            return existing;
    }
    if (isPostgres()) {
        // A PostgreSQL connection is always rebuilt from scratch. The reason for any failure is
        // kept in catalogError_ and an invalid connection is returned.
        QSqlDatabase::removeDatabase(connectionName);
        catalogError_.clear();
        if (!postgres::open(connectionName, name_, *address_, QStringLiteral("master"),
                            &catalogError_))
            return QSqlDatabase();
        return QSqlDatabase::database(connectionName, false);
    }
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(catalogFile());
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (db.open()) {
        QSqlQuery query(db);
        // WAL journaling lets catalog readers and a writer work at once.
        query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    return db;
}

void FolderServer::closeCatalog() const {
    const QString connectionName = QStringLiteral("ztk-catalog:") + root_;
    if (!QSqlDatabase::contains(connectionName))
        return;
    QSqlDatabase::database(connectionName, false).close();
    QSqlDatabase::removeDatabase(connectionName);
}

std::optional<QString> FolderServer::localPath(const QString& serverPath) const {
    QStringView rest(serverPath);
    // A POSIX absolute path is accepted only inside the root. For root "/r", "/r/db/a" passes
    // "/db/a" on, while "/other/a" gives nothing. "//" is left to the network-path branch below.
    if (serverPath.startsWith(QLatin1Char('/')) && !serverPath.startsWith(QLatin1String("//"))) {
        const QString clean = QDir::cleanPath(serverPath);
        if (clean != root_ && !clean.startsWith(root_ + QLatin1Char('/')))
            return std::nullopt;
        return platform::resolveBelow(root_, QStringView(clean).mid(root_.size()));
    }
    // A drive letter is dropped, so "C:\ZTK3SVUN\a" continues as "\ZTK3SVUN\a" below the root.
    if (serverPath.size() >= 2 && serverPath[1] == QLatin1Char(':')) {
        rest = rest.mid(2);
    } else if (serverPath.startsWith(QLatin1String("\\\\")) ||
               serverPath.startsWith(QLatin1String("//"))) {
        rest = rest.mid(2);
        // A network path loses its host part at the first slash or backslash, whichever comes
        // first. "\\srv\share\x" continues as "share\x". A host with no separator after it gives
        // nothing.
        qsizetype cut = rest.indexOf(u'\\');
        const qsizetype slash = rest.indexOf(u'/');
        if (cut < 0 || (slash >= 0 && slash < cut))
            cut = slash;
        if (cut < 0)
            return std::nullopt;
        rest = rest.mid(cut + 1);
    }
    // What is left is resolved below the root by platform::resolveBelow.
    return platform::resolveBelow(root_, rest);
}

std::optional<FolderServer::Files> FolderServer::databaseFiles(const QString& database) const {
    QSqlQuery query(catalog());
    query.prepare(
        QStringLiteral("SELECT filename, logfile FROM sysdatabases WHERE lower(name) = lower(?)"));
    query.addBindValue(database);
    // A failed query and a missing row both give nothing. A catalog that cannot be reached
    // therefore looks as if the database does not exist.
    if (!query.exec() || !query.next())
        return std::nullopt;
    return Files{root_ + QLatin1Char('/') + query.value(0).toString(),
                 root_ + QLatin1Char('/') + query.value(1).toString()};
}

bool FolderServer::databaseExists(const QString& database) const {
    return databaseFiles(database).has_value();
}

QStringList FolderServer::databaseNames() const {
    QStringList names;
    QSqlQuery query(catalog());
    if (!query.exec(QStringLiteral("SELECT name FROM sysdatabases ORDER BY name")))
        return names;
    while (query.next())
        names.append(query.value(0).toString());
    return names;
}

bool FolderServer::attach(const QString& database, const QString& dataFile, const QString& logFile,
                          DbError* error) const {
    // The checks run in a fixed order: name, duplicate, files present, then file content. Each
    // check sets its own error.
    if (!isValidDatabaseName(database)) {
        setError(error,
                 dberror::make(dberror::commandError, dberror::invalidName, QStringLiteral("42000"),
                               QStringLiteral("データベース名 '") + database +
                                   QStringLiteral("' は正しくありません。")));
        return false;
    }
    if (databaseExists(database)) {
        setError(error, dberror::make(dberror::commandError, dberror::databaseExists,
                                      QStringLiteral("42000"),
                                      QStringLiteral("データベース '") + database +
                                          QStringLiteral("' は既に存在します。")));
        return false;
    }
    const auto data = localPath(dataFile);
    const auto log = localPath(logFile);
    if (!data || !log || !QFileInfo(*data).isFile() || !QFileInfo(*log).isFile()) {
        setError(error, dberror::make(dberror::commandError, dberror::fileNotFound,
                                      QStringLiteral("42000"),
                                      QStringLiteral("物理ファイル '") +
                                          (data && QFileInfo(*data).isFile() ? logFile : dataFile) +
                                          QStringLiteral("' を開けません。")));
        return false;
    }
    // The manifest check proves that the data file matches what detach last wrote. The SQLite
    // backend then puts the file back into WAL mode before registering it.
    if (!isSqliteFile(*data) || !logManifestMatches(*data, *log) ||
        (!isPostgres() && !runPragma(*data, {QStringLiteral("PRAGMA journal_mode=WAL")}))) {
        setError(error,
                 dberror::make(dberror::commandError, dberror::damagedDatabase,
                               QStringLiteral("42000"),
                               QStringLiteral("ファイル '") + dataFile +
                                   QStringLiteral("' のヘッダーは有効なデータベース ファイル "
                                                  "ヘッダーではありません。")));
        return false;
    }
    // The PostgreSQL backend copies the file's contents into a schema. The SQLite backend only
    // records the file in the catalog.
    if (isPostgres())
        return loadIntoSchema(database, *data, *log, error);
    return registerDatabase(catalog(), database, *data, *log, error);
}

bool FolderServer::registerDatabase(QSqlDatabase db, const QString& database, const QString& data,
                                    const QString& log, DbError* error) const {
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT INTO sysdatabases (name, filename, logfile, crdate) VALUES (?, ?, ?, ?)"));
    query.addBindValue(database);
    // Relative paths keep the catalog valid if the root moves with its files.
    query.addBindValue(QDir(root_).relativeFilePath(data));
    query.addBindValue(QDir(root_).relativeFilePath(log));
    query.addBindValue(QDateTime::currentDateTime().toString(Qt::ISODate));
    // A second name that differs only in case fails on the NOCASE key, and fromSql maps that to a
    // duplicate-key error.
    if (!query.exec()) {
        setError(error, dberror::fromSql(query.lastError()));
        return false;
    }
    return true;
}

bool FolderServer::detach(const QString& database, DbError* error) const {
    const auto files = databaseFiles(database);
    if (!files) {
        setError(error, dberror::make(dberror::commandError, dberror::noSuchDatabase,
                                      QStringLiteral("42000"),
                                      QStringLiteral("データベース '") + database +
                                          QStringLiteral("' は存在しません。")));
        return false;
    }
    // Rows left by dead processes are cleared first, so a crashed program does not keep a database
    // busy for good.
    forgetDeadSessions();
    if (!sessions(database).isEmpty()) {
        setError(error, dberror::make(
                            dberror::commandError, dberror::databaseInUse, QStringLiteral("42000"),
                            QStringLiteral("データベース '") + database +
                                QStringLiteral("' は現在使用中のためデタッチできません。")));
        return false;
    }
    if (isPostgres())
        return dumpAndDrop(database, *files, error);
    // The checkpoint folds the WAL into the data file, and DELETE mode removes the WAL. The data
    // file then stands alone before the manifest records its size and checksum. The catalog row
    // goes only after all of this has succeeded.
    if (!runPragma(files->data, {QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"),
                                 QStringLiteral("PRAGMA journal_mode=DELETE")}) ||
        !writeLogManifest(database, files->data, files->log)) {
        setError(error, dberror::make(dberror::commandError, dberror::fileNotFound,
                                      QStringLiteral("42000"),
                                      QStringLiteral("データベース '") + database +
                                          QStringLiteral("' のファイルを書き込めません。")));
        return false;
    }
    return unregisterDatabase(catalog(), database, error);
}

bool FolderServer::unregisterDatabase(QSqlDatabase db, const QString& database,
                                      DbError* error) const {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM sysdatabases WHERE lower(name) = lower(?)"));
    query.addBindValue(database);
    if (!query.exec()) {
        setError(error, dberror::fromSql(query.lastError()));
        return false;
    }
    return true;
}

namespace {

DbError serverCommandError(const QString& text) {
    return dberror::make(dberror::commandError, 0, QStringLiteral("42000"), text);
}

// Commits when ok, else rolls back; the outcome of the whole.
bool finishTransaction(QSqlDatabase db, bool ok) {
    if (ok)
        return db.commit();
    db.rollback();
    return false;
}

} // namespace

bool FolderServer::loadIntoSchema(const QString& database, const QString& dataFile,
                                  const QString& logFile, DbError* error) const {
    QSqlDatabase db = catalog();
    QString text = catalogError_;
    // Loading and registering share one transaction, so a failed registration also undoes the
    // load.
    bool ok = db.isOpen() && db.transaction();
    ok = ok && postgres::loadDatabase(db, database, schemaName(database), dataFile, &text);
    DbError registerError;
    ok = ok && registerDatabase(db, database, dataFile, logFile, &registerError);
    if (finishTransaction(db, ok))
        return true;
    // A registration failure takes the place of the loader's text in the message.
    if (!registerError.description.isEmpty())
        text = registerError.description;
    setError(error, serverCommandError(QStringLiteral("データベース '") + database +
                                       QStringLiteral("' をアタッチできません。\r") + text));
    return false;
}

bool FolderServer::dumpAndDrop(const QString& database, const Files& files, DbError* error) const {
    QSqlDatabase db = catalog();
    QString text = catalogError_;
    // The dump and its manifest are written before anything is dropped. A failure here leaves the
    // database attached.
    if (!db.isOpen() ||
        !postgres::dumpDatabase(db, database, schemaName(database), files.data, &text) ||
        !writeLogManifest(database, files.data, files.log)) {
        setError(error, dberror::make(
                            dberror::commandError, dberror::fileNotFound, QStringLiteral("42000"),
                            QStringLiteral("データベース '") + database +
                                QStringLiteral("' のファイルを書き込めません。\r") + text));
        return false;
    }
    DbError unregisterError;
    // Dropping the schema and removing the catalog row share one transaction, so neither happens
    // without the other.
    const bool ok = db.transaction() &&
                    postgres::dropDatabase(db, database, schemaName(database), &text) &&
                    unregisterDatabase(db, database, &unregisterError);
    if (finishTransaction(db, ok))
        return true;
    setError(error, serverCommandError(text + unregisterError.description));
    return false;
}

qint64 FolderServer::registerSession(const QString& database, const QSqlDatabase& own) const {
    // The PostgreSQL row is taken from this connection's own backend. The row records
    // backend_start, so a later process that reuses the pid does not match it. A failure gives 0.
    if (isPostgres()) {
        QSqlQuery query(own);
        query.prepare(QStringLiteral(
            "INSERT INTO master.sysprocesses (pid, backend_start, dbname, status, program_name, "
            "login_time) SELECT pid, backend_start, ?, 'sleeping', ?, ? FROM "
            "pg_catalog.pg_stat_activity WHERE pid = pg_catalog.pg_backend_pid() RETURNING spid"));
        query.addBindValue(database);
        query.addBindValue(QCoreApplication::applicationName());
        query.addBindValue(QDateTime::currentDateTime().toString(Qt::ISODate));
        if (!query.exec() || !query.next())
            return 0;
        return query.value(0).toLongLong();
    }
    QSqlQuery query(catalog());
    query.prepare(QStringLiteral("INSERT INTO sysprocesses (pid, dbname, status, program_name, "
                                 "login_time) VALUES (?, ?, 'sleeping', ?, ?)"));
    // The SQLite backend records the program's process id, which forgetDeadSessions later probes.
    query.addBindValue(QCoreApplication::applicationPid());
    query.addBindValue(database);
    query.addBindValue(QCoreApplication::applicationName());
    query.addBindValue(QDateTime::currentDateTime().toString(Qt::ISODate));
    if (!query.exec())
        return 0;
    return query.lastInsertId().toLongLong();
}

void FolderServer::endSession(qint64 spid) const {
    // 0 is the id registerSession gives on failure, so there is no row to delete.
    if (spid == 0)
        return;
    QSqlQuery query(catalog());
    query.prepare(QStringLiteral("DELETE FROM sysprocesses WHERE spid = ?"));
    query.addBindValue(spid);
    query.exec();
}

QList<FolderServer::SessionInfo> FolderServer::sessions(const QString& database) const {
    QList<SessionInfo> result;
    QSqlQuery query(catalog());
    // A PostgreSQL session lives as long as its backend: a process that died takes it along.
    query.prepare(
        isPostgres()
            ? QStringLiteral("SELECT s.spid, s.pid, s.dbname, CASE WHEN a.state = 'idle' THEN "
                             "'sleeping' ELSE 'runnable' END FROM sysprocesses s JOIN "
                             "pg_stat_activity a ON a.pid = s.pid AND a.backend_start = "
                             "s.backend_start WHERE lower(s.dbname) = lower(?) ORDER BY s.spid")
            : QStringLiteral("SELECT spid, pid, dbname, status FROM sysprocesses WHERE "
                             "lower(dbname) = lower(?) ORDER BY spid"));
    query.addBindValue(database);
    if (!query.exec())
        return result;
    while (query.next())
        result.append({query.value(0).toLongLong(), query.value(1).toLongLong(),
                       query.value(2).toString(), query.value(3).toString()});
    return result;
}

void FolderServer::forgetDeadSessions() const {
    QSqlQuery query(catalog());
    if (isPostgres()) {
        query.exec(QStringLiteral(
            "DELETE FROM sysprocesses s WHERE NOT EXISTS (SELECT 1 FROM pg_stat_activity a WHERE "
            "a.pid = s.pid AND a.backend_start = s.backend_start)"));
        return;
    }
    // Dead pids are gathered first and deleted afterwards, each by its own query, so no deletion
    // runs while the listing is still being read.
    if (!query.exec(QStringLiteral("SELECT DISTINCT pid FROM sysprocesses")))
        return;
    QList<qint64> dead;
    while (query.next()) {
        const qint64 pid = query.value(0).toLongLong();
        if (!processIsAlive(pid))
            dead.append(pid);
    }
    for (const qint64 pid : dead) {
        QSqlQuery remove(catalog());
        remove.prepare(QStringLiteral("DELETE FROM sysprocesses WHERE pid = ?"));
        remove.addBindValue(pid);
        remove.exec();
    }
}

void FolderServer::terminateIdleSessions(const QString& database) const {
    // Only the PostgreSQL backend can end another session. With SQLite this does nothing.
    if (!isPostgres())
        return;
    QSqlQuery query(catalog());
    // Each idle backend registered on the database is sent a termination, waiting up to 5000 ms.
    // The caller's own backend is left out.
    query.prepare(QStringLiteral(
        "SELECT pg_terminate_backend(a.pid, 5000) FROM sysprocesses s JOIN pg_stat_activity a ON "
        "a.pid = s.pid AND a.backend_start = s.backend_start WHERE lower(s.dbname) = lower(?) AND "
        "a.state = 'idle' AND a.pid <> pg_backend_pid()"));
    query.addBindValue(database);
    query.exec();
}

bool isValidDatabaseName(const QString& name) {
    if (name.trimmed().isEmpty() || name.size() > 128 || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            return false;
    }
    return true;
}

bool writeLogManifest(const QString& database, const QString& dataFile, const QString& logFile) {
    const QString checksum = sha256Of(dataFile);
    if (checksum.isEmpty())
        return false;
    // QSaveFile replaces the log file only on commit, so a failed write leaves the old manifest
    // whole.
    QSaveFile file(logFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(manifestMagic + '\n');
    // The database line is written but not checked when the manifest is read back.
    file.write("database=" + database.toUtf8() + '\n');
    file.write("size=" + QByteArray::number(QFileInfo(dataFile).size()) + '\n');
    file.write("sha256=" + checksum.toLatin1() + '\n');
    return file.commit();
}

bool logManifestMatches(const QString& dataFile, const QString& logFile) {
    QFile file(logFile);
    if (!file.open(QIODevice::ReadOnly) || file.readLine().trimmed() != manifestMagic)
        return false;
    QString size;
    QString checksum;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1String("size=")))
            size = line.mid(5);
        else if (line.startsWith(QLatin1String("sha256=")))
            checksum = line.mid(7);
    }
    // A manifest missing its size line never matches, because the real size always turns into a
    // number.
    return size == QString::number(QFileInfo(dataFile).size()) && checksum == sha256Of(dataFile);
}

QString foldIdentifier(const QString& identifier) {
    QString folded = identifier;
    for (QChar& c : folded) {
        // Only the ASCII letters A to Z are lowered; every other character is kept.
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return folded;
}

QString schemaName(const QString& database) {
    constexpr qsizetype longestName = 63;
    constexpr qsizetype keptBytes = 48;
    const QString folded = foldIdentifier(database);
    // A name of up to 63 UTF-8 bytes that does not start "pg_" is used as it is, after folding.
    if (folded.toUtf8().size() <= longestName && !folded.startsWith(QLatin1String("pg_")))
        return folded;
    // The server keeps names beginning "pg_" to itself.
    QString kept = folded.startsWith(QLatin1String("pg_")) ? QStringLiteral("_") : QString();
    // Longer names keep up to 48 bytes of their start, counting any "_" added in front. Then come
    // "~" and 12 hex digits of the folded name's SHA-1. The result is at most 61 bytes, and two
    // long names with one start still differ. "pg_stock" becomes "_pg_stock~" followed by its 12
    // digits.
    for (const QChar c : folded) {
        if ((kept + c).toUtf8().size() > keptBytes)
            break;
        kept += c;
    }
    const QByteArray hash = QCryptographicHash::hash(folded.toUtf8(), QCryptographicHash::Sha1);
    return kept + QLatin1Char('~') + QString::fromLatin1(hash.toHex().left(12));
}

QString quoteIdentifier(const QString& identifier) {
    // Folding first means a quoted name matches the schema and table names that schemaName
    // produces. Inner quotes are doubled.
    QString quoted = foldIdentifier(identifier);
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString qualifiedName(const QString& database, const QString& table) {
    return quoteIdentifier(schemaName(database)) + QLatin1Char('.') + quoteIdentifier(table);
}

bool processIsAlive(qint64 pid) {
    if (pid <= 0)
        return false;
    // Signal 0 only probes the process. EPERM means the process exists but belongs to another
    // user, so it still counts as alive.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace zelbor::data
