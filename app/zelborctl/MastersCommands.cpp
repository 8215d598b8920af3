/*
 * Implements the masters subcommands for the name masters and the unit pairs. It also provides
 * importDemoMasters, which seeds two sample masters from built-in resources. Reading commands
 * connect to the host and open only the master connections. Changing commands start a
 * ProgramSession with login records. Import, link and unit saves also take the lock the matching
 * window would hold and release it once taken. Import, rename and unit saves answer questions with
 * the Refuse policy, while link and delete follow --yes or --no.
 */
#include "CliPrompter.h"
#include "CliSupport.h"
#include "Command.h"
#include "data/Connections.h"
#include "data/Session.h"
#include "data/Users.h"
#include "masters/MasterLinkage.h"
#include "masters/MasterLocks.h"
#include "masters/NameMasters.h"
#include "masters/RibcImport.h"
#include "masters/UnitMaster.h"
#include "platform/FileServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zelbor::ctl {
namespace {

using masters::NameMaster;

// Options for commands that log in as a user; declareAnswers adds --yes/--no on top for link and
// delete.
void declareUser(QCommandLineParser& parser) {
    declareServerOptions(parser);
    declareUserOption(parser);
}

void declareAnswers(QCommandLineParser& parser) {
    declareUser(parser);
    declareAnswerOptions(parser);
}

// Reading commands need only the master connections.
bool openMasters(const QCommandLineParser& parser, CommandContext& context) {
    // After connecting, interrupted master work is recovered with a No-policy prompter before the
    // master connections open.
    if (!connectHost(parser, context))
        return false;
    CliPrompter prompter(context.err, CliPrompter::Policy::No);
    recoverMasterWork(prompter);
    if (data::OpenMasterConnections())
        return true;
    context.err << QStringLiteral("cannot open the master databases") << Qt::endl;
    return false;
}

// A file named on the command line: Windows-form paths go to the drive map as they are.
QString filePathArgument(const QString& argument) {
    // A backslash or a drive letter such as C: marks a Windows-form path, which is kept as given
    // for the drive map. Anything else, such as tables/a.csv, is made absolute against the current
    // folder. The size check keeps argument[1] in range for one-character input.
    if (argument.contains(u'\\') || (argument.size() > 1 && argument[1] == u':'))
        return argument;
    return QFileInfo(argument).absoluteFilePath();
}

// Reads every master in code order and returns the one whose code equals the parsed argument. A
// non-numeric argument and a failed read end in the same not-found message, because ok=false and
// the empty list both match nothing.
std::optional<NameMaster> nameMasterWithCode(const QString& argument, CommandContext& context) {
    bool ok = false;
    const int code = argument.toInt(&ok);
    const auto all = masters::ReadNameMasters(masters::NameMasterOrder::Code);
    for (const NameMaster& nameMaster : all.value_or(QList<NameMaster>())) {
        if (ok && nameMaster.code == code)
            return nameMaster;
    }
    context.err << QStringLiteral("no name master with code ") << argument << Qt::endl;
    return std::nullopt;
}

bool hasArguments(const QCommandLineParser& parser, qsizetype count, CommandContext& context) {
    if (parser.positionalArguments().size() == count)
        return true;
    context.err << QStringLiteral("wrong number of arguments (see --help)") << Qt::endl;
    return false;
}

int listMasters(const QCommandLineParser& parser, CommandContext& context) {
    if (!hasArguments(parser, 0, context))
        return Usage;
    if (!openMasters(parser, context))
        return Failed;
    // The masters print in output order, and each one's row counts are looked up by its code.
    const auto all = masters::ReadNameMasters(masters::NameMasterOrder::OutputOrder);
    const auto sizes = masters::ReadNameMasterSizes();
    if (!all || !sizes) {
        data::ReportDatabaseErrors(data::masterConnection());
        return Failed;
    }
    context.out << QStringLiteral("name masters (code  order  名称TBL rows  変換TBL rows  name):")
                << Qt::endl;
    for (const NameMaster& m : *all) {
        const masters::NameMasterSize size = sizes->value(m.code);
        context.out << QStringLiteral("  %1  %2  %3  %4  %5%6")
                           .arg(m.code)
                           .arg(m.outputOrder)
                           .arg(size.names)
                           .arg(size.conversions)
                           .arg(m.name, m.common ? QStringLiteral("  (common)") : QString())
                    << Qt::endl;
    }
    return Success;
}

// What the import window does from its load to its close.
masters::RibcImportResult importAsWindow(const masters::RibcImportRequest& request,
                                         Prompter& prompter) {
    // The lock is released after the import whatever its outcome, as the window's close would
    // release it.
    masters::TakeWindowLock(data::names::conversionMaster, prompter);
    const masters::RibcImportResult result = masters::ImportRibcFile(request, prompter);
    masters::ReleaseWindowLock(data::names::conversionMaster, prompter);
    return result;
}

int importFile(const QCommandLineParser& parser, CommandContext& context) {
    const bool intoNew = parser.isSet(QStringLiteral("new"));
    if (!hasArguments(parser, 1, context))
        return Usage;
    // Equal isSet results mean both options were given or neither was; exactly one is required.
    if (intoNew == parser.isSet(QStringLiteral("into"))) {
        context.err << QStringLiteral("give either --new NAME or --into NAME") << Qt::endl;
        return Usage;
    }
    CliPrompter prompter(context.err, CliPrompter::Policy::Refuse);
    ProgramSession session(context, prompter);
    if (!session.start(parser, ProgramSession::Records::Login))
        return Failed;
    const QString file = filePathArgument(parser.positionalArguments().first());
    const auto request =
        intoNew
            ? masters::RibcImportRequest::intoNewMaster(file, parser.value(QStringLiteral("new")))
            : masters::RibcImportRequest::intoExistingMaster(
                  file, parser.value(QStringLiteral("into")),
                  parser.isSet(QStringLiteral("keep-names")));
    const masters::RibcImportResult result = importAsWindow(request, prompter);
    // Invalid and Refused exit without a count. Other outcomes print how many records reached
    // which master, but only Completed exits with Success.
    if (result.outcome == masters::RibcImportOutcome::Invalid ||
        result.outcome == masters::RibcImportOutcome::Refused)
        return Failed;
    context.out << QStringLiteral("%1 records into name master %2")
                       .arg(result.records)
                       .arg(result.masterCode)
                << Qt::endl;
    return result.outcome == masters::RibcImportOutcome::Completed ? Success : Failed;
}

int renameMaster(const QCommandLineParser& parser, CommandContext& context) {
    if (!hasArguments(parser, 2, context))
        return Usage;
    CliPrompter prompter(context.err, CliPrompter::Policy::Refuse);
    ProgramSession session(context, prompter);
    if (!session.start(parser, ProgramSession::Records::Login))
        return Failed;
    const QStringList arguments = parser.positionalArguments();
    const auto renamed = nameMasterWithCode(arguments[0], context);
    const auto all = masters::ReadNameMasters(masters::NameMasterOrder::OutputOrder);
    if (!renamed || !all)
        return Failed;
    // The rename window writes every row it shows, in its order.
    QList<masters::NameMasterName> rows;
    // Every master is sent with its current name except the renamed one. For example, renaming
    // code 3 to X sends all rows and changes only code 3's name.
    for (const NameMaster& m : *all)
        rows.append({m.code, m.code == renamed->code ? arguments[1] : m.name});
    // A true result from RenameNameMasters is reported as Failed, and a false one as Success.
    return masters::RenameNameMasters(rows, prompter) ? Failed : Success;
}

int linkMasters(const QCommandLineParser& parser, CommandContext& context) {
    if (!hasArguments(parser, 2, context))
        return Usage;
    CliPrompter prompter(context.err, answerPolicy(parser));
    ProgramSession session(context, prompter);
    // Needs both the login and the lock; any lock outcome other than Taken stops before the
    // lookup.
    if (!session.start(parser, ProgramSession::Records::Login) ||
        masters::TakeWindowLockIfFree(data::names::conversionMaster,
                                      masters::lockmessage::nameMasterInUse,
                                      prompter) != data::LockOutcome::Taken)
        return Failed;
    const QStringList arguments = parser.positionalArguments();
    // Both masters are found by name, not by code as in rename and delete.
    const auto source = masters::FindNameMaster(arguments[0]);
    const auto target = masters::FindNameMaster(arguments[1]);
    if (!source || !target) {
        data::ReportDatabaseErrors(data::masterConnection());
        // The lock was taken above, so this early exit releases it too.
        masters::ReleaseWindowLock(data::names::conversionMaster, prompter);
        return Failed;
    }
    const masters::LinkageResult result = masters::LinkNameMasters(*source, *target, prompter);
    // Released before the outcome is checked, so each path after taking the lock frees it.
    masters::ReleaseWindowLock(data::names::conversionMaster, prompter);
    if (result.outcome != masters::LinkageOutcome::Completed)
        return Failed;
    context.out << QStringLiteral("%1 conversion rows copied").arg(result.copied) << Qt::endl;
    return Success;
}

int deleteMaster(const QCommandLineParser& parser, CommandContext& context) {
    if (!hasArguments(parser, 1, context))
        return Usage;
    CliPrompter prompter(context.err, answerPolicy(parser));
    ProgramSession session(context, prompter);
    if (!session.start(parser, ProgramSession::Records::Login))
        return Failed;
    const auto nameMaster = nameMasterWithCode(parser.positionalArguments().first(), context);
    // An unknown code prints its message in nameMasterWithCode and exits Failed without any
    // delete.
    return nameMaster && masters::DeleteNameMaster(*nameMaster, prompter) ? Success : Failed;
}

// One pair a line: the QUELMAR unit, a tab, the RIBC unit (UTF-8).
std::optional<QList<masters::UnitPair>> readUnitFile(const QString& path, CommandContext& context) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        context.err << path << QStringLiteral(": ") << file.errorString() << Qt::endl;
        return std::nullopt;
    }
    QList<masters::UnitPair> pairs;
    // Text mode turns CRLF into LF before the split. Each line splits at its first tab, and a line
    // without one gives an empty RIBC unit. A file ending in a newline yields a final pair of two
    // empty strings.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const qsizetype tab = line.indexOf(u'\t');
        pairs.append(tab < 0 ? masters::UnitPair{line, QString()}
                             : masters::UnitPair{line.left(tab), line.mid(tab + 1)});
    }
    return pairs;
}

int saveUnits(const QCommandLineParser& parser, CommandContext& context) {
    // The file is read before any connection, so a missing file fails without a login; a relative
    // path resolves against the current folder.
    const auto pairs =
        readUnitFile(QFileInfo(parser.value(QStringLiteral("set"))).absoluteFilePath(), context);
    if (!pairs)
        return Failed;
    CliPrompter prompter(context.err, CliPrompter::Policy::Refuse);
    ProgramSession session(context, prompter);
    const QString& management = data::names::managementMaster;
    // Unit pairs are guarded by the management master's window lock, which must be free to be
    // taken.
    if (!session.start(parser, ProgramSession::Records::Login) ||
        masters::TakeWindowLockIfFree(management, masters::lockmessage::unitMasterInUse,
                                      prompter) != data::LockOutcome::Taken)
        return Failed;
    const bool saved =
        !masters::CheckUnitPairs(*pairs, prompter) && masters::SaveUnitPairs(*pairs, prompter);
    masters::ReleaseWindowLock(management, prompter);
    return saved ? Success : Failed;
}

int units(const QCommandLineParser& parser, CommandContext& context) {
    if (!hasArguments(parser, 0, context))
        return Usage;
    // --set switches to replacing the pairs; printing needs only the master connections.
    if (parser.isSet(QStringLiteral("set")))
        return saveUnits(parser, context);
    if (!openMasters(parser, context))
        return Failed;
    const auto lists = masters::ReadUnitMaster();
    if (!lists) {
        data::ReportDatabaseErrors(data::masterConnection());
        return Failed;
    }
    // Each pair prints as a unit, a tab and a unit, the same layout readUnitFile reads.
    for (const masters::UnitPair& pair : lists->pairs)
        context.out << pair.quelmar << u'\t' << pair.ribc << Qt::endl;
    return Success;
}

// A built-in sample table: its file name under the :/demo/ resources and the name of the new
// master it is imported into.
struct DemoTable {
    const char* file;
    const char* masterName;
};
const DemoTable demoTables[] = {
    {"ribc-codes-small.csv", "RIBCサンプル(CSV)"},
    {"ribc-codes-small.xls", "RIBCサンプル(ブック)"},
};

} // namespace

bool importDemoMasters(CommandContext& context) {
    CliPrompter prompter(context.err, CliPrompter::Policy::Refuse);
    ProgramSession session(context, prompter);
    // Logs in as user number 1, the first user that init --admin creates, without reading any
    // command-line options.
    if (!session.startAs(1, ProgramSession::Records::Login))
        return false;
    for (const DemoTable& table : demoTables) {
        const QString name = QString::fromUtf8(table.file);
        QFile resource(QStringLiteral(":/demo/") + name);
        // Each resource is written to a Windows-form temporary path and imported from there, the
        // way a file chosen in the import window would be.
        const QString path = QStringLiteral("C:\\ZTK3\\UN\\TEMP\\") + name;
        if (!resource.open(QIODevice::ReadOnly) ||
            platform::files::writeAll(path, resource.readAll()) != platform::FileError::None) {
            context.err << QStringLiteral("cannot write ") << path << Qt::endl;
            return false;
        }
        const auto result = importAsWindow(
            masters::RibcImportRequest::intoNewMaster(path, QString::fromUtf8(table.masterName)),
            prompter);
        // The first import that does not complete stops the loop; masters imported before it stay.
        if (result.outcome != masters::RibcImportOutcome::Completed)
            return false;
    }
    return true;
}

// masters list declares only server options, since reading opens just the master connections
// without a login.
QList<Command> mastersCommands() {
    return {
        {QStringLiteral("masters list"),
         QStringLiteral("List the name masters with their row counts."), declareServerOptions,
         listMasters},
        {QStringLiteral("masters import"),
         QStringLiteral("Import a RIBC code table (.csv, .xls or .xlsx) into a name master."),
         [](QCommandLineParser& parser) {
             declareUser(parser);
             parser.addPositionalArgument(QStringLiteral("FILE"),
                                          QStringLiteral("The code table (.csv, .xls or .xlsx)."));
             parser.addOption({QStringLiteral("new"),
                               QStringLiteral("Create a new name master of that name."),
                               QStringLiteral("NAME")});
             parser.addOption({QStringLiteral("into"),
                               QStringLiteral("Overwrite the existing name master of that name."),
                               QStringLiteral("NAME")});
             parser.addOption(
                 {QStringLiteral("keep-names"),
                  QStringLiteral("With --into: codes already there keep their names and rows.")});
         },
         importFile},
        {QStringLiteral("masters rename"), QStringLiteral("Rename a name master."),
         [](QCommandLineParser& parser) {
             declareUser(parser);
             parser.addPositionalArgument(QStringLiteral("CODE"),
                                          QStringLiteral("The name master's code."));
             parser.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("Its new name."));
         },
         renameMaster},
        {QStringLiteral("masters link"),
         QStringLiteral("Copy the fitting conversion rows of one name master into another."),
         [](QCommandLineParser& parser) {
             declareAnswers(parser);
             parser.addPositionalArgument(QStringLiteral("SOURCE"),
                                          QStringLiteral("Name of the source name master."));
             parser.addPositionalArgument(QStringLiteral("TARGET"),
                                          QStringLiteral("Name of the target name master."));
         },
         linkMasters},
        {QStringLiteral("masters delete"),
         QStringLiteral("Delete a name master with all its rows."),
         [](QCommandLineParser& parser) {
             declareAnswers(parser);
             parser.addPositionalArgument(QStringLiteral("CODE"),
                                          QStringLiteral("The name master's code."));
         },
         deleteMaster},
        {QStringLiteral("masters units"),
         QStringLiteral("Print the unit pairs, or replace them from a file."),
         [](QCommandLineParser& parser) {
             declareUser(parser);
             parser.addOption(
                 {QStringLiteral("set"),
                  QStringLiteral("Replace the pairs: one a line, QUELMAR unit TAB RIBC unit."),
                  QStringLiteral("FILE")});
         },
         units},
    };
}

} // namespace zelbor::ctl
