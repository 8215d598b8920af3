#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>

namespace zelbor::ctl {

enum ExitCode { Success = 0, Failed = 1, Usage = 2 };

// What a command gets: its own parser (options declared by the command), output streams.
struct CommandContext {
    QTextStream& out;
    QTextStream& err;
};

struct Command {
    QString name;                                     // may hold two words: "masters import"
    QString summary;                                  // one line for the overview
    std::function<void(QCommandLineParser&)> declare; // options and positional arguments
    std::function<int(const QCommandLineParser&, CommandContext&)> run;
};

const QList<Command>& commands();

// The commands of each area, gathered into one table by commands().
QList<Command> serverCommands();
QList<Command> demoCommands();
QList<Command> projectCommands();
QList<Command> importCommands();
QList<Command> mastersCommands();
QList<Command> suggestCommands();

// The demo's two name masters, imported from the code tables built into the program (one CSV,
// one workbook) as user 1 would import them.
bool importDemoMasters(CommandContext& context);

// The command's help as `zelborctl COMMAND --help` prints it.
QString commandHelp(const Command& command);

// Parses `arguments` (after the command name) with the command's options and runs it.
int runCommand(const Command& command, const QStringList& arguments, CommandContext& context);

} // namespace zelbor::ctl
