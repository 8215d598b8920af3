/*
 * Creates an installation on this machine, either with a local server or joined to an existing
 * one, and tells whether a usable installation exists. Both creating functions check their folders
 * and then call prepareHostFolder, which makes the host folders, maps drive letters and writes
 * TopPath. Each change is recorded in an Undo that reverses them all when the function returns
 * early, and undo.keep() runs only once the server step has succeeded. CreateLocalInstallation
 * then sets up a server on D: and adds the first administrator; JoinServer links the server's
 * share and tries a connection. The SetUpInstallation overloads ask the person first and report
 * the result.
 */
#include "shell/Installation.h"

#include "data/Connections.h"
#include "data/FolderServer.h"
#include "data/Provisioning.h"
#include "data/Session.h"
#include "platform/DriveMap.h"
#include "platform/Home.h"
#include "platform/SettingsStore.h"
#include "shell/Startup.h"
#include "text/TextUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace zelbor::shell {
namespace {

const QString hostSettings = QStringLiteral("ZTK3\\UN");
const QString templateName = QStringLiteral("内訳書交換書式.xls");

QString topPath(const QString& application) {
    return platform::SettingsStore::value(application, QStringLiteral("Path"),
                                          QStringLiteral("TopPath"), QString());
}

// Either application's recorded TopPath makes the host known.
bool hostKnown() {
    return !topPath(QStringLiteral("ZTK3\\UN")).isEmpty() ||
           !topPath(QStringLiteral("ZTK4\\UN")).isEmpty();
}

// A missing folder counts as empty; hidden entries count as contents.
bool isEmptyFolder(const QString& folder) {
    const QDir dir(folder);
    return !dir.exists() || dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// A folder holds a server when it has master.sqlite or the PostgreSQL address file.
bool holdsServer(const QString& folder) {
    return QFileInfo::exists(folder + QStringLiteral("/master.sqlite")) ||
           QFileInfo::exists(data::postgres::addressFile(folder));
}

// What a step made, taken back in reverse order when a later step fails.
class Undo {
public:
    // Runs the steps newest first, unless keep() was called. For a folder made and then a drive
    // mapped onto it, the mapping is undone before the folder goes.
    ~Undo() {
        if (keep_)
            return;
        for (auto step = steps_.rbegin(); step != steps_.rend(); ++step)
            (*step)();
    }
    void add(std::function<void()> step) { steps_.push_back(std::move(step)); }
    void keep() { keep_ = true; }

private:
    std::vector<std::function<void()>> steps_;
    bool keep_ = false;
};

// An existing folder gets no undo step, so only folders this run created are removed, together
// with everything inside them.
void makeFolder(const QString& folder, Undo& undo) {
    if (QFileInfo::exists(folder))
        return;
    QDir().mkpath(folder);
    undo.add([folder] { QDir(folder).removeRecursively(); });
}

// The letter's earlier folder and type are recorded, so undo restores that mapping or unmaps a
// letter that had none.
void mapDrive(QChar letter, const QString& folder, platform::DriveType type, Undo& undo) {
    using platform::DriveMap;
    const QString before = DriveMap::mappedFolder(letter);
    const platform::DriveType typeBefore = DriveMap::drive(letter).type;
    DriveMap::mapDrive(letter, folder, type);
    undo.add([letter, before, typeBefore] {
        if (before.isEmpty())
            DriveMap::unmapDrive(letter);
        else
            DriveMap::mapDrive(letter, before, typeBefore);
    });
}

// Undo writes back the earlier value; a key that was absent comes back as an empty string.
void setSetting(const QString& section, const QString& key, const QString& value, Undo& undo) {
    const QString before = platform::SettingsStore::value(hostSettings, section, key, QString());
    platform::SettingsStore::setValue(hostSettings, section, key, value);
    undo.add([section, key, before] {
        platform::SettingsStore::setValue(hostSettings, section, key, before);
    });
}

// The host's folders on drive C: with the template the exchange workbook is copied from.
bool prepareHostFolder(const QString& hostFolder, const QString& removableFolder, Undo& undo,
                       QString* error) {
    // The exchange template is copied only when missing, so an existing one is kept.
    makeFolder(hostFolder, undo);
    for (const char* folder : {"ZTK3/UN/SYSTEM", "ZTK3/UN/TEMP", "ZTK3/UN/OUT"})
        makeFolder(hostFolder + QLatin1Char('/') + QLatin1String(folder), undo);
    const QString system = hostFolder + QStringLiteral("/ZTK3/UN/SYSTEM/");
    if (!QFileInfo::exists(system + templateName) && !InstallExchangeTemplate(system, error))
        return false;
    // A: is mapped only when a removable folder was given.
    mapDrive(QLatin1Char('C'), hostFolder, platform::DriveType::Fixed, undo);
    if (!removableFolder.isEmpty()) {
        makeFolder(removableFolder, undo);
        mapDrive(QLatin1Char('A'), removableFolder, platform::DriveType::Removable, undo);
    }
    // Written last because a recorded TopPath is what hostKnown and refusalOfFolders test.
    setSetting(QStringLiteral("Path"), QStringLiteral("TopPath"), QStringLiteral("C:\\ZTK3"), undo);
    return true;
}

InstallationOutcome refused(const QString& message) {
    return {false, message};
}

// A non-empty host folder is refused only while no TopPath is recorded; with one recorded, an
// existing host folder may be reused.
std::optional<QString> refusalOfFolders(const QString& hostFolder, const QString& removableFolder) {
    if (!QDir::isAbsolutePath(hostFolder) ||
        (!removableFolder.isEmpty() && !QDir::isAbsolutePath(removableFolder)))
        return QStringLiteral("フォルダは絶対パスで指定して下さい。");
    if (topPath(hostSettings).isEmpty() && !isEmptyFolder(hostFolder))
        return QStringLiteral("%1 は空のフォルダではありません。").arg(hostFolder);
    return std::nullopt;
}

// Rows are inserted only into empty tables, so existing users and drive settings stay. The first
// administrator gets number 1 and authority '1', and ServerDrive "D:\" matches the D: mapping made
// earlier. A failed count query makes the whole step fail.
bool addAdministrator(const QString& name, const QString& password, QString* error) {
    data::Connection& users = data::hostUserConnection();
    const auto count = users.scalar(QStringLiteral("SELECT COUNT(*) FROM USERTBL"));
    const auto drives = users.scalar(QStringLiteral("SELECT COUNT(*) FROM BASETBL"));
    const bool ok =
        count && drives &&
        (count->toInt() > 0 ||
         users.execute(QStringLiteral("INSERT INTO USERTBL (NO, USERNAME, PASSWORD, AUTHORITY) "
                                      "VALUES (1, ?, ?, '1')"),
                       {name, password})) &&
        (drives->toInt() > 0 ||
         users.execute(QStringLiteral("INSERT INTO BASETBL (キー, ServerDrive) VALUES (0, ?)"),
                       {QStringLiteral("D:\\")}));
    // With a failure but no recorded error the message becomes empty.
    if (!ok && error)
        *error = users.errors().isEmpty() ? QString() : users.errors().first().description;
    return ok;
}

} // namespace

// Usable means a TopPath is known and the servers folder holds at least one entry.
bool InstallationUsable() {
    const QDir servers(data::FolderServer::serversFolder());
    return hostKnown() && servers.exists() &&
           !servers.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty();
}

NewInstallation defaultNewInstallation() {
    const QString home = platform::ztkHome();
    return {home + QStringLiteral("/drive_c"), home + QStringLiteral("/server"), QString(),
            QStringLiteral("管理者"), QString()};
}

JoinedServer defaultJoinedServer() {
    return {QString(), QString(), platform::ztkHome() + QStringLiteral("/drive_c"), QString()};
}

InstallationOutcome CreateLocalInstallation(const NewInstallation& installation) {
    if (InstallationUsable())
        return refused(QStringLiteral("このPCには既にインストールがあります。"));
    if (text::isBlank(installation.adminName) || installation.adminPassword.isEmpty())
        return refused(QStringLiteral("管理者のﾕｰｻﾞｰ名とﾊﾟｽﾜｰﾄﾞを入力して下さい。"));
    if (const auto refusal =
            refusalOfFolders(installation.hostFolder, installation.removableFolder))
        return refused(*refusal);
    // The server folder may be empty or already hold a server, which is then reused.
    if (!QDir::isAbsolutePath(installation.serverFolder))
        return refused(QStringLiteral("フォルダは絶対パスで指定して下さい。"));
    if (!isEmptyFolder(installation.serverFolder) && !holdsServer(installation.serverFolder))
        return refused(
            QStringLiteral("%1 は空のフォルダではありません。").arg(installation.serverFolder));

    Undo undo;
    QString error;
    if (!prepareHostFolder(installation.hostFolder, installation.removableFolder, undo, &error))
        return refused(QStringLiteral("インストールを作成できません。\r") + error);
    // Decided before anything is created, so undo removes the (local) link only when this run made
    // the server.
    const bool newServer = !holdsServer(installation.serverFolder);
    makeFolder(installation.serverFolder, undo);
    mapDrive(QLatin1Char('D'), installation.serverFolder, platform::DriveType::Fixed, undo);
    const QString link = data::FolderServer::serversFolder() + QStringLiteral("/(local)");
    undo.add([link, newServer] {
        if (newServer)
            QFile::remove(link);
    });
    const auto server =
        data::initServer(QStringLiteral("(local)"), installation.serverFolder, &error);
    data::Session& session = data::session();
    session.serverName = QStringLiteral("(local)");
    session.HostVersion = 0;
    // The chain stops at the first failing step, whose message is in error. The connections are
    // closed before Undo reverses the changes.
    if (!server || !data::ensureHostDatabases(*server, 0, &error) || !data::OpenHostConnections() ||
        !addAdministrator(installation.adminName, installation.adminPassword, &error)) {
        data::hostUserConnection().close();
        data::hostManagementConnection().close();
        return refused(QStringLiteral("サーバーを作成できません。\r") + error);
    }
    // Closed on success too; nothing stays connected after setup.
    data::hostUserConnection().close();
    data::hostManagementConnection().close();
    undo.keep();
    return {true, QStringLiteral("インストールとサーバー (local) を作成しました。\r"
                                 "ﾕｰｻﾞｰ番号 1「%1」でﾛｸﾞｲﾝできます。")
                      .arg(installation.adminName)};
}

InstallationOutcome JoinServer(const JoinedServer& server) {
    if (InstallationUsable())
        return refused(QStringLiteral("このPCには既にインストールがあります。"));
    // Separators are refused because the name becomes a link's name inside the servers folder.
    const QString name = server.serverName.trimmed();
    if (name.isEmpty() || data::isLocalServer(name) || name.contains(u'/') ||
        name.contains(u'\\') || !data::isValidDatabaseName(name))
        return refused(QStringLiteral("サーバー名が正しくありません。"));
    if (const auto refusal = refusalOfFolders(server.hostFolder, server.removableFolder))
        return refused(*refusal);
    if (!QDir::isAbsolutePath(server.shareRoot) || !holdsServer(server.shareRoot))
        return refused(QStringLiteral("%1 にサーバーが見つかりません。").arg(server.shareRoot));

    Undo undo;
    QString error;
    if (!prepareHostFolder(server.hostFolder, server.removableFolder, undo, &error))
        return refused(QStringLiteral("インストールを作成できません。\r") + error);
    QDir().mkpath(data::FolderServer::serversFolder());
    const QString link = data::FolderServer::serversFolder() + QLatin1Char('/') + name;
    // A failed link returns at once, and Undo removes the host folders, mappings and setting
    // already made.
    if (!QFile::link(QFileInfo(server.shareRoot).absoluteFilePath(), link))
        return refused(QStringLiteral("サーバー %1 を登録できません。").arg(name));
    undo.add([link] { QFile::remove(link); });
    for (const QString& share : {QStringLiteral("ZTK3SVUN"), QStringLiteral("ZTK4SVUN")})
        platform::DriveMap::mapShare(name, share, server.shareRoot + QLatin1Char('/') + share);
    setSetting(QStringLiteral("Config"), QStringLiteral("SelectServer"), name, undo);

    data::Session& session = data::session();
    session.serverName = name;
    session.HostVersion = 0;
    // The reason is read before the connections are closed.
    const bool answers = data::OpenHostConnections();
    const QString reason = data::hostUserConnection().errors().isEmpty()
                               ? QString()
                               : data::hostUserConnection().errors().first().description;
    data::hostUserConnection().close();
    data::hostManagementConnection().close();
    // A failed connection reverses the link, the SelectServer setting and the host changes.
    if (!answers)
        return refused(QStringLiteral("サーバー %1 につながりません。\r").arg(name) + reason);
    undo.keep();
    return {true, QStringLiteral("サーバー %1 を使うインストールを作成しました。").arg(name)};
}

namespace {

bool reportOutcome(const InstallationOutcome& outcome, Prompter& prompter) {
    prompter.inform(outcome.message, outcome.ok ? MessageIcon::Information : MessageIcon::Error);
    return outcome.ok;
}

// Starts with "\r" so it continues the question's list; empty when no removable folder was given.
QString removableLine(const QString& folder) {
    return folder.isEmpty()
               ? QString()
               : QStringLiteral("\rﾌﾛｯﾋﾟｰ (A:)  %1").arg(QDir::toNativeSeparators(folder));
}

} // namespace

bool SetUpInstallation(const NewInstallation& installation, Prompter& prompter) {
    const QString question =
        QStringLiteral("このPCにインストールとサーバー (local) を作成します。よろしいですか?\r\r"
                       "ホスト (C:)  %1\rサーバー (D:)  %2%3\r管理者  %4")
            .arg(QDir::toNativeSeparators(installation.hostFolder),
                 QDir::toNativeSeparators(installation.serverFolder),
                 removableLine(installation.removableFolder), installation.adminName);
    // No is the default answer, so pressing Enter creates nothing.
    if (!prompter.confirm(question, MessageIcon::Question, MessageAnswer::No))
        return false;
    return reportOutcome(CreateLocalInstallation(installation), prompter);
}

bool SetUpInstallation(const JoinedServer& server, Prompter& prompter) {
    const QString question =
        QStringLiteral("サーバー %1 を使うインストールを作成します。よろしいですか?\r\r"
                       "サーバーのフォルダ  %2\rホスト (C:)  %3%4")
            .arg(server.serverName, QDir::toNativeSeparators(server.shareRoot),
                 QDir::toNativeSeparators(server.hostFolder),
                 removableLine(server.removableFolder));
    if (!prompter.confirm(question, MessageIcon::Question, MessageAnswer::No))
        return false;
    return reportOutcome(JoinServer(server), prompter);
}

// A known host without a registered server gets its own message.
QString MissingInstallationMessage() {
    return hostKnown() ? QStringLiteral("データベースサーバーが登録されていません。")
                       : missingHostMessage;
}

bool InstallExchangeTemplate(const QString& systemFolder, QString* error) {
    QString folder = systemFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString target = folder + templateName;
    // The earlier file is removed first because QFile::copy does not overwrite, and the
    // permissions are set afterwards so the owner can write the copy taken from the resource.
    QFile::remove(target);
    if (!QFile::copy(QStringLiteral(":/zelbor/") + templateName, target) ||
        !QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                           QFile::ReadOther)) {
        if (error)
            *error = QStringLiteral("%1 を作成できません。").arg(target);
        return false;
    }
    return true;
}

} // namespace zelbor::shell
