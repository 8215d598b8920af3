#pragma once

#include "TempHome.h"
#include "data/FolderServer.h"

#include <QString>

namespace zelbor::test {

// A local server in a temporary home, as an installation has it: C: is the host's drive with
// "C:\ZTK3", D: is the server drive and maps to the server's root. The host user database holds
// three users (1 管理者, 2 山田, 3 佐藤; passwords "admin", "yamada", "sato"), BASETBL has the
// server drive. The session is that of user 1 on "(local)", with both host connections open.
// Everything is reset when the object goes.
class TestServer {
public:
    TestServer();
    ~TestServer();

    const TempHome& home() const { return home_; }
    const data::FolderServer& server() const { return *server_; }
    QString root() const { return server_->root(); }

    // Runs a statement on a database of the server from another process (the sqlite3 tool).
    static bool runInOtherProcess(const QString& dataFile, const QString& sql,
                                  QString* output = nullptr);

private:
    TempHome home_;
    std::optional<data::FolderServer> server_;
};

} // namespace zelbor::test
