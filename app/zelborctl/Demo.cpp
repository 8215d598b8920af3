/*
 * Builds a demo installation in a folder. A marker file guards the folder, so only an empty folder
 * or an earlier demo is cleared. The build lays out drive_c, server and floppy folders, maps them
 * as drives C, D and A, and writes the top-path setting. It then initializes a server named
 * "(local)", optionally on PostgreSQL, and fills the host and master databases. Next it imports
 * and classifies the demo masters, adds sample projects and copies any built programs. Each step
 * stops the build with Failed on failure; the marker is already written by then, so --force can
 * rebuild.
 */
#include "CliSupport.h"
#include "Command.h"
#include "data/Connections.h"
#include "data/Provisioning.h"
#include "data/Session.h"
#include "data/samples/SampleProjects.h"
#include "platform/DriveMap.h"
#include "platform/Home.h"
#include "platform/SettingsStore.h"
#include "platform/VersionInfo.h"
#include "shell/Installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zelbor::ctl {
namespace {

// Marks a folder as a demo installation, so --force never wipes anything else.
const QString demoMarker = QStringLiteral(".ztk-demo");

// A row of the host user table; every field but the number is inserted as text.
struct DemoUser {
    int number;
    const char* name;
    const char* password;
    const char* authority;
};
// Three users, inserted in this order; only user 1 has authority "1".
const DemoUser demoUsers[] = {
    {1, "管理者", "admin", "1"},
    {2, "山田", "yamada", "0"},
    {3, "佐藤", "sato", "0"},
};

// The host's unit list and how each host unit is named in RIBC.
const char* const hostUnits[] = {"ｍ", "ｍ2",  "ｍ3",  "ｔ", "kg", "本",    "枚",    "個", "台",
                                 "組", "箇所", "ヶ所", "式", "回", "掛ｍ2", "空ｍ3", "人", "日"};
// Pairs of host unit name and RIBC unit name; several spellings map to one RIBC unit. The 20 pairs
// get codes 1 to 20 in this order.
const std::pair<const char*, const char*> unitPairs[] = {
    {"ｍ", "ｍ"},       {"ｍ2", "ｍ2"},     {"㎡", "ｍ2"},    {"m2", "ｍ2"},  {"ｍ3", "ｍ3"},
    {"m3", "ｍ3"},      {"ｔ", "ｔ"},       {"kg", "kg"},     {"ｋｇ", "kg"}, {"本", "本"},
    {"箇所", "箇所"},   {"ヶ所", "箇所"},   {"ケ所", "箇所"}, {"式", "式"},   {"回", "回"},
    {"掛ｍ2", "掛ｍ2"}, {"空ｍ3", "空ｍ3"}, {"個", "個"},     {"台", "台"},   {"枚", "枚"},
};
// 14 RIBC units, given codes 1 to 14 in this order.
const char* const ribcUnits[] = {"ｍ", "ｍ2", "ｍ3",   "ｔ",    "kg", "本", "箇所",
                                 "式", "回",  "掛ｍ2", "空ｍ3", "個", "台", "枚"};

// Classifications, and the earthwork to steel code prefixes of the first name master classified
// by their first two digits, so the classification windows have something to show.
const std::pair<int, const char*> demoClassifications[] = {
    {1, "土工事"},   {2, "コンクリート工事"}, {3, "型枠工事"}, {4, "鉄筋工事"},
    {5, "鉄骨工事"}, {6, "防水工事"},         {7, "仕上工事"}, {10, "仮設工事"},
};

// The sample projects' names in their order; the summary suggests the first.
QStringList projectNames() {
    QStringList names;
    for (const auto& project : data::samples::sampleProjects())
        names.append(project.name);
    return names;
}

// keep: an entry of the folder that stays (the PostgreSQL cluster a demo server runs on).
bool prepareFolder(const QString& folder, bool force, const QString& keep,
                   CommandContext& context) {
    const QDir dir(folder);
    // Hidden entries are listed too, so the dot-named marker counts as an entry.
    QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    entries.removeAll(keep);
    // The kept cluster entry is removed first, so a folder holding only it, or only it and the
    // marker, counts as empty.
    const bool empty = entries.isEmpty() || entries == QStringList{demoMarker};
    if (empty)
        return QDir().mkpath(folder);
    if (!force) {
        context.err << folder
                    << QStringLiteral(" already exists; run again with --force to rebuild it")
                    << Qt::endl;
        return false;
    }
    // A non-empty folder is wiped only when it carries the marker, so --force on any other folder
    // fails without deleting anything.
    if (!QFileInfo::exists(folder + QLatin1Char('/') + demoMarker)) {
        context.err << folder << QStringLiteral(" is not a demo installation; not touching it")
                    << Qt::endl;
        return false;
    }
    // The kept entry is not in the list, so it survives. A symbolic link to a folder is removed as
    // a file, leaving its target alone. The first failed removal stops the build.
    for (const QString& entry : entries) {
        const QString path = dir.filePath(entry);
        const bool removed = QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()
                                 ? QDir(path).removeRecursively()
                                 : QFile::remove(path);
        if (!removed)
            return false;
    }
    return true;
}

// The cluster folder inside the demo folder that a PostgreSQL address names, if any.
QString clusterEntry(const QString& home, const std::optional<data::postgres::Address>& address) {
    // Only a host that is a path whose parent is the home folder names an entry. Example: host
    // "/demo/pg" with home "/demo" gives "pg"; "localhost" gives nothing.
    if (!address || address->host.isEmpty())
        return QString();
    const QFileInfo socketFolder(address->host);
    return socketFolder.absolutePath() == home ? socketFolder.fileName() : QString();
}

// The programs of the product that are built, installed into the host's program folder so that
// master save and load and the update installer find an installation. Each is looked for beside
// zelborctl (an installed tree) and in its own build folder; a program not built yet is left out.
QStringList installPrograms(const QString& systemFolder) {
    const QDir here(QCoreApplication::applicationDirPath());
    QStringList installed;
    // Two candidates per program: beside zelborctl, then ../program/program. The first executable
    // found is copied, and break stops the search even if that copy fails. QFile::copy does not
    // overwrite, so an existing target leaves the program out of the list.
    for (const QString& program : {QStringLiteral("zelbor3"), QStringLiteral("setup")}) {
        for (const QString& candidate :
             {here.filePath(program),
              here.filePath(QStringLiteral("../") + program + QLatin1Char('/') + program)}) {
            const QFileInfo info(candidate);
            if (!info.isFile() || !info.isExecutable())
                continue;
            if (QFile::copy(candidate, systemFolder + QLatin1Char('/') + program))
                installed.append(program);
            break;
        }
    }
    return installed;
}

// Stand-ins for the host's program and loader, whose version information the project selection
// reads: a loader of version 3.2 keeps projects per data location.
bool installHostPrograms(const QString& systemFolder, CommandContext& context) {
    // systemFolder ends with a slash, so the file names append directly. Each file holds only
    // version information 3.2.0.0.
    for (const char* program : {"QUELMAR3.EXE", "TABLOAD3.exe"}) {
        QFile file(systemFolder + QString::fromUtf8(program));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(platform::makeVersionInfo(3, 2, 0, 0)) < 0) {
            context.err << QStringLiteral("cannot install ") << file.fileName() << Qt::endl;
            return false;
        }
    }
    return true;
}

bool fillHostDatabases(CommandContext& context) {
    data::Connection& users = data::hostUserConnection();
    bool ok = true;
    // Because of ok &&, no insert runs after the first failure.
    for (const DemoUser& user : demoUsers)
        ok = ok &&
             users.execute(
                 QStringLiteral(
                     "INSERT INTO USERTBL (NO, USERNAME, PASSWORD, AUTHORITY) VALUES (?, ?, ?, ?)"),
                 {user.number, QString::fromUtf8(user.name), QString::fromUtf8(user.password),
                  QString::fromUtf8(user.authority)});
    ok =
        ok && users.execute(QStringLiteral("INSERT INTO BASETBL (キー, ServerDrive) VALUES (0, ?)"),
                            {QStringLiteral("D:\\")});
    // Host unit codes run from 1 to 18 in list order.
    int code = 1;
    for (const char* unit : hostUnits)
        ok = ok && data::hostManagementConnection().execute(
                       QStringLiteral("INSERT INTO Ｓ単位 (単位コード, 単位名称) VALUES (?, ?)"),
                       {code++, QString::fromUtf8(unit)});
    if (!ok)
        context.err << QStringLiteral("cannot fill the host databases") << Qt::endl;
    return ok;
}

bool fillProgramDatabases(CommandContext& context) {
    if (!data::OpenMasterConnections()) {
        context.err << QStringLiteral("cannot open the master databases") << Qt::endl;
        return false;
    }
    data::Connection& master = data::masterConnection();
    // All inserts run in one transaction. A failed statement stops the later ones and skips the
    // commit.
    bool ok = master.transaction();
    int code = 1;
    for (const auto& [host, ribc] : unitPairs)
        ok = ok &&
             master.execute(
                 QStringLiteral(
                     "INSERT INTO 単位TBL (コード, QUELMAR_単位名, RIBC_単位名) VALUES (?, ?, ?)"),
                 {code++, QString::fromUtf8(host), QString::fromUtf8(ribc)});
    // Codes start again at 1 for the RIBC unit table.
    code = 1;
    for (const char* unit : ribcUnits)
        ok =
            ok && master.execute(
                      QStringLiteral("INSERT INTO RIBC単位TBL (コード, RIBC_単位名) VALUES (?, ?)"),
                      {code++, QString::fromUtf8(unit)});
    ok = ok && master.commit();
    if (!ok)
        context.err << QStringLiteral("cannot fill the master databases") << Qt::endl;
    return ok;
}

bool classifyDemoMaster(CommandContext& context) {
    if (!data::OpenMasterConnections()) {
        context.err << QStringLiteral("cannot open the master databases") << Qt::endl;
        return false;
    }
    data::Connection& master = data::masterConnection();
    bool ok = master.transaction();
    // Group codes 1 to 7 and 10 are inserted.
    for (const auto& [code, name] : demoClassifications)
        ok = ok && master.execute(
                       QStringLiteral("INSERT INTO グループTBL (R1_コード, R1_名称) VALUES (?, ?)"),
                       {code, QString::fromUtf8(name)});
    // Only rows of classification 1 whose RIBC code starts with 01 to 05 get a group. Example: a
    // code starting "03" gets group 3; groups 6, 7 and 10 get no rows here.
    ok = ok &&
         master.execute(QStringLiteral(
             "UPDATE 名称TBL SET R2_グループコード = CAST(substr(R2_RIBCコード, 1, 2) AS INTEGER) "
             "WHERE R2_分類コード = 1 AND substr(R2_RIBCコード, 1, 2) BETWEEN '01' AND '05'")) &&
         master.execute(QStringLiteral(
             "UPDATE 変換TBL SET R3_グループコード = CAST(substr(R3_RIBCコード, 1, 2) AS INTEGER) "
             "WHERE R3_分類コード = 1 AND substr(R3_RIBCコード, 1, 2) BETWEEN '01' AND '05'")) &&
         master.commit();
    // Closed whether or not the updates succeeded.
    data::CloseMasterConnections();
    if (!ok)
        context.err << QStringLiteral("cannot classify the demo master") << Qt::endl;
    return ok;
}

int buildDemo(const QCommandLineParser& parser, CommandContext& context) {
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 1) {
        context.err << QStringLiteral("demo needs one folder") << Qt::endl;
        return Usage;
    }
    // Made absolute so clusterEntry compares against an absolute path and the summary shows one.
    const QString home = QDir(arguments[0]).absolutePath();
    std::optional<data::postgres::Address> address;
    if (!postgresOption(parser, context, address))
        return Usage;
    QString error;
    // The cluster entry is worked out before the folder is cleared, so a cluster living inside
    // home survives --force.
    if (!prepareFolder(home, parser.isSet(QStringLiteral("force")), clusterEntry(home, address),
                       context))
        return Failed;
    // Written right after preparation, so a build that fails later still leaves a folder --force
    // may rebuild.
    QFile(home + QLatin1Char('/') + demoMarker).open(QIODevice::WriteOnly);
    platform::setZtkHome(home);

    using platform::DriveMap;
    using platform::DriveType;
    const QString driveC = home + QStringLiteral("/drive_c");
    const QString serverRoot = home + QStringLiteral("/server");
    for (const char* folder : {"ZTK3/UN/SYSTEM", "ZTK3/UN/TEMP", "ZTK3/UN/OUT"})
        QDir().mkpath(driveC + QLatin1Char('/') + QLatin1String(folder));
    if (!shell::InstallExchangeTemplate(driveC + QStringLiteral("/ZTK3/UN/SYSTEM/"), &error)) {
        context.err << error << Qt::endl;
        return Failed;
    }
    if (!installHostPrograms(driveC + QStringLiteral("/ZTK3/UN/SYSTEM/"), context))
        return Failed;
    QDir().mkpath(home + QStringLiteral("/floppy"));
    QDir().mkpath(serverRoot);
    // C holds the host folders matching the TopPath setting C:\ZTK3, D the server root, and A the
    // removable floppy folder.
    DriveMap::mapDrive(QLatin1Char('C'), driveC, DriveType::Fixed);
    DriveMap::mapDrive(QLatin1Char('D'), serverRoot, DriveType::Fixed);
    DriveMap::mapDrive(QLatin1Char('A'), home + QStringLiteral("/floppy"), DriveType::Removable);
    platform::SettingsStore::setValue(QStringLiteral("ZTK3\\UN"), QStringLiteral("Path"),
                                      QStringLiteral("TopPath"), QStringLiteral("C:\\ZTK3"));

    // Named "(local)", like the --server default, so later commands reach it without --server.
    const auto server = data::initServer(QStringLiteral("(local)"), serverRoot, &error, address);
    if (!server || !data::ensureHostDatabases(*server, 0, &error)) {
        context.err << QStringLiteral("server init failed: ") << error << Qt::endl;
        return Failed;
    }
    data::Session& s = data::session();
    s.serverName = QStringLiteral("(local)");
    // The order matters: host connections before the host fills, master unit tables before the
    // import, and classification after the import it updates.
    if (!data::OpenHostConnections() || !fillHostDatabases(context) ||
        !fillProgramDatabases(context) || !importDemoMasters(context) ||
        !classifyDemoMaster(context))
        return Failed;
    s.serverDataFolder = *data::samples::dataFolderFor();
    if (!data::samples::addSampleProjects(s.serverDataFolder, &error)) {
        context.err << QStringLiteral("cannot add the sample projects: ") << error << Qt::endl;
        return Failed;
    }
    // Data locations below the host's data folder, as the project selection offers them.
    QDir().mkpath(serverRoot + QStringLiteral("/ZTK3SVUN/UN/DATA/過去物件/2023年度"));

    // Done last; a program not built yet only changes the summary line.
    const QStringList programs = installPrograms(driveC + QStringLiteral("/ZTK3/UN/SYSTEM"));
    context.out
        << QStringLiteral(
               "Demo installation ready in %1\n"
               "  C:  %2 (host top folder C:\\ZTK3)\n"
               "  D:  %3 (server drive of (local))\n"
               "  A:  %1/floppy (removable)\n"
               "  C:\\ZTK3\\UN\\SYSTEM holds: %4\n"
               "Users: 1 管理者, 2 山田, 3 佐藤 (see docs/cli.md for their demo passwords).\n"
               "Name masters: 1 RIBCサンプル(CSV), 2 RIBCサンプル(ブック), imported from the code\n"
               "  tables in C:\\ZTK3\\UN\\TEMP (zelborctl masters list).\n"
               "Projects: %5 (try: zelborctl --home %1 walk %6).\n"
               "Use it with:  export ZTK_HOME=%1")
               .arg(home, driveC, serverRoot,
                    programs.isEmpty() ? QStringLiteral("(no program built yet)")
                                       : programs.join(QStringLiteral(", ")),
                    projectNames().join(QStringLiteral(", ")), projectNames().first())
        << Qt::endl;
    return Success;
}

} // namespace

// Declares DIR, --force and --postgres; buildDemo reads --postgres through postgresOption by its
// name.
QList<Command> demoCommands() {
    return {
        {QStringLiteral("demo"),
         QStringLiteral("Build a complete demo installation in a folder (its ZTK_HOME)."),
         [](QCommandLineParser& parser) {
             parser.addPositionalArgument(QStringLiteral("DIR"),
                                          QStringLiteral("Folder for the demo installation."));
             parser.addOption({QStringLiteral("force"),
                               QStringLiteral("Rebuild an existing demo installation.")});
             parser.addOption({QStringLiteral("postgres"),
                               QStringLiteral("Put the demo server's databases on this PostgreSQL "
                                              "database (host=… port=… dbname=… user=…)."),
                               QStringLiteral("CONNINFO")});
         },
         buildDemo},
    };
}

} // namespace zelbor::ctl
