/*
 * Implements init, which creates the installation a first start needs in one of two forms. The
 * first form is a new local server with a first user; the second is a link to an existing server
 * by name and mounted share. The option names are kept as constants, so the declarations and the
 * checks in initInstallation use the same strings. Each form starts from the shell's defaults and
 * overrides only the folders given on the command line. The shell's outcome message is then passed
 * through report.
 */
#include "CliSupport.h"
#include "Command.h"
#include "shell/Installation.h"

#include <QTextStream>
#include <cstdio>

namespace zelbor::ctl {
namespace {

const QString adminOption = QStringLiteral("admin");
const QString joinOption = QStringLiteral("join");
const QString shareOption = QStringLiteral("share");
const QString hostFolderOption = QStringLiteral("host-folder");
const QString serverFolderOption = QStringLiteral("server-folder");
const QString removableOption = QStringLiteral("removable");

// An unset option keeps the default folder; a set one goes through pathArgument.
QString folderOption(const QCommandLineParser& parser, const QString& option,
                     const QString& fallback) {
    return parser.isSet(option) ? pathArgument(parser.value(option)) : fallback;
}

// Carriage returns in the outcome message become newlines, so each line shows on a terminal. A
// good outcome goes to stdout and exits Success; a failed one goes to stderr and exits Failed.
int report(const shell::InstallationOutcome& outcome, CommandContext& context) {
    QString text = outcome.message;
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    (outcome.ok ? context.out : context.err) << text << Qt::endl;
    return outcome.ok ? Success : Failed;
}

int initInstallation(const QCommandLineParser& parser, CommandContext& context) {
    // Requires exactly one of --admin and --join, --share exactly when --join is given, no
    // --server-folder with --join, and no positional arguments. For example, --join S alone fails
    // here, and so does --admin A --share D.
    if (!parser.positionalArguments().isEmpty() ||
        parser.isSet(adminOption) == parser.isSet(joinOption) ||
        parser.isSet(joinOption) != parser.isSet(shareOption) ||
        (parser.isSet(joinOption) && parser.isSet(serverFolderOption))) {
        context.err << QStringLiteral("init takes either --admin NAME [--server-folder DIR] or "
                                      "--join NAME --share DIR")
                    << Qt::endl;
        return Usage;
    }
    if (parser.isSet(joinOption)) {
        shell::JoinedServer server = shell::defaultJoinedServer();
        server.serverName = parser.value(joinOption);
        server.shareRoot = pathArgument(parser.value(shareOption));
        server.hostFolder = folderOption(parser, hostFolderOption, server.hostFolder);
        server.removableFolder = folderOption(parser, removableOption, server.removableFolder);
        return report(shell::JoinServer(server), context);
    }
    shell::NewInstallation installation = shell::defaultNewInstallation();
    installation.adminName = parser.value(adminOption);
    // Read only after the argument checks have passed, so a usage error never consumes standard
    // input.
    installation.adminPassword = readPassword();
    installation.hostFolder = folderOption(parser, hostFolderOption, installation.hostFolder);
    installation.serverFolder = folderOption(parser, serverFolderOption, installation.serverFolder);
    installation.removableFolder =
        folderOption(parser, removableOption, installation.removableFolder);
    return report(shell::CreateLocalInstallation(installation), context);
}

void declareInitOptions(QCommandLineParser& parser) {
    // NAME becomes user number 1, the number importDemoMasters logs in as.
    parser.addOption({adminOption,
                      QStringLiteral("Create an installation with a server \"(local)\" on this "
                                     "PC; NAME is its first user (number 1), whose password is "
                                     "read from the first line of standard input."),
                      QStringLiteral("NAME")});
    parser.addOption({joinOption,
                      QStringLiteral("Create an installation that uses the existing server NAME "
                                     "(with --share)."),
                      QStringLiteral("NAME")});
    parser.addOption({shareOption,
                      QStringLiteral("The root folder of the server to join, as this PC mounts "
                                     "it."),
                      QStringLiteral("DIR")});
    parser.addOption({hostFolderOption,
                      QStringLiteral("Folder that plays drive C: (default ZTK_HOME/drive_c)."),
                      QStringLiteral("DIR")});
    parser.addOption({serverFolderOption,
                      QStringLiteral("Root of the new server, played as drive D: (default "
                                     "ZTK_HOME/server)."),
                      QStringLiteral("DIR")});
    parser.addOption({removableOption,
                      QStringLiteral("Folder that plays drive A: for master and update disks "
                                     "(default none)."),
                      QStringLiteral("DIR")});
}

} // namespace

QList<Command> initCommands() {
    return {
        {QStringLiteral("init"),
         QStringLiteral("Create the installation a first start needs: a new server on this PC "
                        "or a link to an existing one, without sample data."),
         declareInitOptions, initInstallation},
    };
}

} // namespace zelbor::ctl
