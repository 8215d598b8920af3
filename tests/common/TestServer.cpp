#include "TestServer.h"

#include "data/Connections.h"
#include "data/Provisioning.h"
#include "data/Session.h"
#include "platform/DriveMap.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace zelbor::test {

TestServer::TestServer() {
    home_.mapDrive(QLatin1Char('C'));
    home_.makeFolder(QStringLiteral("drives/c/ZTK3/UN/TEMP"));
    home_.makeFolder(QStringLiteral("drives/c/ZTK3/UN/SYSTEM"));
    const QString root = home_.makeFolder(QStringLiteral("server"));
    QString error;
    server_ = data::initServer(QStringLiteral("(local)"), root, &error);
    if (!server_) {
        ADD_FAILURE() << "server init: " << error.toStdString();
        return;
    }
    platform::DriveMap::mapDrive(QLatin1Char('D'), server_->root(), platform::DriveType::Fixed);
    if (!data::ensureHostDatabases(*server_, 0, &error))
        ADD_FAILURE() << "host databases: " << error.toStdString();

    data::Session& s = data::session();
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
    data::CloseWorkConnection();
    data::CloseMasterConnections();
    data::hostUserConnection().close();
    data::hostManagementConnection().close();
    data::hostManagementTableConnection().close();
    data::session() = data::Session();
}

bool TestServer::runInOtherProcess(const QString& dataFile, const QString& sql, QString* output) {
    QProcess process;
    process.start(QStringLiteral("sqlite3"),
                  {QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"), dataFile, sql});
    if (!process.waitForFinished(20000))
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace zelbor::test
