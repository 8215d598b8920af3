/*
 * Gathers every area's commands into one table, with version first and the areas in a fixed order.
 * The table is built on the first call and kept, so every caller shares the same list.
 */
#include "ArchiveCommands.h"
#include "Command.h"
#include "ExportCommands.h"
#include "LhaCommands.h"
#include "SetupCommands.h"

#include <QCoreApplication>

namespace zelbor::ctl {
namespace {

// version declares no options of its own, so any extra word is a usage error.
int printVersion(const QCommandLineParser& parser, CommandContext& context) {
    if (!parser.positionalArguments().isEmpty()) {
        context.err << QStringLiteral("version takes no arguments") << Qt::endl;
        return Usage;
    }
    context.out << QCoreApplication::applicationName() << QLatin1Char(' ')
                << QCoreApplication::applicationVersion() << Qt::endl;
    return Success;
}

} // namespace

const QList<Command>& commands() {
    // A function-local static, so the lambda runs only once, and C++ makes that first
    // initialization thread-safe.
    static const QList<Command> table = [] {
        QList<Command> all{
            {QStringLiteral("version"), QStringLiteral("Print the product version."), nullptr,
             printVersion},
        };
        all += demoCommands();
        all += serverCommands();
        all += lhaCommands();
        all += projectCommands();
        all += mastersCommands();
        all += archiveCommands();
        all += setupCommands();
        all += exportCommands();
        all += importCommands();
        all += suggestCommands();
        return all;
    }();
    return table;
}

} // namespace zelbor::ctl
