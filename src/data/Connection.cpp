/*
 * Wraps one named QSqlDatabase connection, which is either a SQLite file found through
 * FolderServer or a PostgreSQL schema. Every statement goes through prepare, bind and run, so a
 * failure lands in errors_ and a broken connection sets lost_. Each Connection registers itself in
 * a process-wide list, which killSessions walks to end connections on a database. Opening
 * registers one server session per database, attached ones included, and close() ends them all.
 * LargePageCache is a scope guard that enlarges SQLite's page cache and then restores it.
 */
#include "data/Connection.h"

#include <QFileInfo>
#include <QSqlError>
#include <QUuid>

namespace zelbor::data {
namespace {

// The list is a function-local static, so it exists before any Connection registers, static ones
// included; an entry leaves only in the destructor.
QList<Connection*>& liveConnections() {
    static QList<Connection*> connections;
    return connections;
}

// Names are compared case-insensitively, so "MASTER" also opens the catalog.
const QString catalogName = QStringLiteral("master");

// A null QString would be bound as SQL NULL; the system's texts are never NULL, only empty.
QVariant bindable(const QVariant& value) {
    // An empty but non-null QString passes unchanged; only null ones are replaced.
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QStringLiteral("");
    return value;
}

} // namespace

Connection::Connection() {
    liveConnections().append(this);
}

Connection::~Connection() {
    close();
    liveConnections().removeOne(this);
}

bool Connection::open(const QString& serverName, const QString& database) {
    // Opening an open connection first ends its sessions and drops its Qt connection. The flags
    // are reset, so a killed connection can be opened again.
    close();
    errors_.clear();
    killed_ = false;
    lost_ = false;
    DbError error;
    server_ = FolderServer::find(serverName, &error);
    if (!server_) {
        errors_.append(error);
        return false;
    }
    if (server_->isPostgres())
        return openOnPostgres(serverName, database);
    QString file;
    if (database.compare(catalogName, Qt::CaseInsensitive) == 0) {
        file = server_->catalogFile();
    } else {
        const auto files = server_->databaseFiles(database);
        // A database whose data file is missing, or is not a regular file, is refused with the
        // same error as an unknown database.
        if (!files || !QFileInfo(files->data).isFile()) {
            refuseDatabase(database);
            return false;
        }
        file = files->data;
    }
    // A fresh name on every open keeps this connection apart from others in Qt's global registry,
    // even when two Connections open the same file.
    connectionName_ = QStringLiteral("ztk-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db.setDatabaseName(file);
    // A statement waits up to 10 seconds on a locked database before it fails.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        errors_.append(dberror::make(dberror::providerError, dberror::cannotOpenDatabase,
                                     QStringLiteral("08004"), db.lastError().text()));
        // close() removes the Qt connection that failed to open and resets server_.
        close();
        return false;
    }
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    serverName_ = serverName;
    database_ = database;
    // The main database's session comes first in sessions_; attached ones follow it.
    sessions_.append(server_->registerSession(database));
    return true;
}

void Connection::refuseDatabase(const QString& database) {
    errors_.append(dberror::make(dberror::providerError, dberror::cannotOpenDatabase,
                                 QStringLiteral("42000"),
                                 QStringLiteral("ログインで要求されたデータベース \"") + database +
                                     QStringLiteral("\" を開けません。")));
    // With server_ reset, isPostgres() is false and a later close() ends no sessions.
    server_.reset();
}

bool Connection::openOnPostgres(const QString& serverName, const QString& database) {
    const bool isCatalog = database.compare(catalogName, Qt::CaseInsensitive) == 0;
    if (!isCatalog && !server_->databaseExists(database)) {
        refuseDatabase(database);
        return false;
    }
    connectionName_ = QStringLiteral("ztk-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString error;
    if (!postgres::open(connectionName_, server_->name(), *server_->postgresAddress(),
                        isCatalog ? catalogName : schemaName(database), &error)) {
        // Cleared so that isOpen() stays false after the failure.
        connectionName_.clear();
        errors_.append(dberror::make(dberror::providerError, dberror::cannotOpenDatabase,
                                     QStringLiteral("08004"), error));
        server_.reset();
        return false;
    }
    serverName_ = serverName;
    database_ = database;
    sessions_.append(server_->registerSession(database, handle()));
    return true;
}

bool Connection::isPostgres() const {
    return server_ && server_->isPostgres();
}

void Connection::close() {
    if (!connectionName_.isEmpty()) {
        {
            // The QSqlDatabase copy must be destroyed before removeDatabase, which the inner block
            // ensures; otherwise Qt warns of a connection still in use.
            QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connectionName_);
        connectionName_.clear();
    }
    if (server_) {
        // Sessions end before server_ is reset, because ending them goes through the server.
        for (const qint64 spid : std::as_const(sessions_))
            server_->endSession(spid);
    }
    sessions_.clear();
    attached_.clear();
    server_.reset();
    // serverName_ is not cleared here.
    database_.clear();
}

bool Connection::isOpen() const {
    return !connectionName_.isEmpty() && !killed_;
}

QSqlDatabase Connection::handle() const {
    return QSqlDatabase::database(connectionName_, false);
}

bool Connection::usable() {
    // Clearing here means errors() reports only the latest statement's errors.
    errors_.clear();
    if (isOpen())
        return true;
    errors_.append(dberror::make(dberror::providerError, dberror::connectionBroken,
                                 QStringLiteral("08S01"),
                                 killed_ ? QStringLiteral("接続はサーバーによって切断されました。")
                                         : QStringLiteral("接続が開いていません。")));
    return false;
}

void Connection::recordSqlError(const QSqlError& error) {
    const DbError recorded = dberror::fromSql(error);
    // lost_ is sticky: once any statement reports a broken connection, it stays set until open()
    // resets it.
    lost_ = lost_ || recorded.nativeError == dberror::connectionBroken;
    errors_.append(recorded);
}

bool Connection::reopenIfLost() {
    // A killed connection is not reopened, because killSessions ended it on purpose.
    if (!lost_ || killed_)
        return isOpen();
    // close() clears database_ and attached_, so they are copied first.
    const QString server = serverName_;
    const QString database = database_;
    const QStringList attached = attached_;
    close();
    if (!open(server, database))
        return false;
    // Example: with two attached databases, both are attached again in the order they were first
    // attached; the first failure stops the loop and gives false.
    for (const QString& other : attached) {
        if (!attachDatabase(other))
            return false;
    }
    return true;
}

bool Connection::execute(const QString& sql, const QVariantList& values) {
    // On PostgreSQL a statement without values runs unprepared, so definitions and settings work;
    // SQLite prepares everything.
    if (values.isEmpty() && isPostgres())
        return executeDirectly(sql);
    auto query = prepare(sql);
    if (!query)
        return false;
    for (const QVariant& value : values)
        query->addBindValue(bindable(value));
    return run(*query);
}

// PostgreSQL prepares only queries and data changes; definitions and settings run as they are.
bool Connection::executeDirectly(const QString& sql) {
    if (!usable())
        return false;
    QSqlQuery query(handle());
    if (!query.exec(sql)) {
        recordSqlError(query.lastError());
        return false;
    }
    return true;
}

std::optional<QSqlQuery> Connection::select(const QString& sql, const QVariantList& values) {
    auto query = prepare(sql);
    if (!query)
        return std::nullopt;
    for (const QVariant& value : values)
        query->addBindValue(bindable(value));
    if (!run(*query))
        return std::nullopt;
    return query;
}

std::optional<QVariant> Connection::scalar(const QString& sql, const QVariantList& values) {
    auto query = select(sql, values);
    // A query with no row also gives nullopt, but then errors() is empty, which tells it apart
    // from a failure.
    if (!query || !query->next())
        return std::nullopt;
    return query->value(0);
}

std::optional<QSqlQuery> Connection::prepare(const QString& sql) {
    if (!usable())
        return std::nullopt;
    QSqlQuery query(handle());
    // Forward-only lets the driver drop rows already read instead of buffering the whole result.
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        recordSqlError(query.lastError());
        return std::nullopt;
    }
    return query;
}

bool Connection::run(QSqlQuery& query) {
    if (!usable())
        return false;
    if (!query.exec()) {
        recordSqlError(query.lastError());
        return false;
    }
    return true;
}

bool Connection::run(QSqlQuery& query, const QVariantList& values) {
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), bindable(values[i]));
    return run(query);
}

namespace {

const QString& placeholderName(qsizetype index) {
    // The names are formatted once and shared by all calls. Example: index 2 on an empty list
    // appends :p0, :p1 and :p2 and returns :p2.
    static QStringList names;
    while (names.size() <= index)
        names.append(QStringLiteral(":p") + QString::number(names.size()));
    return names[index];
}

} // namespace

QString Connection::namedPlaceholders(qsizetype count) {
    QStringList names;
    for (qsizetype i = 0; i < count; ++i)
        names.append(placeholderName(i));
    // Example: count 3 gives ":p0, :p1, :p2", and count 0 gives an empty string.
    return names.join(QStringLiteral(", "));
}

bool Connection::runNamed(QSqlQuery& query, const QVariantList& values) {
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(placeholderName(i), bindable(values[i]));
    return run(query);
}

bool Connection::attachDatabase(const QString& database) {
    if (!usable())
        return false;
    // Attaching the same database twice, in any letter case, succeeds without doing anything.
    if (attached_.contains(database, Qt::CaseInsensitive))
        return true;
    const auto files = server_->databaseFiles(database);
    // A database unknown to the server, or one whose name fails isValidDatabaseName, is reported
    // as not existing.
    if (!files || !isValidDatabaseName(database)) {
        errors_.append(dberror::make(
            dberror::commandError, dberror::noSuchDatabase, QStringLiteral("42000"),
            QStringLiteral("データベース '") + database + QStringLiteral("' は存在しません。")));
        return false;
    }
    // On PostgreSQL every database of the server is a schema the connection reaches already.
    if (!isPostgres() &&
        !execute(QStringLiteral("ATTACH DATABASE ? AS ") + quoteIdentifier(schemaName(database)),
                 {files->data}))
        return false;
    attached_.append(database);
    // Each attached database also counts as a session of the server.
    sessions_.append(server_->registerSession(database, handle()));
    return true;
}

bool Connection::transaction() {
    if (!usable())
        return false;
    QSqlDatabase db = handle();
    if (!db.transaction()) {
        recordSqlError(db.lastError());
        return false;
    }
    return true;
}

bool Connection::beginExclusive(const QString& table) {
    // SQLite has one writer per database file: taking the write lock now keeps out every writer
    // of every table, and a later write cannot fail for a lock another session took first.
    if (!isPostgres())
        return execute(QStringLiteral("BEGIN IMMEDIATE"));
    // On PostgreSQL the table's writers and other exclusive transactions wait; readers do not.
    // The wait is as long as SQLite's busy timeout.
    if (!executeDirectly(QStringLiteral("BEGIN")))
        return false;
    // SET LOCAL holds only until this transaction ends. A lock that is still busy after 10 s fails
    // here.
    if (executeDirectly(QStringLiteral("SET LOCAL lock_timeout = '10s'")) &&
        executeDirectly(QStringLiteral("LOCK TABLE ") + quoteIdentifier(table) +
                        QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE")))
        return true;
    // ROLLBACK runs through usable(), which clears errors_, so the lock failure is saved and put
    // back for the caller.
    const QList<DbError> failure = errors_;
    executeDirectly(QStringLiteral("ROLLBACK"));
    errors_ = failure;
    return false;
}

bool Connection::commit() {
    if (!usable())
        return false;
    QSqlDatabase db = handle();
    if (!db.commit()) {
        recordSqlError(db.lastError());
        return false;
    }
    return true;
}

bool Connection::rollback() {
    if (!usable())
        return false;
    QSqlDatabase db = handle();
    if (!db.rollback()) {
        recordSqlError(db.lastError());
        return false;
    }
    return true;
}

bool Connection::beginGroup() {
    // On SQLite no savepoint is taken, and the call always succeeds.
    return !isPostgres() || executeDirectly(QStringLiteral("SAVEPOINT ztk_group"));
}

void Connection::endGroup(bool keep) {
    if (!isPostgres())
        return;
    // The errors are saved before ROLLBACK TO and RELEASE, because those statements clear errors_.
    const QList<DbError> failure = errors_;
    if (!keep)
        executeDirectly(QStringLiteral("ROLLBACK TO SAVEPOINT ztk_group"));
    executeDirectly(QStringLiteral("RELEASE SAVEPOINT ztk_group"));
    // When the group is dropped, the caller sees the group's own errors rather than those of the
    // rollback. When it is kept, the errors of RELEASE remain.
    if (!keep)
        errors_ = failure;
}

void Connection::kill() {
    const QString server = serverName_;
    close();
    serverName_ = server;
    // killed_ is set after close(), so the next statement fails with the server-ended message and
    // reopenIfLost leaves the connection closed.
    killed_ = true;
}

void Connection::killSessions(const QString& serverRoot, const QString& database) {
    for (Connection* connection : liveConnections()) {
        // Only open connections on the same server root are considered. A match on the main
        // database or on any attached one ends the whole connection.
        if (!connection->isOpen() || !connection->server_ ||
            connection->server_->root() != serverRoot)
            continue;
        if (connection->database_.compare(database, Qt::CaseInsensitive) == 0 ||
            connection->attached_.contains(database, Qt::CaseInsensitive))
            connection->kill();
    }
}

LargePageCache::LargePageCache(Connection& connection)
    : connection_(connection),
      previous_(connection.isPostgres() ? std::nullopt
                                        : connection.scalar(QStringLiteral("PRAGMA cache_size"))) {
    if (previous_)
        connection_.execute(QStringLiteral("PRAGMA cache_size = -") + QString::number(kibibytes));
}

LargePageCache::~LargePageCache() {
    if (previous_)
        connection_.execute(QStringLiteral("PRAGMA cache_size = ") +
                            QString::number(previous_->toLongLong()));
}

} // namespace zelbor::data
