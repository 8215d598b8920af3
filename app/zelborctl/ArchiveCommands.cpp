#include "ArchiveCommands.h"

#include "CliSupport.h"
#include "archive/MasterLoad.h"
#include "archive/MasterSave.h"
#include "data/Connections.h"
#include "data/Session.h"
#include "data/Users.h"
#include "shell/Startup.h"

namespace zelbor::ctl {
namespace {

const QCommandLineOption userOption(QStringLiteral("user"),
                                    QStringLiteral("User number to log in as (default 1)."),
                                    QStringLiteral("N"), QStringLiteral("1"));
const QCommandLineOption driveOption(QStringLiteral("drive"),
                                     QStringLiteral("Removable drive (default: the first one)."),
                                     QStringLiteral("A:"));

enum class Work { Save, Load };

// A program start for one command: the session filled as the start-up fills it, the login
// window's tests and its two records (statuses 0 and 64), the master connections of the main
// menu and its test for other users; the records go again when the command ends.
class ProgramLogin {
public:
    ProgramLogin(CommandContext& context, CliPrompter& prompter)
        : context_(context), prompter_(prompter) {}
    ~ProgramLogin() {
        data::CloseMasterConnections();
        if (loggedIn_)
            data::ClearLocks(data::session().userNumber);
    }
    ProgramLogin(const ProgramLogin&) = delete;
    ProgramLogin& operator=(const ProgramLogin&) = delete;

    bool start(const QCommandLineParser& parser, Work work) {
        bool numberOk = false;
        const qint32 user = parser.value(userOption).toInt(&numberOk);
        if (!numberOk || user <= 0) {
            context_.err << QStringLiteral("--user needs a user number") << Qt::endl;
            return false;
        }
        if (!connectHost(parser, context_))
            return false;
        data::Session& s = data::session();
        shell::ReadHostPaths();
        if (s.hostTopPath.isEmpty())
            return refuse(QStringLiteral("ユーザの使用許可がありません。処理を中止します。"));
        s.serverDrive = data::ReadServerDrive(0);
        s.serverRoot = data::serverRootFor(s.serverName, s.serverDrive);
        s.userNumber = user;
        if (!data::UserExists(user))
            return refuse(QStringLiteral("パラメータで渡されたユーザー番号がありません."));
        if (data::UserHasLocks(user) == 1)
            return refuse(
                QStringLiteral("入力したﾛｸﾞｲﾝ名は使用中です。もう一度入力してください !"));
        if (data::IsLockedByOthers(data::names::conversionMaster, data::lockstatus::saveOrLoadGroup,
                                   QString()) == 1)
            return refuse(QStringLiteral("複合単価名称マスターは他ユーザーが保存､読込処理中です."));
        if (data::IsLockedByOthers(data::names::managementMaster, data::lockstatus::saveOrLoadGroup,
                                   QString()) == 1)
            return refuse(QStringLiteral("管理情報マスターは他ユーザーが保存､読込処理中です."));
        data::TakeLock(QString(), data::lockstatus::loggedOn, QString());
        data::TakeLock(QString(), data::lockstatus::usingProgram, QString());
        loggedIn_ = true;
        if (!data::OpenMasterConnections()) {
            data::ReportDatabaseErrors(data::masterConnection().isOpen()
                                           ? data::managementConnection()
                                           : data::masterConnection());
            return false;
        }
        if (data::OtherUserInSystem() == 1)
            return refuse(work == Work::Save
                              ? QStringLiteral("他ﾕｰｻﾞｰがRIBC変換ｼｽﾃﾑを使用している時はﾏｽﾀｰ保存で"
                                               "きません.")
                              : QStringLiteral("他ﾕｰｻﾞｰがRIBC変換ｼｽﾃﾑを使用している時はﾏｽﾀｰ読込で"
                                               "きません."));
        return true;
    }

private:
    bool refuse(const QString& text) {
        prompter_.inform(text, MessageIcon::Error);
        return false;
    }

    CommandContext& context_;
    CliPrompter& prompter_;
    bool loggedIn_ = false;
};

void declareMasters(QCommandLineParser& parser) {
    declareServerOptions(parser);
    declareAnswerOptions(parser);
    parser.addOption(userOption);
}

int exitCode(archive::ArchiveOutcome outcome, const CliPrompter& prompter) {
    return outcome == archive::ArchiveOutcome::Done && !prompter.refused() ? Success : Failed;
}

int save(const QCommandLineParser& parser, CommandContext& context) {
    if (parser.positionalArguments().size() != 1) {
        context.err << QStringLiteral("masters save needs the master database's name") << Qt::endl;
        return Usage;
    }
    const QString name = parser.positionalArguments().first();
    const std::optional<qint64> volumeSize = volumeSizeOption(parser, context);
    if (!volumeSize)
        return Usage;
    CliPrompter prompter(context.err, answerPolicy(parser));
    ProgramLogin login(context, prompter);
    if (!login.start(parser, Work::Save))
        return Failed;
    QStringList names;
    for (const archive::ArchiveFileRow& row : archive::ListMasterFiles().rows)
        names.append(row.name);
    if (!names.contains(name)) {
        context.err << QStringLiteral("no master database ") << name
                    << QStringLiteral(" (the master folder holds: ")
                    << names.join(QStringLiteral(", ")) << QStringLiteral(")") << Qt::endl;
        return Failed;
    }
    const std::optional<QString> drive =
        parser.isSet(driveOption) ? parser.value(driveOption) : archive::FirstRemovableDrive();
    if (!drive) {
        context.err << QStringLiteral("no removable drive; give --drive") << Qt::endl;
        return Failed;
    }
    archive::MasterArchiveContext work{prompter};
    work.volumeSize = *volumeSize;
    return exitCode(archive::SaveMasterToDisk(work, name, *drive), prompter);
}

int load(const QCommandLineParser& parser, CommandContext& context) {
    if (parser.positionalArguments().size() != 1) {
        context.err << QStringLiteral("masters load needs the first volume (A:\\C30R_….501)")
                    << Qt::endl;
        return Usage;
    }
    CliPrompter prompter(context.err, answerPolicy(parser));
    ProgramLogin login(context, prompter);
    if (!login.start(parser, Work::Load))
        return Failed;
    return exitCode(archive::LoadMasterFromDisk({prompter}, parser.positionalArguments().first()),
                    prompter);
}

} // namespace

QList<Command> archiveCommands() {
    return {
        {QStringLiteral("masters save"),
         QStringLiteral("Save a master database onto removable disks (volumes of an LHA archive)."),
         [](QCommandLineParser& parser) {
             declareMasters(parser);
             parser.addOption(driveOption);
             declareVolumeSizeOption(parser);
             parser.addPositionalArgument(
                 QStringLiteral("NAME"),
                 QStringLiteral("The master database without \"C30R_\" (RIBC変換マスター)."));
         },
         save},
        {QStringLiteral("masters load"),
         QStringLiteral("Load a master database from removable disks in place of the server's."),
         [](QCommandLineParser& parser) {
             declareMasters(parser);
             parser.addPositionalArgument(
                 QStringLiteral("FIRST_VOLUME"),
                 QStringLiteral("The disk set's first volume (A:\\C30R_RIBC変換マスター.501)."));
         },
         load},
    };
}

} // namespace zelbor::ctl
