/*
 * Builds a complete local server installation for one test and takes it down again. TestServer
 * lays out drives C: and D: in a TempHome. Under PostgreSQL it first creates a private database
 * through ClusterDatabase. It then initialises the server and its host databases, fills the global
 * session and adds users. The destructor closes the connections and resets the session before
 * closing the catalog. Static helpers install or drop triggers that refuse writes, and
 * runInOtherProcess drives the sqlite3 or psql tool so that a second process works on the same
 * database.
 */
#include "TestServer.h"

#include "data/Connections.h"
#include "data/Provisioning.h"
#include "data/Session.h"
#include "platform/DriveMap.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

namespace zelbor::test {
namespace {

std::optional<data::postgres::Address> clusterAddress() {
    QString error;
    auto address =
        data::postgres::parseConnInfo(qEnvironmentVariable("ZELBOR_TEST_PG_CONNINFO"), &error);
    // A connection string that cannot be parsed is reported as a test failure and gives nullopt,
    // so callers just stop.
    if (!address)
        ADD_FAILURE() << "ZELBOR_TEST_PG_CONNINFO (set by ./run test): " << error.toStdString();
    return address;
}

// A statement on the cluster's maintenance database, outside any test server.
bool onCluster(const QString& sql) {
    const auto address = clusterAddress();
    if (!address)
        return false;
    const QString name = QStringLiteral("ztk-test-cluster");
    bool ok = data::postgres::open(name, QString(), *address, QStringLiteral("public"));
    if (ok) {
        // The query lives only inside this block, so it is already gone when removeDatabase drops
        // the connection. Qt expects a connection to be out of use when it is removed.
        QSqlQuery query(QSqlDatabase::database(name, false));
        ok = query.exec(sql);
        if (!ok)
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
        QSqlDatabase::database(name, false).close();
    }
    // One fixed connection name is opened, used and removed on each call, so no Qt connection is
    // left behind between calls.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

bool TestServer::onPostgres() {
    return qEnvironmentVariable("ZELBOR_TEST_SERVER") == QLatin1String("postgres");
}

ClusterDatabase::ClusterDatabase() {
    auto address = clusterAddress();
    if (!address)
        return;
    // The name is "zt_" followed by 24 lowercase hex digits of a random UUID. It has only letters,
    // digits and an underscore, so it goes unquoted into CREATE DATABASE.
    address->database = QStringLiteral("zt_") + QUuid::createUuid().toString(QUuid::Id128).left(24);
    // address_ is set only after a successful create. The destructor therefore drops only a
    // database this object made, and address() stays nullopt otherwise.
    if (onCluster(QStringLiteral("CREATE DATABASE ") + address->database))
        address_ = address;
}

ClusterDatabase::~ClusterDatabase() {
    if (address_)
        onCluster(QStringLiteral("DROP DATABASE ") + address_->database +
                  QStringLiteral(" WITH (FORCE)"));
}

TestServer::TestServer() {
    home_.mapDrive(QLatin1Char('C'));
    home_.makeFolder(QStringLiteral("drives/c/ZTK3/UN/TEMP"));
    home_.makeFolder(QStringLiteral("drives/c/ZTK3/UN/SYSTEM"));
    const QString root = home_.makeFolder(QStringLiteral("server"));
    QString error;
    std::optional<data::postgres::Address> address;
    if (onPostgres()) {
        address = postgresDatabase_.emplace().address();
        // When the cluster database could not be made, the failure is already reported and server_
        // stays empty, so root() and server() must not be called.
        if (!address)
            return;
    }
    server_ = data::initServer(QStringLiteral("(local)"), root, &error, address);
    if (!server_) {
        ADD_FAILURE() << "server init: " << error.toStdString();
        return;
    }
    // D: can only be mapped after initServer has given the server's root.
    platform::DriveMap::mapDrive(QLatin1Char('D'), server_->root(), platform::DriveType::Fixed);
    if (!data::ensureHostDatabases(*server_, 0, &error))
        ADD_FAILURE() << "host databases: " << error.toStdString();

    data::Session& s = data::session();
    // The global session is cleared first, so nothing from an earlier test carries over. It is
    // then filled before OpenHostConnections is called.
    s = data::Session();
    s.serverName = QStringLiteral("(local)");
    s.userNumber = 1;
    s.serverDrive = QStringLiteral("D:\\");
    s.serverRoot = QStringLiteral("D:\\");
    s.hostTopPath = QStringLiteral("C:\\ZTK3");
    s.hostDrive = QStringLiteral("C");
    s.serverDataFolder = QStringLiteral("ZTK3SVUN\\UN\\DATA\\");
    if (!data::OpenHostConnections()) {
        ADD_FAILURE() << "host connections";
        return;
    }
    data::Connection& users = data::hostUserConnection();
    users.execute(QStringLiteral("INSERT INTO USERTBL (NO, USERNAME, PASSWORD, AUTHORITY) VALUES "
                                 "(1, '管理者', 'admin', '1'), (2, '山田', 'yamada', '0'), "
                                 "(3, '佐藤', 'sato', '0')"));
    users.execute(QStringLiteral("INSERT INTO BASETBL (キー, ServerDrive) VALUES (0, 'D:\\')"));
}

TestServer::~TestServer() {
    // Connections close first, then the session is cleared, and the catalog closes last.
    data::CloseWorkConnection();
    data::CloseMasterConnections();
    data::hostUserConnection().close();
    data::hostManagementConnection().close();
    data::hostManagementTableConnection().close();
    data::session() = data::Session();
    if (server_)
        server_->closeCatalog();
}

bool TestServer::refuseWrites(data::Connection& connection, const QString& event,
                              const QString& table, const QString& condition,
                              const QString& message) {
    const QString when =
        condition.isEmpty() ? QString() : QStringLiteral(" WHEN (") + condition + QLatin1Char(')');
    // Example: event "UPDATE" with condition "NEW.x = 1" gives " BEFORE UPDATE ON <quoted table>
    // WHEN (NEW.x = 1)". Every trigger is named refuse, so allowWrites can drop it by that name. A
    // second refusal fails because the name is already taken: on SQLite per database, on
    // PostgreSQL per table.
    const QString target =
        QStringLiteral(" BEFORE ") + event + QStringLiteral(" ON ") + data::quoteIdentifier(table);
    if (!connection.isPostgres())
        return connection.execute(QStringLiteral("CREATE TRIGGER refuse") + target + when +
                                  QStringLiteral(" BEGIN SELECT RAISE(ABORT, '") + message +
                                  QStringLiteral("'); END"));
    // A PostgreSQL trigger calls a function. The function is named from a hash of table, event and
    // condition, so different refusals get different functions, and CREATE OR REPLACE lets the
    // same refusal be installed again.
    const QString function =
        QStringLiteral("refuse_") + QString::number(qHash(table + event + condition), 16);
    return connection.execute(QStringLiteral("CREATE OR REPLACE FUNCTION ") + function +
                              QStringLiteral("() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                             "RAISE EXCEPTION '") +
                              message + QStringLiteral("'; END $$")) &&
           connection.execute(
               QStringLiteral("CREATE TRIGGER refuse") + target + QStringLiteral(" FOR EACH ROW") +
               when + QStringLiteral(" EXECUTE FUNCTION ") + function + QStringLiteral("()"));
}

bool TestServer::allowWrites(data::Connection& connection, const QString& table) {
    // SQLite drops a trigger by its name alone, while PostgreSQL also needs its table. The
    // function that refuseWrites created is left in place.
    return connection.execute(QStringLiteral("DROP TRIGGER refuse") +
                              (connection.isPostgres()
                                   ? QStringLiteral(" ON ") + data::quoteIdentifier(table)
                                   : QString()));
}

QStringList TestServer::otherProcessCommand(const QString& database) const {
    // server_ must exist. sqlite3 gets the database's data file and a 5000 ms busy timeout, so it
    // waits for locks this process holds instead of failing at once. psql skips its startup file,
    // runs quietly, prints unaligned rows without headers and stops at the first error.
    if (!server_->isPostgres())
        return {QStringLiteral("sqlite3"), QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"),
                server_->databaseFiles(database)->data};
    const data::postgres::Address& address = *server_->postgresAddress();
    return {QStringLiteral("psql"),
            QStringLiteral("-X"),
            QStringLiteral("-q"),
            QStringLiteral("-A"),
            QStringLiteral("-t"),
            QStringLiteral("-v"),
            QStringLiteral("ON_ERROR_STOP=1"),
            QStringLiteral("-h"),
            address.host,
            QStringLiteral("-U"),
            address.user,
            QStringLiteral("-d"),
            address.database};
}

bool TestServer::runInOtherProcess(const QString& database, const QString& sql,
                                   QString* output) const {
    QStringList command = otherProcessCommand(database);
    // On PostgreSQL, a first -c sets the schema of that database, and the trailing -c makes sql
    // the second command. sqlite3 takes sql as the argument after the file.
    if (server_->isPostgres())
        command << QStringLiteral("-c")
                << QStringLiteral("SET search_path TO ") +
                       data::quoteIdentifier(data::schemaName(database))
                << QStringLiteral("-c");
    command << sql;
    QProcess process;
    // takeFirst removes the program, leaving only the arguments.
    process.start(command.takeFirst(), command);
    // A run longer than 20 s counts as a failure, and output is left untouched.
    if (!process.waitForFinished(20000))
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    // Success needs a normal exit with code 0. With ON_ERROR_STOP, psql exits non-zero when a
    // statement fails.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace zelbor::test
