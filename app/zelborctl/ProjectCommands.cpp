/*
 * Two command-line handlers work over projects. walk opens one project's database and prints every
 * breakdown row the walk visits, indented by level. gen-project builds a synthetic project from
 * seeded options and reports its counts and how long it took. Both call useServer before touching
 * data, so the server options declared in each command's setup lambda pick the server. Bad
 * arguments give Usage before any server work; a failed open, walk or generation gives Failed.
 */
#include "CliSupport.h"
#include "Command.h"
#include "data/ProjectWalk.h"
#include "data/Session.h"
#include "data/samples/ProjectGenerator.h"

#include <QElapsedTimer>

namespace zelbor::ctl {
namespace {

// Each half is trimmed, and so is the joined text, so a blank half leaves no stray space: "A " and
// " B" give "A B", while "A" and "" give "A".
QString joined(const QString& first, const QString& second) {
    return (first.trimmed() + QLatin1Char(' ') + second.trimmed()).trimmed();
}

// "部位名 | 名称上 名称下 | 摘要上 摘要下 | 数量１ 単位１ | 金額１", leaving out what is blank.
QString describe(const data::BreakdownRow& row) {
    QStringList parts;
    for (const QString& part : {row.partName.trimmed(), joined(row.nameUpper, row.nameLower),
                                joined(row.specUpper, row.specLower)}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    // Only the first price set is described. Quantity and unit print together when either is
    // present, so a zero quantity with a non-blank unit still prints.
    const data::PriceSet& set = row.sets[0];
    if (!set.quantity.isZero() || !set.unit.trimmed().isEmpty())
        parts.append(set.quantity.toString() + QLatin1Char(' ') + set.unit.trimmed());
    if (!set.amount.isZero())
        parts.append(QStringLiteral("¥") + set.amount.toString());
    // A row with nothing left to show prints "(blank)", so every visited row still gets one line.
    return parts.isEmpty() ? QStringLiteral("(blank)") : parts.join(QStringLiteral(" | "));
}

int walkProject(const QCommandLineParser& parser, CommandContext& context) {
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 1) {
        context.err << QStringLiteral("walk needs one project name") << Qt::endl;
        return Usage;
    }
    useServer(parser);
    const QString database = data::session().projectDatabase(arguments[0]);
    data::ProjectHandle project;
    if (!project.openProject(database)) {
        context.err << QStringLiteral("cannot open ") << database << QStringLiteral(": ")
                    << project.failure() << Qt::endl;
        return Failed;
    }
    // The three hooks share this list as a stack of open levels. startOfLevel pushes false,
    // eachRow marks the top entry, and endOfLevel pops it. Its depth sets the indent.
    QList<bool> levelShown; // per open level: whether it showed a row
    // Two spaces for each open level beyond the first: with two open levels, rows get two spaces.
    auto indent = [&levelShown] { return QString(2 * (levelShown.size() - 1), QLatin1Char(' ')); };
    data::WalkHooks hooks;
    hooks.startOfLevel = [&](const data::WalkPoint&) {
        levelShown.append(false);
        return data::WalkStep::Continue;
    };
    hooks.eachRow = [&](const data::WalkPoint& at) {
        // Needs an open level, because last() is read on levelShown. Rows must therefore fall
        // between a startOfLevel and its endOfLevel.
        levelShown.last() = true;
        const data::BreakdownRow& row = at.row();
        // Prints the level from the row's own key, then the position left-aligned in three
        // columns, then the walk point's kind as one character, then the row kind ("-" when empty)
        // and the record attribute.
        context.out << indent()
                    << QStringLiteral("L%1 #%2 %3 %4/%5  ")
                           .arg(row.ownKey.level)
                           .arg(at.position, -3)
                           .arg(QLatin1Char(static_cast<char>(at.kind())))
                           .arg(row.kind.isEmpty() ? QStringLiteral("-") : row.kind,
                                row.recordAttribute)
                    << describe(row) << QLatin1Char('\n');
        return data::WalkStep::Continue;
    };
    hooks.endOfLevel = [&](const data::WalkPoint&) {
        // The level is popped before indent() runs, so the note sits one level shallower plus two
        // spaces. That is the same column its rows would have used.
        if (!levelShown.takeLast())
            context.out << indent() << QStringLiteral("  (no rows)\n");
        return data::WalkStep::Continue;
    };
    // The title and column legend go out before the walk, so they head the output even when the
    // walk ends early.
    context.out << arguments[0] << QStringLiteral(" (") << database << QStringLiteral(")\n")
                << QStringLiteral("L<階層コード１> #<出力順> <kind> <データ種別>/<レコード属性>  "
                                  "部位名 | 名称 | 摘要 | 数量１ 単位１ | 金額１")
                << Qt::endl;
    const data::WalkResult result = data::walkProject(project, hooks);
    context.out << QStringLiteral("visited %1 of %2 rows").arg(result.visited).arg(result.total)
                << Qt::endl;
    // The visited and total counts print in every case. Any outcome other than Completed is
    // reported with the project's failure text.
    if (result.outcome == data::WalkOutcome::Completed)
        return Success;
    context.err << QStringLiteral("the walk ended early: ") << project.failure() << Qt::endl;
    return Failed;
}

// An unset option yields the fallback. A value that is set but not numeric yields nullopt, which
// the caller turns into usage.
std::optional<qint64> number(const QCommandLineParser& parser, const QString& option,
                             qint64 fallback) {
    if (!parser.isSet(option))
        return fallback;
    bool ok = false;
    const qint64 value = parser.value(option).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

int generate(const QCommandLineParser& parser, CommandContext& context) {
    const QStringList arguments = parser.positionalArguments();
    // The fallback of 0 never reaches the generator, because the check below also requires --rows
    // to be set.
    const auto rows = number(parser, QStringLiteral("rows"), 0);
    const auto seed = number(parser, QStringLiteral("seed"), 1);
    const auto share = number(parser, QStringLiteral("master-share"), 30);
    // The seed must lie in 0 to 0xFFFFFFFF so that the quint32 cast below keeps its value.
    if (arguments.size() != 1 || !parser.isSet(QStringLiteral("rows")) || !rows || !seed ||
        !share || *seed < 0 || *seed > 0xFFFFFFFFLL) {
        context.err << QStringLiteral("usage: gen-project NAME --rows N [--seed S] [--folder F] "
                                      "[--master-share P] [--out-of-range]")
                    << Qt::endl;
        return Usage;
    }
    useServer(parser);
    data::samples::GeneratorOptions options;
    options.name = arguments[0];
    options.rows = *rows;
    options.seed = static_cast<quint32>(*seed);
    options.subfolder = parser.value(QStringLiteral("folder"));
    // The share is clamped to -1..101 before the int cast: 250 becomes 101 and -50 becomes -1.
    options.masterSharePercent = static_cast<int>(std::clamp<qint64>(*share, -1, 101));
    options.outOfRangePrices = parser.isSet(QStringLiteral("out-of-range"));
    // Timing starts just before generation, so the seconds cover generateProject only, printed to
    // one decimal: 2345 ms prints 2.3.
    QElapsedTimer timer;
    timer.start();
    QString error;
    const auto generated = data::samples::generateProject(options, &error);
    if (!generated) {
        context.err << QStringLiteral("gen-project failed: ") << error << Qt::endl;
        return Failed;
    }
    context.out << QStringLiteral("%1: %2 rows, %3 detail rows, %4 with texts of the masters, "
                                  "in %5 s")
                       .arg(options.name)
                       .arg(generated->rows)
                       .arg(generated->details)
                       .arg(generated->fromMasters)
                       .arg(static_cast<double>(timer.elapsed()) / 1000.0, 0, 'f', 1)
                << Qt::endl;
    return Success;
}

} // namespace

// Each entry pairs a command name and help text with a lambda that declares its options and the
// handler that runs it.
QList<Command> projectCommands() {
    return {
        {QStringLiteral("walk"),
         QStringLiteral("Print a project's breakdown in the order the check and conversion visit "
                        "it."),
         [](QCommandLineParser& parser) {
             declareServerOptions(parser);
             parser.addPositionalArgument(QStringLiteral("PROJECT"),
                                          QStringLiteral("Project name (without C30_/C40_)."));
         },
         walkProject},
        {QStringLiteral("gen-project"),
         QStringLiteral("Add a synthetic project of about N breakdown rows to the server."),
         [](QCommandLineParser& parser) {
             declareServerOptions(parser);
             parser.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("Project name."));
             parser.addOption({QStringLiteral("rows"),
                               QStringLiteral("About how many rows (at most 1000000)."),
                               QStringLiteral("N")});
             parser.addOption({QStringLiteral("seed"),
                               QStringLiteral("Seed; the same seed gives the same project."),
                               QStringLiteral("S"), QStringLiteral("1")});
             parser.addOption({QStringLiteral("folder"),
                               QStringLiteral("Subfolder of the data folder for the project."),
                               QStringLiteral("F")});
             parser.addOption({QStringLiteral("master-share"),
                               QStringLiteral("Percent of detail rows named after conversion "
                                              "master entries (default 30)."),
                               QStringLiteral("P"), QStringLiteral("30")});
             parser.addOption({QStringLiteral("out-of-range"),
                               QStringLiteral("Also unit prices beyond what the import's check "
                                              "lets pass (about one detail row in 200).")});
         },
         generate},
    };
}

} // namespace zelbor::ctl
