#pragma once

#include <QList>
#include <QSqlError>
#include <QString>

namespace zelbor::data {

// One entry of a connection's error collection, with every field the error report shows.
struct DbError {
    qint32 number = 0;
    QString description;
    QString source;
    QString sqlState;
    qint32 nativeError = 0;
    QString helpFile;
    qint32 helpContext = 0;

    bool isDuplicateKey() const;
};

namespace dberror {
// The number a failing statement reports (DB_E_ERRORSINCOMMAND); a uniqueness violation reports
// it too, with the duplicate-key native error.
constexpr qint32 commandError = -2147217900; // 0x80040E14
// The number of a failure to reach a server or open a database (E_FAIL).
constexpr qint32 providerError = -2147467259; // 0x80004005

constexpr qint32 duplicateKey = 2627;
constexpr qint32 cannotOpenDatabase = 4060;
constexpr qint32 serverNotFound = 17;
constexpr qint32 databaseInUse = 3703;
constexpr qint32 damagedDatabase = 5172;
constexpr qint32 fileNotFound = 5120;
constexpr qint32 databaseExists = 1801;
constexpr qint32 noSuchDatabase = 911;
constexpr qint32 invalidName = 15100;
constexpr qint32 connectionBroken = 10054;

QString source();

DbError make(qint32 number, qint32 nativeError, const QString& sqlState,
             const QString& description);
DbError fromSql(const QSqlError& error);
} // namespace dberror

// The fixed report layout: one block per error, in collection order.
QString formatErrorReport(const QList<DbError>& errors);

// The message text shown for a non-empty collection.
QString errorReportMessage(const QList<DbError>& errors);

} // namespace zelbor::data
