#pragma once

#include "TempHome.h"
#include "data/Connection.h"
#include "data/FolderServer.h"
#include "data/PostgresServer.h"

#include <QString>

namespace zelbor::test {

// A database of its own on the cluster ZELBOR_TEST_PG_CONNINFO names, dropped at the end.
class ClusterDatabase {
public:
    ClusterDatabase();
    ~ClusterDatabase();
    ClusterDatabase(const ClusterDatabase&) = delete;
    ClusterDatabase& operator=(const ClusterDatabase&) = delete;

    // nullopt when it could not be created (the failure is reported).
    const std::optional<data::postgres::Address>& address() const { return address_; }

private:
    std::optional<data::postgres::Address> address_;
};

// A local server in a temporary home, as an installation has it: C: is the host's drive with
// "C:\ZTK3", D: is the server drive and maps to the server's root. The host user database holds
// three users (1 管理者, 2 山田, 3 佐藤; passwords "admin", "yamada", "sato"), BASETBL has the
// server drive. The session is that of user 1 on "(local)", with both host connections open.
// Everything is reset when the object goes. Under ZELBOR_TEST_SERVER=postgres the server is a
// PostgreSQL database of its own on the cluster ZELBOR_TEST_PG_CONNINFO names, dropped at the end.
class TestServer {
public:
    TestServer();
    ~TestServer();

    const TempHome& home() const { return home_; }
    const data::FolderServer& server() const { return *server_; }
    QString root() const { return server_->root(); }

    // The kind of server the tests of this process run on.
    static bool onPostgres();

    // Makes statements of that kind (INSERT, UPDATE or DELETE) on the table fail with the message
    // where the condition (on NEW or OLD) holds, as a server refuses a write.
    static bool refuseWrites(data::Connection& connection, const QString& event,
                             const QString& table, const QString& condition,
                             const QString& message);
    // Takes back refuseWrites on the table.
    static bool allowWrites(data::Connection& connection, const QString& table);

    // Runs statements on a database of the server from another process (the sqlite3 or psql
    // tool); output has one line per row, values separated by "|".
    bool runInOtherProcess(const QString& database, const QString& sql,
                           QString* output = nullptr) const;
    // The other process's command for a database of the server (its program, then arguments),
    // reading statements from its input.
    QStringList otherProcessCommand(const QString& database) const;

private:
    TempHome home_;
    std::optional<ClusterDatabase> postgresDatabase_;
    std::optional<data::FolderServer> server_;
};

} // namespace zelbor::test
