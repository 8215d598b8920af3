/*
 * Guards the main menu's commands and its lifetime. OpenMainMenu opens the master connections on
 * load, CheckCommand refuses a command while others use what it needs, and CloseMainMenu releases
 * the user's lock records before closing those connections.
 */
#include "shell/MainMenu.h"

#include "data/Connections.h"
#include "data/Session.h"
#include "data/Users.h"

namespace zelbor::shell {

using data::session;

namespace {

// Returns true when the command may go on; a refusal is shown as information, not as an error.
bool refuseWhen(bool refused, Prompter& prompter, const QString& text) {
    if (refused)
        prompter.inform(text, MessageIcon::Information);
    return !refused;
}

bool inUseByOthers(const QString& database) {
    // Only a result of exactly 1 counts as in use; any other result lets the command run.
    return data::IsLockedByOthers(database, 0, QString()) == 1;
}

} // namespace

bool HidesMainMenu(MenuCommand command) {
    return command != MenuCommand::FolderSettings && command != MenuCommand::VersionInfo;
}

bool OpenMainMenu() {
    if (data::OpenMasterConnections())
        return true;
    // When the master connection did open, the failure lies with the management connection, so its
    // errors are the ones reported.
    data::ReportDatabaseErrors(data::masterConnection().isOpen() ? data::managementConnection()
                                                                 : data::masterConnection());
    return false;
}

bool CheckCommand(MenuCommand command, Prompter& prompter) {
    switch (command) {
    case MenuCommand::MasterLink:
        return refuseWhen(inUseByOthers(data::names::conversionMaster), prompter,
                          QStringLiteral("複合単価名称ﾏｽﾀｰは他ﾕｰｻﾞｰが使用中です."));
    case MenuCommand::UnitMaster:
        return refuseWhen(inUseByOthers(data::names::managementMaster), prompter,
                          QStringLiteral("単位ﾏｽﾀｰは他ﾕｰｻﾞｰが使用中です."));
    case MenuCommand::MasterSave:
        return refuseWhen(
            data::OtherUserInSystem() == 1, prompter,
            QStringLiteral("他ﾕｰｻﾞｰがRIBC変換ｼｽﾃﾑを使用している時はﾏｽﾀｰ保存できません."));
    case MenuCommand::MasterLoad:
        return refuseWhen(
            data::OtherUserInSystem() == 1, prompter,
            QStringLiteral("他ﾕｰｻﾞｰがRIBC変換ｼｽﾃﾑを使用している時はﾏｽﾀｰ読込できません."));
    default:
        return true;
    }
}

void CloseMainMenu() {
    const data::Session& s = session();
    // Empty arguments mean the start went through the login window.
    if (s.arguments.isEmpty() || s.loginRecordsTaken)
        data::ClearLocks(s.userNumber);
    data::CloseMasterConnections();
}

} // namespace zelbor::shell
