/*
 * Registers three output commands: the exchange workbook and the CSV list of a work database, and
 * a name master's CSV list. Each command is a name, help text, option declarer and runner. Runners
 * with numeric options validate them first and return Usage before any connection is made. Each
 * runner then installs an Answers guard, starts a ProgramSession without records, and writes to
 * --out or to a default path. The guard is declared before the session, so the session is
 * destroyed while the prompter is still installed. A written file exits Success and anything else
 * exits Failed.
 */
#include "ExportCommands.h"

#include "CliPrompter.h"
#include "CliSupport.h"
#include "data/Connections.h"
#include "data/Session.h"
#include "data/Users.h"
#include "masters/MasterCsvList.h"
#include "shell/Startup.h"
#include "work/ExchangeWorkbook.h"
#include "work/WorkCsvList.h"

namespace zelbor::ctl {
namespace {

// The value goes to the writers as given; when --out is absent, each runner asks its own
// default-path function instead.
const QCommandLineOption
    outOption(QStringLiteral("out"),
              QStringLiteral("Output file, in Windows form (through the drive map) or native; "
                             "default as the output window proposes."),
              QStringLiteral("PATH"));
// Parsed by levelScope as a level code followed by path numbers, all separated by commas.
const QCommandLineOption levelOption(
    QStringLiteral("level"),
    QStringLiteral("Only the records below one summary record (工種別出力): its level code and "
                   "path numbers, e.g. 2,1,3."),
    QStringLiteral("KEY"));
const QCommandLineOption masterOption(QStringLiteral("master"),
                                      QStringLiteral("Code of the name master to list."),
                                      QStringLiteral("CODE"));
const QCommandLineOption groupOption(QStringLiteral("group"),
                                     QStringLiteral("Only this classification (分類別出力)."),
                                     QStringLiteral("CODE"));

// Options every output command shares; declareWork adds the work database option on top for the
// two work commands.
void declareCommon(QCommandLineParser& parser) {
    declareServerOptions(parser);
    declareAnswerOptions(parser);
    declareUserOption(parser);
    parser.addOption(outOption);
}

void declareWork(QCommandLineParser& parser) {
    declareCommon(parser);
    declareWorkOption(parser);
}

// Converts the value with QString::toInt. An unset option has an empty value, which fails too. For
// example, --master abc prints "--master needs a whole number" and yields nullopt, which the
// caller turns into Usage.
std::optional<qint32> numberOption(const QCommandLineParser& parser,
                                   const QCommandLineOption& option, CommandContext& context) {
    bool ok = false;
    const qint32 value = parser.value(option).toInt(&ok);
    if (ok)
        return value;
    context.err << QStringLiteral("--") << option.names().first()
                << QStringLiteral(" needs a whole number") << Qt::endl;
    return std::nullopt;
}

// The system's questions are answered by --yes; database reports go to stderr as well.
class Answers {
public:
    // Installs prompter_ as the message service and keeps the one that was installed before; the
    // destructor puts that one back. Copying is deleted so that the restore runs exactly once.
    Answers(const QCommandLineParser& parser, CommandContext& context)
        : prompter_(context.err, answerPolicy(parser)), previous_(setMessageService(&prompter_)) {}
    ~Answers() { setMessageService(previous_); }
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;

    Prompter& prompter() { return prompter_; }

private:
    CliPrompter prompter_;
    // The message service that was in place before this guard, restored on destruction.
    Prompter* previous_;
};

int exitCode(bool written) {
    return written ? Success : Failed;
}

// Refuses when another user holds the work database. The check runs after the database is opened
// and before any file is written.
int exportWorkbook(const QCommandLineParser& parser, CommandContext& context) {
    Answers answers(parser, context);
    ProgramSession session(context, answers.prompter());
    if (!session.start(parser, ProgramSession::Records::None))
        return Failed;
    const auto database = openWorkDatabase(parser, context);
    if (!database)
        return Failed;
    // A nonzero result means another user has the database in use; the message goes to stderr and
    // nothing is written.
    if (data::IsLockedByOthers(*database, 0, QString()) != 0) {
        context.err << QStringLiteral("指定したRIBC変換ﾜｰｸﾃﾞｰﾀは他ﾕｰｻﾞｰが使用中です.") << Qt::endl;
        return Failed;
    }
    const QString path = parser.isSet(outOption) ? parser.value(outOption)
                                                 : work::DefaultExchangeWorkbookPath(*database);
    return exitCode(work::ExportExchangeWorkbook(path, answers.prompter(), {}));
}

// Without --level, the scope stays default with byLevel false. With --level 2,1,3, the first
// number becomes level 2 and the rest fill path[0]=1 and path[1]=3. At most nine numbers are
// accepted, and the loop stops at the first one that fails to parse.
std::optional<work::WorkCsvScope> levelScope(const QCommandLineParser& parser,
                                             CommandContext& context) {
    work::WorkCsvScope scope;
    if (!parser.isSet(levelOption))
        return scope;
    const QStringList parts = parser.value(levelOption).split(u',');
    bool ok = parts.size() <= 9;
    for (qsizetype i = 0; ok && i < parts.size(); ++i) {
        const qint32 value = parts[i].trimmed().toInt(&ok);
        (i == 0 ? scope.level : scope.path[i - 1]) = value;
    }
    // A level outside 1..8, such as --level 0, is refused with the same message as input that does
    // not parse.
    if (!ok || scope.level < 1 || scope.level > 8) {
        context.err << QStringLiteral("--level needs a level code from 1 to 8 and up to eight "
                                      "path numbers, e.g. 2,1,3")
                    << Qt::endl;
        return std::nullopt;
    }
    scope.byLevel = true;
    return scope;
}

int exportCsv(const QCommandLineParser& parser, CommandContext& context) {
    // Checked before any connection, so a bad --level exits with Usage and no login.
    const auto scope = levelScope(parser, context);
    if (!scope)
        return Usage;
    Answers answers(parser, context);
    ProgramSession session(context, answers.prompter());
    if (!session.start(parser, ProgramSession::Records::None))
        return Failed;
    const auto database = openWorkDatabase(parser, context);
    if (!database)
        return Failed;
    const QString path =
        parser.isSet(outOption) ? parser.value(outOption) : work::DefaultWorkCsvPath(*database);
    // Only the Written outcome counts as success; every other CSV outcome exits Failed.
    return exitCode(work::OutputWorkCsv(path, data::session().hostTopPath, *scope,
                                        answers.prompter()) == text::CsvOutputOutcome::Written);
}

int mastersCsv(const QCommandLineParser& parser, CommandContext& context) {
    // --master has no default, so leaving it out fails here as a non-number.
    const auto master = numberOption(parser, masterOption, context);
    if (!master)
        return Usage;
    masters::MasterCsvScope scope;
    if (parser.isSet(groupOption)) {
        const auto group = numberOption(parser, groupOption, context);
        if (!group)
            return Usage;
        // {true, code} limits the list to one classification; without --group the scope stays
        // default.
        scope = {true, *group};
    }
    Answers answers(parser, context);
    ProgramSession session(context, answers.prompter());
    if (!session.start(parser, ProgramSession::Records::None))
        return Failed;
    // The writer takes the chosen master from the session, so the code is stored there, narrowed
    // to qint16, before OutputMasterCsv runs.
    data::session().chosenNameMasters = {static_cast<qint16>(*master)};
    const QString path =
        parser.isSet(outOption) ? parser.value(outOption) : masters::DefaultMasterCsvPath();
    return exitCode(
        masters::OutputMasterCsv(path, data::session().hostTopPath, scope, answers.prompter()) ==
        text::CsvOutputOutcome::Written);
}

} // namespace

// Each entry pairs a command name and help text with its option declarer and its runner; export
// csv adds --level on top of the work options.
QList<Command> exportCommands() {
    return {
        {QStringLiteral("export workbook"),
         QStringLiteral("Write a work database as the breakdown exchange workbook (.xls)."),
         declareWork, exportWorkbook},
        {QStringLiteral("export csv"), QStringLiteral("Write a work database's CSV list."),
         [](QCommandLineParser& parser) {
             declareWork(parser);
             parser.addOption(levelOption);
         },
         exportCsv},
        {QStringLiteral("masters csv"),
         QStringLiteral("Write a name master's CSV list with its conversions."),
         [](QCommandLineParser& parser) {
             declareCommon(parser);
             parser.addOptions({masterOption, groupOption});
         },
         mastersCsv},
    };
}

} // namespace zelbor::ctl
