/*
 * Checks a SQLite file before it is attached as a database. The file is opened read-only under a
 * connection of its own and must pass the engine's integrity check. For a known kind, its tables
 * and columns are then compared with those of a reference database: an in-memory SQLite database
 * built by running that kind's schema statements. Each Look owns one uniquely named Qt connection
 * for the time it is in scope, so a check leaves no connection registered behind it.
 */
#include "data/DatabaseCheck.h"

#include "data/Session.h"

#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace zelbor::data {
namespace {

using TableColumns = QMap<QString, QStringList>;

// Every table of the database with its columns.
std::optional<TableColumns> tablesOf(QSqlDatabase& db) {
    // Table names are read first and the columns filled in afterwards. This keeps the listing
    // query finished before any per-table query runs. SQLite's own internal tables are left out.
    TableColumns tables;
    QSqlQuery names(db);
    if (!names.exec(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'")))
        return std::nullopt;
    while (names.next())
        tables.insert(names.value(0).toString(), {});
    for (auto table = tables.begin(); table != tables.end(); ++table) {
        QSqlQuery columns(db);
        if (!columns.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table.key())))
            return std::nullopt;
        while (columns.next())
            table->append(columns.value(1).toString());
    }
    return tables;
}

// A database connection for one look, closed and dropped when it goes.
class Look {
public:
    // The connection name carries a fresh UUID, so two looks alive at once never share a
    // connection. A failed open is not reported here; callers test db().isOpen().
    explicit Look(const QString& file, bool readOnly)
        : name_(QStringLiteral("ztk-check-") + QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(file);
        if (readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.open();
    }
    // The connection is closed before its name is removed, so Qt drops it without a handle still
    // holding the file.
    ~Look() {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    Look(const Look&) = delete;
    Look& operator=(const Look&) = delete;

    // Passing false means a closed connection is handed back as it is, never reopened.
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
};

std::optional<TableColumns> expectedTables(DatabaseKind kind) {
    // The reference schema comes from schemaStatements itself, so the expected tables follow every
    // change to it without a separate list. Any failing statement yields nothing rather than a
    // partial schema.
    const Look reference(QStringLiteral(":memory:"), false);
    QSqlDatabase db = reference.db();
    QSqlQuery query(db);
    for (const QString& statement : schemaStatements(kind)) {
        if (!query.exec(statement))
            return std::nullopt;
    }
    return tablesOf(db);
}

// Only the first gap is reported. Tables and columns beyond the expected ones are allowed. Column
// names are compared case-insensitively, but table names must match exactly, as QMap::contains
// does.
std::optional<QString> missingTableOrColumn(const TableColumns& found, DatabaseKind kind) {
    const auto expected = expectedTables(kind);
    if (!expected)
        return QStringLiteral("表の定義を作れません。");
    for (auto table = expected->begin(); table != expected->end(); ++table) {
        if (!found.contains(table.key()))
            return QStringLiteral("表 ") + table.key() + QStringLiteral(" がありません。");
        for (const QString& column : *table) {
            if (!found.value(table.key()).contains(column, Qt::CaseInsensitive))
                return QStringLiteral("表 ") + table.key() + QStringLiteral(" に列 ") + column +
                       QStringLiteral(" がありません。");
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<DatabaseKind> programDatabaseKind(const QString& database) {
    // Names are compared case-insensitively, so any spelling of the program's two database names
    // is recognised.
    if (database.compare(names::conversionMaster, Qt::CaseInsensitive) == 0)
        return DatabaseKind::ConversionMaster;
    if (database.compare(names::managementMaster, Qt::CaseInsensitive) == 0)
        return DatabaseKind::Management;
    return std::nullopt;
}

std::optional<QString> checkDatabaseFile(const QString& dataFile,
                                         std::optional<DatabaseKind> kind) {
    if (!QFileInfo(dataFile).isFile())
        return QStringLiteral("ファイルがありません。");
    const Look look(dataFile, true);
    QSqlDatabase db = look.db();
    if (!db.isOpen())
        return db.lastError().text();
    QSqlQuery integrity(db);
    if (!integrity.exec(QStringLiteral("PRAGMA integrity_check")))
        return integrity.lastError().text();
    // A sound file gives a single row reading "ok". Otherwise the first row, which describes the
    // first problem found, becomes the message.
    if (!integrity.next() || integrity.value(0).toString() != QLatin1String("ok"))
        return integrity.value(0).toString();
    // The statement is released before the table listing runs on the same connection.
    integrity.finish();
    // Without a kind, passing the integrity check is enough.
    if (!kind)
        return std::nullopt;
    const auto found = tablesOf(db);
    if (!found)
        return db.lastError().text();
    return missingTableOrColumn(*found, *kind);
}

} // namespace zelbor::data
