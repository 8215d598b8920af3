/*
 * Update-set commands. make parses FILE=FOLDER arguments into setup::UpdateFile entries and has
 * setup::MakeUpdateSet write them as disks into --out. apply installs a set folder onto an
 * installation drive through setup::InstallUpdate, asking its questions through a command-line
 * prompter. The two option objects are shared between each command's setup lambda and its handler,
 * so the names declared and the names read back always match.
 */
#include "SetupCommands.h"

#include "CliSupport.h"
#include "setup/UpdateInstaller.h"
#include "setup/UpdateSet.h"

namespace zelbor::ctl {
namespace {

const QCommandLineOption outOption(QStringLiteral("out"),
                                   QStringLiteral("Folder for the set (created when missing)."),
                                   QStringLiteral("DIR"));
const QCommandLineOption driveOption(
    QStringLiteral("drive"),
    QStringLiteral("Drive of the installation (default: the first fixed drive that has one)."),
    QStringLiteral("C:"));

// FILE=FOLDER: the file and its target folder below the drive; "/" stands for "\" in the folder.
std::optional<setup::UpdateFile> updateFile(const QString& argument) {
    // The last '=' splits the argument, so the file path may itself hold '=': "a=b=/ZTK3/UN" gives
    // file "a=b" and folder "\ZTK3\UN". A missing '=' (-1) or an empty file part (0) is refused.
    // An empty folder is allowed.
    const qsizetype split = argument.lastIndexOf(QLatin1Char('='));
    if (split <= 0)
        return std::nullopt;
    QString folder = argument.mid(split + 1);
    folder.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return setup::UpdateFile{pathArgument(argument.left(split)), folder};
}

int make(const QCommandLineParser& parser, CommandContext& context) {
    // Both --out and at least one FILE=FOLDER argument are required before the volume size is even
    // read.
    if (!parser.isSet(outOption) || parser.positionalArguments().isEmpty()) {
        context.err << QStringLiteral("update-set make needs --out DIR and FILE=FOLDER arguments")
                    << Qt::endl;
        return Usage;
    }
    const std::optional<qint64> volumeSize = volumeSizeOption(parser, context);
    if (!volumeSize)
        return Usage;
    QList<setup::UpdateFile> files;
    // Every argument is parsed before MakeUpdateSet runs, so one bad argument ends with Usage and
    // nothing is written.
    for (const QString& argument : parser.positionalArguments()) {
        const std::optional<setup::UpdateFile> file = updateFile(argument);
        if (!file) {
            context.err << argument << QStringLiteral(": give FILE=FOLDER") << Qt::endl;
            return Usage;
        }
        files.append(*file);
    }
    const QString out = pathArgument(parser.value(outOption));
    const setup::UpdateSetResult result = setup::MakeUpdateSet(files, out, *volumeSize);
    if (!result.ok) {
        context.err << result.error << Qt::endl;
        return Failed;
    }
    // The disk count comes from the result, not from the number of files given.
    context.out << QStringLiteral("update set of %1 disk(s) in %2").arg(result.disks).arg(out)
                << Qt::endl;
    return Success;
}

int apply(const QCommandLineParser& parser, CommandContext& context) {
    if (parser.positionalArguments().size() != 1) {
        context.err << QStringLiteral("update-set apply needs the set's folder") << Qt::endl;
        return Usage;
    }
    QString drive = parser.value(driveOption);
    // Without --drive, the index from SelectInstalledDrive picks among the fixed drives. A
    // negative index ends the command with Failed.
    if (drive.isEmpty()) {
        const QStringList drives = setup::ListFixedDrives();
        const int installed = setup::SelectInstalledDrive(drives);
        if (installed < 0) {
            context.err << QStringLiteral("no fixed drive holds an installation; give --drive")
                        << Qt::endl;
            return Failed;
        }
        drive = drives[installed];
    }
    CliPrompter prompter(context.err, answerPolicy(parser));
    const setup::InstallOutcome outcome =
        setup::InstallUpdate({prompter}, drive, pathArgument(parser.positionalArguments().first()));
    // Success needs both an Installed outcome and no refused question from the prompter; missing
    // either gives Failed.
    return outcome == setup::InstallOutcome::Installed && !prompter.refused() ? Success : Failed;
}

} // namespace

QList<Command> setupCommands() {
    return {
        {QStringLiteral("update-set make"),
         QStringLiteral("Build an update disk set (Fdd.lst, Data.lst, Data.001…) from files."),
         [](QCommandLineParser& parser) {
             parser.addOption(outOption);
             declareVolumeSizeOption(parser);
             parser.addPositionalArgument(
                 QStringLiteral("FILE=FOLDER..."),
                 QStringLiteral("A file and its target folder below the drive (\\ZTK3\\UN\\SYSTEM "
                                "or /ZTK3/UN/SYSTEM)."));
         },
         make},
        {QStringLiteral("update-set apply"),
         QStringLiteral("Install an update set into an installation, as setup does."),
         [](QCommandLineParser& parser) {
             parser.addOption(driveOption);
             declareAnswerOptions(parser);
             parser.addPositionalArgument(QStringLiteral("SOURCE_DIR"),
                                          QStringLiteral("The folder that holds the set."));
         },
         apply},
    };
}

} // namespace zelbor::ctl
