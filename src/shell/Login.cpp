/*
 * Drives the login and lock clearing windows through the shared session. LoadLoginWindow fills the
 * session from the stored settings, and CheckServer connects and checks the share and, when asked,
 * the databases. Login runs that check, then the password and TakeLoginRecords, and finally
 * remembers the choices. The session's selectedServer also marks the last validated server box
 * text: it is set when a check starts and emptied by each refusal, so ValidateServerBox runs again
 * after any failure. The lock clearing path uses CheckServer without the database step, then lists
 * the users and clears the records of the chosen entry.
 */
#include "shell/Login.h"

#include "data/Connections.h"
#include "data/MasterWork.h"
#include "data/Session.h"
#include "data/Users.h"
#include "platform/FileServices.h"
#include "platform/IniFile.h"
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"
#include "shell/Startup.h"

namespace zelbor::shell {

using data::session;
using platform::SettingsStore;

namespace {

// Keys of the per-application settings store: Config holds SelectServer, SelectUser and the secret
// saPassWord, and ServerGroup holds ServerName1, ServerName2 and so on.
const QString configSection = QStringLiteral("Config");
const QString selectServerKey = QStringLiteral("SelectServer");
const QString serverGroupSection = QStringLiteral("ServerGroup");
const QString serverNameKey = QStringLiteral("ServerName");

QString settingsApplication() {
    return session().settingsApplication();
}

void refuse(Prompter& prompter, const QString& text) {
    prompter.inform(text, MessageIcon::Error);
}

// Every server refusal goes through here, emptying selectedServer so the same box text is checked
// again on the next focus change or OK.
ServerCheck refuseServer(Prompter& prompter, ServerCheck check, const QString& text) {
    refuse(prompter, text);
    session().selectedServer.clear();
    return check;
}

// The share name follows the host version in the session, so the version must be set before a
// server is checked.
QString shareName() {
    return session().isVersion4() ? QStringLiteral("ZTK4SVUN") : QStringLiteral("ZTK3SVUN");
}

// The local server is listed through the session's serverDrive, any other through its UNC root:
// for server SRV under version 3 the pattern is \\SRV\ZTK3SVUN\UN\MST\*.*. A listing error and an
// empty folder both count as not shared.
bool shareHasHostMasters(const QString& serverText) {
    const data::Session& s = session();
    const QString root = data::isLocalServer(serverText)
                             ? s.serverDrive
                             : QStringLiteral("\\\\") + serverText + QLatin1Char('\\');
    const auto listing =
        platform::files::list(root + shareName() + QStringLiteral("\\UN\\MST\\*.*"));
    return listing.error == platform::FileError::None && !listing.names.isEmpty();
}

// Opens a probe connection to each of the two program databases on the session's serverName and
// stops at the first that fails to open.
bool programDatabasesAnswer() {
    for (const QString& database : {data::names::conversionMaster, data::names::managementMaster}) {
        data::Connection probe;
        if (!probe.open(session().serverName, database))
            return false;
    }
    return true;
}

LoginVerdict refuseUser(Prompter& prompter, const QString& text) {
    refuse(prompter, text);
    return {LoginRefusal::User, ServerCheck::Passed};
}

// The chosen server becomes ServerName1; the others keep their list positions from 2 on.
void rememberServers(const QString& serverText, const QStringList& serverList) {
    const QString app = settingsApplication();
    SettingsStore::setValue(app, configSection, selectServerKey, serverText);
    // The group is deleted before rewriting so no name from an older, longer list survives. With
    // list A, B, C and B chosen, the stored names are ServerName1=B, ServerName2=A and
    // ServerName4=C, and the chosen entry's own position stays unused.
    SettingsStore::deleteSection(app, serverGroupSection);
    SettingsStore::setValue(app, serverGroupSection, serverNameKey + QLatin1Char('1'), serverText);
    for (qsizetype i = 0; i < serverList.size(); ++i) {
        if (serverList[i] != serverText)
            SettingsStore::setValue(app, serverGroupSection, serverNameKey + QString::number(i + 2),
                                    serverList[i]);
    }
}

// A negative index (no version entry chosen) leaves HostVersion as it was; otherwise the index
// becomes the version number itself.
void chooseVersion(int versionIndex) {
    if (versionIndex >= 0)
        session().HostVersion = static_cast<quint8>(versionIndex);
}

} // namespace

ServerList LoadLoginWindow() {
    data::Session& s = session();
    const QString app = settingsApplication();
    s.saPassword = platform::SecretStore::value(app, configSection, QStringLiteral("saPassWord"));
    s.selectedServer = SettingsStore::value(app, configSection, selectServerKey);
    if (s.selectedServer.isEmpty() || data::isLocalServer(s.selectedServer)) {
        s.selectedServer = localServerName;
        s.serverRoot = s.hostDrive + QStringLiteral(":\\");
    } else {
        s.serverRoot = QStringLiteral("\\\\") + s.selectedServer + QLatin1Char('\\');
    }

    // Read again so that a fresh settings store gets the current server written back as its
    // remembered one.
    QString remembered = SettingsStore::value(app, configSection, selectServerKey);
    if (remembered.isEmpty()) {
        SettingsStore::setValue(app, configSection, selectServerKey, s.selectedServer);
        remembered = s.selectedServer;
    }
    ServerList list;
    // Entries come in the order sectionValues yields them, and their key names are not used. With
    // no group the list holds just the remembered server; selected is -1 when the remembered
    // server is missing from a non-empty group.
    for (const auto& [key, server] : SettingsStore::sectionValues(app, serverGroupSection))
        list.servers.append(server);
    if (list.servers.isEmpty())
        list.servers.append(remembered);
    list.selected = static_cast<int>(list.servers.indexOf(remembered));
    s.selectedServer.clear();
    return list;
}

void SaveReg_User(const QString& userName) {
    SettingsStore::setValue(settingsApplication(), configSection, QStringLiteral("SelectUser"),
                            userName);
}

QString Get_BeforeUser() {
    return SettingsStore::value(settingsApplication(), configSection, QStringLiteral("SelectUser"));
}

void ChangeHostVersion(int versionIndex) {
    chooseVersion(versionIndex);
    ReadHostPaths();
}

// The session takes the password even when the store write fails; only the return value tells.
bool SaveSaPassword(const QString& password) {
    session().saPassword = password;
    return platform::SecretStore::setValue(settingsApplication(), configSection,
                                           QStringLiteral("saPassWord"), password);
}

ServerCheck CheckServer(const QString& serverText, bool checkDatabases, Prompter& prompter) {
    data::Session& s = session();
    // An empty box is refused before any connection is tried.
    if (serverText.isEmpty())
        return refuseServer(prompter, ServerCheck::Empty,
                            QStringLiteral("サーバーが指定されていません。"));
    // Set before OpenHostConnections, which takes no server argument; the probes in
    // programDatabasesAnswer also open on this name.
    s.serverName = serverText;
    if (!data::OpenHostConnections())
        return refuseServer(prompter, ServerCheck::Unreachable,
                            QStringLiteral("指定したサーバーは、接続できません。"));
    // Drive 0's mapping is read before the share check, which lists the local server through it.
    s.serverDrive = data::ReadServerDrive(0);
    if (!shareHasHostMasters(serverText))
        return refuseServer(prompter, ServerCheck::NotShared,
                            QStringLiteral("指定したサーバーは、'") + shareName() +
                                QStringLiteral("'が共有されていないか、存在しません。"));
    // With databases checked, interrupted master work is recovered first, under the root
    // serverRootFor derives; the lock clearing path skips both steps.
    if (checkDatabases)
        data::RecoverMasterWork(data::serverRootFor(serverText, s.serverDrive), prompter);
    if (checkDatabases && !programDatabasesAnswer())
        return refuseServer(prompter, ServerCheck::NotSetUp,
                            QStringLiteral("指定したサーバーにはＲＩＢＣ変換システムのサーバーシス"
                                           "テムがセットアップされていません。"));
    return ServerCheck::Passed;
}

ServerValidation ValidateServerBox(const QString& serverText, Prompter& prompter) {
    ServerValidation result;
    // Same text as the last validated one: nothing runs and ran stays false. The text is recorded
    // before checking so a passed check is not repeated, and a refusal empties it again.
    if (serverText == session().selectedServer)
        return result;
    session().selectedServer = serverText;
    result.ran = true;
    result.check = CheckServer(serverText, true, prompter);
    if (result.check != ServerCheck::Passed)
        return result;
    const auto users = data::ReadAllUsers();
    // A failed user read is reported, but the result still counts as Passed, with an empty user
    // list.
    if (!users)
        refuse(prompter, QStringLiteral("ユーザー名の取得に失敗しました."));
    for (const data::UserRecord& user : users.value_or(QList<data::UserRecord>()))
        result.users.append(user.name);
    const QString before = Get_BeforeUser().trimmed();
    if (!before.isEmpty()) {
        // Picks the first user whose trimmed name equals the trimmed remembered SelectUser; the
        // loop stops once selectedUser is set.
        for (qsizetype i = 0; i < result.users.size() && result.selectedUser < 0; ++i) {
            if (result.users[i].trimmed() == before)
                result.selectedUser = static_cast<int>(i);
        }
    }
    return result;
}

LoginVerdict Login(const LoginInput& input, Prompter& prompter) {
    data::Session& s = session();
    // The version is applied before the server check because the share name checked depends on it.
    chooseVersion(input.versionIndex);
    const ServerCheck server = CheckServer(input.serverText, true, prompter);
    if (server != ServerCheck::Passed)
        return {LoginRefusal::Server, server};
    if (!input.userName) {
        // The server passed, but clearing selectedServer makes the box validate again, which
        // refills the user list.
        s.selectedServer.clear();
        return refuseUser(prompter, QStringLiteral("ﾛｸﾞｲﾝ名が指定されていません。"));
    }
    const data::LoginResult login = data::CheckLogin(*input.userName, input.password);
    if (!login.ok)
        return refuseUser(
            prompter,
            QStringLiteral("ユーザー名かパスワードが正しくありません。もう一度入力してください．"));
    s.userNumber = login.userNumber;
    s.userName = *input.userName;
    s.userPassword = input.password;
    s.userAuthority = login.authority;
    // Login records are taken only after the password succeeds. A failure here has already shown
    // its message and leaves the session's user fields filled.
    if (!TakeLoginRecords(prompter))
        return {LoginRefusal::User, ServerCheck::Passed};

    // The root follows the server just connected to, which is the box's text even when Enter
    // pressed OK before the box was validated.
    s.selectedServer = data::isLocalServer(input.serverText) ? localServerName : input.serverText;
    s.serverRoot = data::serverRootFor(input.serverText, s.serverDrive);
    // The version goes into the program folder's ini file as its number, where the next start
    // reads it back.
    platform::WritePrivateProfileString(QStringLiteral("Version"), QStringLiteral("Ver"),
                                        QString::number(s.HostVersion),
                                        IniFilePath(input.programFolder));
    rememberServers(input.serverText, input.serverList);
    SaveReg_User(s.userName.trimmed());
    return {};
}

bool TakeLoginRecords(Prompter& prompter) {
    using namespace data::lockstatus;
    // Each master is paired with the message shown when another user's save or load holds it.
    const std::pair<const QString&, const char*> masters[] = {
        {data::names::conversionMaster, "複合単価名称マスターは他ユーザーが保存､読込処理中です."},
        {data::names::managementMaster, "管理情報マスターは他ユーザーが保存､読込処理中です."},
    };
    // Conflict 0 is the user's own leftover records and conflicts 1 and 2 are the masters in this
    // order, so attempt.conflict indexes masters with an offset of one: conflict 2 shows the
    // management master's message. The two records are taken only when no conflict applies.
    const data::LockAttempt attempt = data::TakeLocksIfFree(
        {data::LockConflict::anyRecordOf(session().userNumber),
         data::LockConflict::heldByOthers(masters[0].first, saveOrLoadGroup),
         data::LockConflict::heldByOthers(masters[1].first, saveOrLoadGroup)},
        {{QString(), loggedOn, QString()}, {QString(), usingProgram, QString()}});
    switch (attempt.outcome) {
    case data::LockOutcome::Taken:
        // This flag lets CloseMainMenu clear the records even for a start with parameters.
        session().loginRecordsTaken = true;
        return true;
    case data::LockOutcome::InUse:
        prompter.inform(
            attempt.conflict == 0
                ? QStringLiteral("入力したﾛｸﾞｲﾝ名は使用中です。もう一度入力してください !")
                : QString::fromUtf8(masters[attempt.conflict - 1].second),
            MessageIcon::Error);
        return false;
    // A database failure falls through to the error report of the host user connection.
    case data::LockOutcome::Failed:
        break;
    }
    data::ReportDatabaseErrors(data::hostUserConnection());
    return false;
}

LoginVerdict CheckBeforeLockClearing(const LoginInput& input, Prompter& prompter) {
    chooseVersion(input.versionIndex);
    // Databases are not checked here, so no master work is recovered before locks are cleared.
    const ServerCheck server = CheckServer(input.serverText, false, prompter);
    if (server != ServerCheck::Passed)
        return {LoginRefusal::Server, server};
    if (!input.userName) {
        session().selectedServer.clear();
        return refuseUser(prompter, QStringLiteral("ﾛｸﾞｲﾝ名が指定されていません。"));
    }
    return {};
}

LockClearingList ReadLockClearingList(const QString& loginName, Prompter& prompter) {
    const auto users = data::ReadAllUsers();
    if (!users) {
        refuse(prompter, QStringLiteral("ユーザー名の取得に失敗しました."));
        return {};
    }
    // Entry 0 is the all-users entry with number 0, so each user's index is its position plus one:
    // with users A and B and loginName B, selected becomes 2. Names are compared exactly,
    // untrimmed, and the first match wins.
    LockClearingList list{{allUsersEntry}, {0}, -1};
    for (const data::UserRecord& user : *users) {
        if (list.selected < 0 && user.name == loginName)
            list.selected = static_cast<int>(list.entries.size());
        list.entries.append(user.name);
        list.numbers.append(user.number);
    }
    return list;
}

LockClearing ClearChosenLocks(const LockClearingList& list, int index, Prompter& prompter) {
    // entries and numbers are parallel lists, so a valid index selects from both.
    if (index < 0 || index >= list.entries.size()) {
        refuse(prompter, QStringLiteral("ﾛｸﾞｲﾝ名を選択して下さい。"));
        return LockClearing::KeepOpen;
    }
    const QString question =
        index == 0 ? QStringLiteral("システム全体の排他情報をｸﾘｱします。よろしいですか？")
                   : QStringLiteral("ﾛｸﾞｲﾝ [") + list.entries[index] +
                         QStringLiteral("] の排他情報をｸﾘｱします。よろしいですか？");
    if (!prompter.confirm(question))
        return LockClearing::KeepOpen;
    // Number 0 clears the whole system's records. A failed clear is reported, yet the window still
    // closes.
    if (!data::ClearLocks(list.numbers[index]))
        refuse(prompter, QStringLiteral("排他情報のクリアに失敗しました."));
    return LockClearing::Close;
}

} // namespace zelbor::shell
