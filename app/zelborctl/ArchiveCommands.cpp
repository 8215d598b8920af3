/*
 * Defines the two command-line commands that save a master database onto removable-disk volumes
 * and load one back. Each command checks its single positional argument, builds a CliPrompter from
 * --yes/--no and starts a ProgramSession with login records. It stops if another user is in the
 * system, then hands the work to the archive save or load. The ProgramSession destructor releases
 * the login records on every return after it is built. The exit code is Success only when the
 * archive reports Done and the prompter never refused a question.
 */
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

// The value is a drive in the form "A:"; without the option, save asks the archive for the first
// removable drive.
const QCommandLineOption driveOption(QStringLiteral("drive"),
                                     QStringLiteral("Removable drive (default: the first one)."),
                                     QStringLiteral("A:"));

enum class Work { Save, Load };

// A start for a master save or load: a login, then the main menu's test for other users.
bool startForMasters(ProgramSession& session, const QCommandLineParser& parser, Work work,
                     Prompter& prompter) {
    // Login records make the session destructor clear this user's locks when the command returns,
    // whether or not the work succeeded.
    if (!session.start(parser, ProgramSession::Records::Login))
        return false;
    // Only a result of exactly 1 blocks the work; any other value lets it go on.
    if (data::OtherUserInSystem() != 1)
        return true;
    prompter.inform(
        work == Work::Save
            ? QStringLiteral("他ﾕｰｻﾞｰがRIBC変換ｼｽﾃﾑを使用している時はﾏｽﾀｰ保存できません.")
            : QStringLiteral("他ﾕｰｻﾞｰがRIBC変換ｼｽﾃﾑを使用している時はﾏｽﾀｰ読込できません."),
        MessageIcon::Information);
    return false;
}

void declareMasters(QCommandLineParser& parser) {
    declareServerOptions(parser);
    declareAnswerOptions(parser);
    declareUserOption(parser);
}

// A Done outcome still fails when a question was refused, because that question was answered No or
// Cancel without anyone choosing. Example: a save that asked a question with neither --yes nor
// --no gives Failed (1), not Success.
int exitCode(archive::ArchiveOutcome outcome, const CliPrompter& prompter) {
    return outcome == archive::ArchiveOutcome::Done && !prompter.refused() ? Success : Failed;
}

int save(const QCommandLineParser& parser, CommandContext& context) {
    if (parser.positionalArguments().size() != 1) {
        context.err << QStringLiteral("masters save needs the master database's name") << Qt::endl;
        return Usage;
    }
    const QString name = parser.positionalArguments().first();
    // Read before the session starts, so a bad --volume-size returns Usage (2) without touching
    // the server.
    const std::optional<qint64> volumeSize = volumeSizeOption(parser, context);
    if (!volumeSize)
        return Usage;
    CliPrompter prompter(context.err, answerPolicy(parser));
    ProgramSession session(context, prompter);
    if (!startForMasters(session, parser, Work::Save, prompter))
        return Failed;
    // The name must equal one of the master folder's names exactly; on a mismatch the error lists
    // every name found.
    QStringList names;
    for (const archive::ArchiveFileRow& row : archive::ListMasterFiles().rows)
        names.append(row.name);
    if (!names.contains(name)) {
        context.err << QStringLiteral("no master database ") << name
                    << QStringLiteral(" (the master folder holds: ")
                    << names.join(QStringLiteral(", ")) << QStringLiteral(")") << Qt::endl;
        return Failed;
    }
    // --drive wins; otherwise FirstRemovableDrive may find none, and the command fails before any
    // archive work.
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
    ProgramSession session(context, prompter);
    if (!startForMasters(session, parser, Work::Load, prompter))
        return Failed;
    // The first volume path goes to the load exactly as typed.
    return exitCode(archive::LoadMasterFromDisk({prompter}, parser.positionalArguments().first()),
                    prompter);
}

} // namespace

// Each declare lambda runs on a fresh parser before parsing; save adds --drive and --volume-size
// to the server, answer and user options both commands share.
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
