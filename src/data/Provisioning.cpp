/*
 * Prepares a folder-backed database server and the databases the application needs. initServer
 * creates the server, its share folders and, for a non-local server, drive mappings. It then makes
 * sure the conversion master and the management master exist, creating their files only when the
 * data file is absent and then attaching them. It also creates the work template's files, which
 * are not attached. ensureHostDatabases does the same for the two host databases of one host
 * version.
 */
#include "data/Provisioning.h"

#include "data/Session.h"
#include "platform/DriveMap.h"
#include "platform/Home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zelbor::data {
namespace {

// Paths under the server root, made with mkpath, which also creates missing parents and accepts
// folders that already exist.
const QStringList shareFolders{
    QStringLiteral("ZTK3SVUN/UN/DATA"),      QStringLiteral("ZTK3SVUN/UN/MST"),
    QStringLiteral("ZTK3SVUN/UN/RIBC/DATA"), QStringLiteral("ZTK3SVUN/UN/RIBC/DB"),
    QStringLiteral("ZTK3SVUN/UN/RIBC/MST"),  QStringLiteral("ZTK4SVUN/UN/DATA"),
    QStringLiteral("ZTK4SVUN/UN/MST"),
};

// Every error out-parameter here may be null.
void setError(QString* target, const QString& text) {
    if (target)
        *target = text;
}

// Version 1 selects the ZTK4SVUN folder and any other version selects ZTK3SVUN; the result is
// joined directly with a database name.
QString hostFolder(quint8 hostVersion) {
    return hostVersion == 1 ? QStringLiteral("ZTK4SVUN\\UN\\MST\\")
                            : QStringLiteral("ZTK3SVUN\\UN\\MST\\");
}

} // namespace

// Every local server shares the folder "local"; other names are trimmed and lowercased, so "SRV "
// and "srv" use the same root.
QString defaultServerRoot(const QString& serverName) {
    const QString folderName =
        isLocalServer(serverName) ? QStringLiteral("local") : serverName.trimmed().toLower();
    return platform::ztkHome() + QStringLiteral("/server-roots/") + folderName;
}

bool createDatabasePair(const QString& database, const QString& dataFile, const QString& logFile,
                        DatabaseKind kind, QString* error) {
    if (!createDatabaseFile(dataFile, kind, error))
        return false;
    if (writeLogManifest(database, dataFile, logFile))
        return true;
    // The data file is removed when the manifest cannot be written. ensureDatabase only creates
    // files when the data file is missing, so a later call creates both again.
    QFile::remove(dataFile);
    setError(error, QStringLiteral("cannot write ") + logFile);
    return false;
}

// An existing database is left as it is. Both file paths must map into the server root. An
// existing data file is attached without being created again.
bool ensureDatabase(const FolderServer& server, const QString& database, const QString& folder,
                    DatabaseKind kind, QString* error) {
    if (server.databaseExists(database))
        return true;
    const QString base = folder + database;
    const auto data = server.localPath(base + QStringLiteral(".MDF"));
    const auto log = server.localPath(base + QStringLiteral(".LDF"));
    if (!data || !log) {
        setError(error, QStringLiteral("outside the server root: ") + base);
        return false;
    }
    if (!QFileInfo::exists(*data) && !createDatabasePair(database, *data, *log, kind, error))
        return false;
    DbError attachError;
    if (!server.attach(database, *data, *log, &attachError)) {
        setError(error, attachError.description);
        return false;
    }
    return true;
}

std::optional<FolderServer> initServer(const QString& serverName, const QString& rootFolder,
                                       QString* error,
                                       const std::optional<postgres::Address>& address) {
    DbError createError;
    auto server = FolderServer::create(serverName, rootFolder, &createError, address);
    if (!server) {
        setError(error, createError.description);
        return std::nullopt;
    }
    for (const QString& share : shareFolders)
        QDir().mkpath(server->root() + QLatin1Char('/') + share);
    // The mapping results are not checked, so a failed mapping does not stop the setup.
    if (!isLocalServer(serverName)) {
        for (const QString& share : {QStringLiteral("ZTK3SVUN"), QStringLiteral("ZTK4SVUN")})
            platform::DriveMap::mapShare(server->name(), share,
                                         server->root() + QLatin1Char('/') + share);
    }
    // The management master is tried only after the conversion master succeeds; both live in
    // names::masterFolder.
    if (!ensureDatabase(*server, names::conversionMaster, names::masterFolder,
                        DatabaseKind::ConversionMaster, error) ||
        !ensureDatabase(*server, names::managementMaster, names::masterFolder,
                        DatabaseKind::Management, error))
        return std::nullopt;
    const QString templateBase = names::templateFolder + names::workTemplate;
    const auto data = server->localPath(templateBase + QStringLiteral(".MDF"));
    const auto log = server->localPath(templateBase + QStringLiteral(".LDF"));
    // The template's files are only created here, never attached.
    if (!QFileInfo::exists(*data) &&
        !createDatabasePair(names::workTemplate, *data, *log, DatabaseKind::Work, error))
        return std::nullopt;
    return server;
}

bool ensureHostDatabases(const FolderServer& server, quint8 hostVersion, QString* error) {
    // This Session serves only to derive the two host database names from HostVersion.
    Session versionOnly;
    versionOnly.HostVersion = hostVersion;
    return ensureDatabase(server, versionOnly.hostUserDatabase(), hostFolder(hostVersion),
                          DatabaseKind::HostUser, error) &&
           ensureDatabase(server, versionOnly.hostManagementDatabase(), hostFolder(hostVersion),
                          DatabaseKind::HostManagement, error);
}

} // namespace zelbor::data
