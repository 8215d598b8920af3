/*
 * Implements the import command, which copies a project into a new work database the way the
 * import window's OK does. runImport checks the options, logs in through ProgramSession and reads
 * the name master list. chooseMasters turns --masters into an ordered list of ticks, and
 * everything is handed to importProject. After a finished import, runImport releases the work
 * database's importing lock itself and prints counts and check findings to stdout. Refusals and
 * errors go to stderr.
 */
#include "CliPrompter.h"
#include "CliSupport.h"
#include "Command.h"
#include "data/Connections.h"
#include "data/Session.h"
#include "data/Users.h"
#include "import/ImportProject.h"

#include <algorithm>

namespace zelbor::ctl {
namespace {

using import::MasterChoice;

// Without --masters, the window's own ticks (codes 1 to 3); "all" ticks every master in its
// order; a list puts its masters first, ticked and in the order given.
std::optional<QList<MasterChoice>> chooseMasters(const QList<import::MasterListEntry>& masters,
                                                 const QCommandLineParser& parser,
                                                 CommandContext& context) {
    // Suppose the masters are listed as 1,2,3,5 and the option is --masters 5,2,5. The result is 5
    // ticked, 2 ticked, 1 unticked, 3 unticked; a repeated code keeps its first place. An unknown
    // or non-numeric code stops the whole choice with a message.
    QList<MasterChoice> choices;
    const QString value = parser.value(QStringLiteral("masters")).trimmed();
    // Both the unset case and "all" keep the list's own order; they differ only in whether each
    // entry's own tick or true is used.
    if (!parser.isSet(QStringLiteral("masters")) || value == QLatin1String("all")) {
        const bool all = parser.isSet(QStringLiteral("masters"));
        for (const import::MasterListEntry& master : masters)
            choices.append({master.code, all || master.ticked});
        return choices;
    }
    QList<qint16> given;
    // Empty items are skipped, so --masters "" or "," ticks nothing and leaves every master
    // unticked in list order.
    for (const QString& item : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code = item.trimmed().toInt(&ok);
        const bool known =
            std::any_of(masters.begin(), masters.end(),
                        [code](const import::MasterListEntry& row) { return row.code == code; });
        if (!ok || !known) {
            context.err << QStringLiteral("複合単価名称ﾏｽﾀｰ ") << item.trimmed()
                        << QStringLiteral(" がありません。") << Qt::endl;
            return std::nullopt;
        }
        if (!given.contains(qint16(code)))
            given.append(qint16(code));
    }
    for (const qint16 code : given)
        choices.append({code, true});
    for (const import::MasterListEntry& master : masters) {
        if (!given.contains(master.code))
            choices.append({master.code, false});
    }
    return choices;
}

// Accepts only 1, 2 or 3. Both --set and --rounding declare defaults, so an unset option reads as
// its default and passes; only an explicit bad value yields nullopt.
std::optional<int> choice(const QCommandLineParser& parser, const QString& option) {
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    return ok && value >= 1 && value <= 3 ? std::optional<int>(value) : std::nullopt;
}

void printSummary(const import::ImportOutcome& outcome, CommandContext& context) {
    // summarizeWork may give nothing. In that case the two detail lines are left out and the rest
    // still prints.
    const auto summary = import::summarizeWork(outcome.workDatabase);
    const import::CheckOutcome& check = outcome.check;
    context.out << QStringLiteral("imported into %1").arg(outcome.workDatabase) << Qt::endl
                << QStringLiteral("  rows written:        %1").arg(outcome.rowsWritten) << Qt::endl;
    if (summary)
        context.out << QStringLiteral("  details:             %1").arg(summary->details) << Qt::endl
                    << QStringLiteral("  details with a code: %1").arg(summary->detailsWithCode)
                    << Qt::endl;
    context.out << QStringLiteral("  check findings:      %1 warnings, %2 errors")
                       .arg(check.warnings)
                       .arg(check.errors)
                << Qt::endl
                << QStringLiteral("  error list:          %1")
                       .arg(check.errorListPath.isEmpty() ? QStringLiteral("(none written)")
                                                          : check.errorListPath)
                << Qt::endl;
}

int runImport(const QCommandLineParser& parser, CommandContext& context) {
    // Checked before the session, so bad arguments exit with Usage and no login.
    const auto set = choice(parser, QStringLiteral("set"));
    const auto rounding = choice(parser, QStringLiteral("rounding"));
    if (!parser.isSet(QStringLiteral("project")) || !parser.isSet(QStringLiteral("work")) || !set ||
        !rounding || (parser.isSet(QStringLiteral("yes")) && parser.isSet(QStringLiteral("no")))) {
        context.err << QStringLiteral("usage: import --project P --work W [--set 1|2|3] "
                                      "[--rounding 1|2|3] [--masters all|CODE,CODE...] [--user N] "
                                      "[--yes|--no]")
                    << Qt::endl;
        return Usage;
    }
    CliPrompter prompter(context.err, answerPolicy(parser));
    ProgramSession session(context, prompter);
    // Starts with Records::Login, where the export commands use Records::None.
    if (!session.start(parser, ProgramSession::Records::Login))
        return Failed;
    const auto masters = import::readMasterList();
    if (!masters) {
        // A failed read of the master list is reported from the master connection's errors.
        data::ReportDatabaseErrors(data::masterConnection());
        return Failed;
    }
    const auto choices = chooseMasters(*masters, parser, context);
    if (!choices)
        return Failed;
    // The request carries the project, the work database name, the master choices, the set and the
    // rounding, in that order; an empty Progress is passed.
    const import::ImportOutcome outcome = import::importProject(
        {parser.value(QStringLiteral("project")), parser.value(QStringLiteral("work")), *choices,
         *set, import::QuantityRounding(*rounding)},
        prompter, Progress{});
    if (!outcome.finished) {
        context.err << QStringLiteral("import refused") << Qt::endl;
        return Failed;
    }
    // No editor follows, so the work database's record goes now.
    data::ReleaseLock(outcome.workDatabase, data::lockstatus::importing);
    // Printed only after the lock is released and only for a finished import.
    printSummary(outcome, context);
    return Success;
}

} // namespace

QList<Command> importCommands() {
    return {
        {QStringLiteral("import"),
         QStringLiteral("Import a project into a new work database, as the import window's OK."),
         [](QCommandLineParser& parser) {
             declareServerOptions(parser);
             declareAnswerOptions(parser);
             parser.addOption(
                 {QStringLiteral("project"), QStringLiteral("Project name."), QStringLiteral("P")});
             parser.addOption({QStringLiteral("work"), QStringLiteral("Work database name."),
                               QStringLiteral("W")});
             // The third value is the value name shown in help and the fourth is the default,
             // which choice() reads when the option is absent.
             parser.addOption({QStringLiteral("set"),
                               QStringLiteral("Quantity, unit and price set (default 1)."),
                               QStringLiteral("1|2|3"), QStringLiteral("1")});
             parser.addOption(
                 {QStringLiteral("rounding"),
                  QStringLiteral(
                      "Quantity rounding: 1 切り捨て, 2 四捨五入 (default), 3 切り上げ."),
                  QStringLiteral("1|2|3"), QStringLiteral("2")});
             // Declared without a default, so chooseMasters can tell an absent option from "all"
             // through isSet.
             parser.addOption(
                 {QStringLiteral("masters"),
                  QStringLiteral("Name masters in priority order, or all (default: the window's)."),
                  QStringLiteral("all|CODE,CODE...")});
             declareUserOption(parser);
         },
         runImport},
    };
}

} // namespace zelbor::ctl
