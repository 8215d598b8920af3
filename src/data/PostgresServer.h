#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>

// A database server for several PCs: one PostgreSQL database holds every database of the
// program as a schema of its own, and the catalog in the schema "master". Databases arrive and
// leave as the same portable pair the folder server keeps (a SQLite data file and its manifest),
// so the files on the shares are the same on both kinds of server.
namespace zelbor::data::postgres {

// Where the server is; never its password, which comes from the secret store or from the
// user's own password file (~/.pgpass).
struct Address {
    QString host; // a host name, or the folder of a Unix socket
    int port = 0; // 0: the default port
    QString database;
    QString user;
};

// The file in a server's root that makes it a PostgreSQL server.
QString addressFile(const QString& root);

// "host=… port=… dbname=… user=…"; a password or any other keyword is refused with a reason.
std::optional<Address> parseConnInfo(const QString& text, QString* error = nullptr);
QString connInfoText(const Address& address);
std::optional<Address> readAddressFile(const QString& root);
bool writeAddressFile(const QString& root, const Address& address);

// The password kept for the server in the secret store (empty: none kept).
QString storedPassword(const QString& serverName);
bool storePassword(const QString& serverName, const QString& password);

// Opens a connection of that name whose unqualified table names resolve in the schema. A
// failure leaves the driver's description in error and no connection behind.
bool open(const QString& connectionName, const QString& serverName, const Address& address,
          const QString& schema, QString* error = nullptr);

// The catalog's tables in the schema "master"; false when they cannot be made or the schema
// exists without them (a database that is not the program's).
bool createCatalog(QSqlDatabase db, QString* error = nullptr);

// Copies a portable data file into a new schema. Runs inside the caller's transaction.
bool loadDatabase(QSqlDatabase db, const QString& database, const QString& schema,
                  const QString& dataFile, QString* error = nullptr);

// Writes the schema as a new portable data file (replacing the file only when complete).
bool dumpDatabase(QSqlDatabase db, const QString& database, const QString& schema,
                  const QString& dataFile, QString* error = nullptr);

// Drops the schema and what the catalog knows of its tables. Runs inside the caller's
// transaction.
bool dropDatabase(QSqlDatabase db, const QString& database, const QString& schema,
                  QString* error = nullptr);

// A table definition of the portable file as this server writes it: types widened, names
// folded as unquoted names fold, a "rowid" column that numbers the rows in insertion order.
QString translateDefinition(const QString& sqliteDefinition);

} // namespace zelbor::data::postgres
