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

const QByteArray manifestMagic = "ZTK-LDF 1";
const QString catalogFileName = QStringLiteral("master.sqlite");

QString normalizedServerName(const QString& serverName) {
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
    return QString::fromLatin1(hash.result().toHex());
}

bool runPragma(const QString& dataFile, const QStringList& statements) {
    const QString connectionName = QStringLiteral("ztk-pragma-") + dataFile;
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(dataFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        ok = db.open();
        for (const QString& statement : statements) {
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
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

} // namespace

QString FolderServer::serversFolder() {
    return platform::ztkHome() + QStringLiteral("/servers");
}

FolderServer::FolderServer(QString name, QString root)
    : name_(std::move(name)), root_(std::move(root)) {}

std::optional<FolderServer> FolderServer::find(const QString& serverName, DbError* error) {
    const QString wanted = normalizedServerName(serverName);
    const auto entry = wanted.isEmpty() ? std::nullopt : findEntry(serversFolder(), wanted);
    if (!entry) {
        setError(error, serverError(serverName));
        return std::nullopt;
    }
    const QString root = QFileInfo(serversFolder() + QLatin1Char('/') + *entry).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo::exists(root + QLatin1Char('/') + catalogFileName)) {
        setError(error, serverError(serverName));
        return std::nullopt;
    }
    return FolderServer(wanted, root);
}

std::optional<FolderServer> FolderServer::create(const QString& serverName,
                                                 const QString& rootFolder, DbError* error) {
    const QString wanted = normalizedServerName(serverName);
    if (wanted.isEmpty() || wanted.contains(QLatin1Char('/')) ||
        wanted.contains(QLatin1Char('\\'))) {
        setError(error, dberror::make(dberror::providerError, dberror::invalidName,
                                      QStringLiteral("08001"),
                                      QStringLiteral("サーバー名が正しくありません。")));
        return std::nullopt;
    }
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
    QDir().mkpath(rootFolder);
    QDir().mkpath(serversFolder());
    const QString root = QFileInfo(rootFolder).canonicalFilePath();
    if (QFileInfo(link).canonicalFilePath() != root) {
        QFile::remove(link);
        if (!QFile::link(root, link)) {
            setError(error, serverError(serverName));
            return std::nullopt;
        }
    }
    FolderServer server(wanted, root);
    QSqlDatabase catalog = server.catalog();
    QSqlQuery query(catalog);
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

QSqlDatabase FolderServer::catalog() const {
    const QString connectionName = QStringLiteral("ztk-catalog:") + root_;
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase existing = QSqlDatabase::database(connectionName, true);
        if (existing.isOpen())
            return existing;
    }
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(catalogFile());
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (db.open()) {
        QSqlQuery query(db);
        query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    return db;
}

std::optional<QString> FolderServer::localPath(const QString& serverPath) const {
    QStringView rest(serverPath);
    if (serverPath.startsWith(QLatin1Char('/')) && !serverPath.startsWith(QLatin1String("//"))) {
        const QString clean = QDir::cleanPath(serverPath);
        if (clean != root_ && !clean.startsWith(root_ + QLatin1Char('/')))
            return std::nullopt;
        return platform::resolveBelow(root_, QStringView(clean).mid(root_.size()));
    }
    if (serverPath.size() >= 2 && serverPath[1] == QLatin1Char(':')) {
        rest = rest.mid(2);
    } else if (serverPath.startsWith(QLatin1String("\\\\")) ||
               serverPath.startsWith(QLatin1String("//"))) {
        rest = rest.mid(2);
        qsizetype cut = rest.indexOf(u'\\');
        const qsizetype slash = rest.indexOf(u'/');
        if (cut < 0 || (slash >= 0 && slash < cut))
            cut = slash;
        if (cut < 0)
            return std::nullopt;
        rest = rest.mid(cut + 1);
    }
    return platform::resolveBelow(root_, rest);
}

std::optional<FolderServer::Files> FolderServer::databaseFiles(const QString& database) const {
    QSqlQuery query(catalog());
    query.prepare(QStringLiteral("SELECT filename, logfile FROM sysdatabases WHERE name = ?"));
    query.addBindValue(database);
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
    if (!isSqliteFile(*data) || !logManifestMatches(*data, *log) ||
        !runPragma(*data, {QStringLiteral("PRAGMA journal_mode=WAL")})) {
        setError(error,
                 dberror::make(dberror::commandError, dberror::damagedDatabase,
                               QStringLiteral("42000"),
                               QStringLiteral("ファイル '") + dataFile +
                                   QStringLiteral("' のヘッダーは有効なデータベース ファイル "
                                                  "ヘッダーではありません。")));
        return false;
    }
    QSqlQuery query(catalog());
    query.prepare(QStringLiteral(
        "INSERT INTO sysdatabases (name, filename, logfile, crdate) VALUES (?, ?, ?, ?)"));
    query.addBindValue(database);
    query.addBindValue(QDir(root_).relativeFilePath(*data));
    query.addBindValue(QDir(root_).relativeFilePath(*log));
    query.addBindValue(QDateTime::currentDateTime().toString(Qt::ISODate));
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
    forgetDeadSessions();
    if (!sessions(database).isEmpty()) {
        setError(error, dberror::make(
                            dberror::commandError, dberror::databaseInUse, QStringLiteral("42000"),
                            QStringLiteral("データベース '") + database +
                                QStringLiteral("' は現在使用中のためデタッチできません。")));
        return false;
    }
    if (!runPragma(files->data, {QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"),
                                 QStringLiteral("PRAGMA journal_mode=DELETE")}) ||
        !writeLogManifest(database, files->data, files->log)) {
        setError(error, dberror::make(dberror::commandError, dberror::fileNotFound,
                                      QStringLiteral("42000"),
                                      QStringLiteral("データベース '") + database +
                                          QStringLiteral("' のファイルを書き込めません。")));
        return false;
    }
    QSqlQuery query(catalog());
    query.prepare(QStringLiteral("DELETE FROM sysdatabases WHERE name = ?"));
    query.addBindValue(database);
    if (!query.exec()) {
        setError(error, dberror::fromSql(query.lastError()));
        return false;
    }
    return true;
}

qint64 FolderServer::registerSession(const QString& database) const {
    QSqlQuery query(catalog());
    query.prepare(QStringLiteral("INSERT INTO sysprocesses (pid, dbname, status, program_name, "
                                 "login_time) VALUES (?, ?, 'sleeping', ?, ?)"));
    query.addBindValue(QCoreApplication::applicationPid());
    query.addBindValue(database);
    query.addBindValue(QCoreApplication::applicationName());
    query.addBindValue(QDateTime::currentDateTime().toString(Qt::ISODate));
    if (!query.exec())
        return 0;
    return query.lastInsertId().toLongLong();
}

void FolderServer::endSession(qint64 spid) const {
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
    query.prepare(QStringLiteral("SELECT spid, pid, dbname, status FROM sysprocesses WHERE dbname "
                                 "= ? COLLATE NOCASE ORDER BY spid"));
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
    QSaveFile file(logFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(manifestMagic + '\n');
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
    return size == QString::number(QFileInfo(dataFile).size()) && checksum == sha256Of(dataFile);
}

QString quoteIdentifier(const QString& identifier) {
    QString quoted = identifier;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString qualifiedName(const QString& database, const QString& table) {
    return quoteIdentifier(database) + QLatin1Char('.') + quoteIdentifier(table);
}

bool processIsAlive(qint64 pid) {
    if (pid <= 0)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace zelbor::data
