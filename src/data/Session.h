#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The process-wide state every layer reads: who is logged in, on which server, where the host
// system lives. Start-up and the login window fill it.
namespace zelbor::data {

struct Session {
    QString serverName;
    qint32 userNumber = -1;
    QString userName;
    QString userPassword;
    QString userAuthority;
    quint8 HostVersion = 0; // 1 = Ver.4, anything else Ver.3
    QString saPassword;
    QString hostTopPath;
    QString hostDrive;
    QString serverDataFolder;
    QString serverDrive;
    QString serverRoot;
    QString selectedServer;
    QStringList arguments;
    qint16 startInImport = 0;
    QList<qint16> chosenNameMasters;
    // The login window took the login records (0 and 64), which the main menu gives back.
    bool loginRecordsTaken = false;

    bool isVersion4() const { return HostVersion == 1; }

    // "C40_" for Ver.4, else "C30_": the prefix of the host's databases.
    QString hostDatabasePrefix() const;
    // "ZTK4\UN" or "ZTK3\UN": the settings store's application name.
    QString settingsApplication() const;
    QString hostUserDatabase() const;       // C30_QUEL_USER / C40_QUEL_USER
    QString hostManagementDatabase() const; // C30_管理情報 / C40_管理情報
    QString projectDatabase(const QString& projectName) const;
};

Session& session();

// "(local)" in any case and width.
bool isLocalServer(const QString& serverName);

// serverRoot for a server: the server drive when local, else "\\" name "\".
QString serverRootFor(const QString& serverName, const QString& serverDrive);

// Names of the program's own databases and files.
namespace names {
inline const QString conversionMaster = QStringLiteral("C30R_RIBC変換マスター");
inline const QString managementMaster = QStringLiteral("C30R_RIBC管理情報マスター");
inline const QString workTemplate = QStringLiteral("C30R_RIBC変換ワーク");
inline const QString programPrefix = QStringLiteral("C30R_");
inline const QString masterFolder = QStringLiteral("ZTK3SVUN\\UN\\RIBC\\MST\\");
inline const QString workFolder = QStringLiteral("ZTK3SVUN\\UN\\RIBC\\DATA\\");
inline const QString templateFolder = QStringLiteral("ZTK3SVUN\\UN\\RIBC\\DB\\");
} // namespace names

} // namespace zelbor::data
