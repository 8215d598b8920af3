/*
 * Runs a control tool without a display: leading --home options set the data home, then --version,
 * the help forms and the overview are handled directly. Any other input is matched against the
 * registered command names, longest name first, and the words after the name go to runCommand.
 * Every exit path returns Success, Usage or whatever runCommand returns.
 */
#include "Command.h"
#include "platform/Home.h"

#include <QCoreApplication>
#include <cstdio>

using namespace zelbor::ctl;

namespace {

void printOverview(QTextStream& out) {
    // The second argument of arg pads each command name, left-aligned, to a 22-character column so
    // that the summaries line up.
    out << QStringLiteral("Usage: zelborctl [--home DIR] COMMAND [OPTIONS]\n\n"
                          "Runs the product's operations without a display.\n"
                          "--home DIR overrides $ZTK_HOME (default $XDG_DATA_HOME/ztk).\n\n"
                          "Commands:\n");
    for (const Command& command : commands())
        out << QStringLiteral("  %1%2\n").arg(command.name, -22).arg(command.summary);
    out << QStringLiteral(
        "\n'zelborctl COMMAND --help' describes one command, 'zelborctl help --all'\n"
        "every command. 'zelborctl --version' prints the product version.\n"
        "Exit codes: 0 success, 1 refused or failed, 2 usage.\n");
}

// Prints the help for every command, each headed by the full invocation that runs it.
void printAllCommands(QTextStream& out) {
    for (const Command& command : commands())
        out << QStringLiteral("zelborctl ") << command.name << QStringLiteral("\n")
            << commandHelp(command) << QStringLiteral("\n");
}

// The longest command name that the arguments start with ("masters import" before "masters").
const Command* findCommand(const QStringList& arguments, qsizetype& words) {
    // A name of n words matches when the first n arguments equal it. If there are fewer arguments
    // than that, mid returns a shorter list and the comparison fails. For "masters import x", both
    // "masters" (1 word) and "masters import" (2 words) match, and the second wins with words = 2.
    // On a tie the first command in the list is kept because the test is strictly greater. words
    // is only written when a match is found.
    const Command* found = nullptr;
    for (const Command& command : commands()) {
        const QStringList name = command.name.split(QLatin1Char(' '));
        if (arguments.mid(0, name.size()) == name && (!found || name.size() > words)) {
            found = &command;
            words = name.size();
        }
    }
    return found;
}

} // namespace

int main(int argc, char** argv) {
    // The application object must exist before arguments() can be read.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelborctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELBOR_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    CommandContext context{out, err};

    // Drops the program name, so only the user's words remain.
    QStringList arguments = application.arguments().mid(1);
    // --home may be given more than once, and each occurrence is applied in order. "--home=DIR"
    // takes the text after its 7-character prefix. A bare "--home" takes the next word. "--home"
    // as the last word, or any other word starting with "--home", is a usage error.
    while (!arguments.isEmpty() && arguments.first().startsWith(QLatin1String("--home"))) {
        QString folder;
        if (arguments.first().startsWith(QLatin1String("--home="))) {
            folder = arguments.takeFirst().mid(7);
        } else if (arguments.first() == QLatin1String("--home") && arguments.size() > 1) {
            arguments.removeFirst();
            folder = arguments.takeFirst();
        } else {
            err << QStringLiteral("--home needs a folder") << Qt::endl;
            return Usage;
        }
        zelbor::platform::setZtkHome(folder);
    }
    // --version counts only as the sole argument. "--version x" falls through to the command
    // lookup and is reported as an unknown command.
    if (arguments == QStringList{QStringLiteral("--version")}) {
        out << QStringLiteral("zelborctl ") << QCoreApplication::applicationVersion() << Qt::endl;
        return Success;
    }
    if (arguments == QStringList{QStringLiteral("help"), QStringLiteral("--all")}) {
        printAllCommands(out);
        return Success;
    }
    // A bare invocation prints the overview to stderr and exits with Usage. An explicit request
    // for help prints it to stdout and exits with Success.
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help") ||
        arguments.first() == QLatin1String("-h") || arguments.first() == QLatin1String("help")) {
        printOverview(arguments.isEmpty() ? err : out);
        return arguments.isEmpty() ? Usage : Success;
    }
    qsizetype words = 0;
    const Command* command = findCommand(arguments, words);
    if (!command) {
        err << QStringLiteral("unknown command: ") << arguments.first()
            << QStringLiteral(" (see zelborctl --help)") << Qt::endl;
        return Usage;
    }
    // The matched name's words are removed, so the command sees only its own options.
    return runCommand(*command, arguments.mid(words), context);
}
