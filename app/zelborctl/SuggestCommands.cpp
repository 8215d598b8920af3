/*
 * Ranks conversion-master codes for a work database's uncoded detail lines and prints them as
 * tab-separated text. With --apply-above, it also writes each line's best candidate back.
 * suggestCodes reads the options, starts a session, opens the work database and locks it when
 * applying. It then walks each view of a PlainSheet: every uncoded line's candidates are printed,
 * then applyBest applies, saves and registers that view's codes. The command-line prompter
 * replaces the message service for the whole run.
 */
#include "CliSupport.h"
#include "data/Connections.h"
#include "data/Session.h"
#include "data/Users.h"
#include "work/CodeAssignment.h"
#include "work/PlainSheet.h"
#include "work/WorkGrid.h"
#include "work/WorkSuggestions.h"

namespace zelbor::ctl {
namespace {

const QCommandLineOption topOption(QStringLiteral("top"),
                                   QStringLiteral("Candidates per line (default 5)."),
                                   QStringLiteral("N"), QStringLiteral("5"));
const QCommandLineOption minScoreOption(QStringLiteral("min-score"),
                                        QStringLiteral("Leave out candidates scoring below S "
                                                       "(0 to 1, default 0)."),
                                        QStringLiteral("S"), QStringLiteral("0"));
const QCommandLineOption applyOption(
    QStringLiteral("apply-above"),
    QStringLiteral("Apply every line's best candidate that scores at least S, as a pick in the "
                   "reference window does, save and register the conversions."),
    QStringLiteral("S"));

std::optional<double> scoreOption(const QCommandLineParser& parser,
                                  const QCommandLineOption& option, CommandContext& context) {
    bool ok = false;
    const double value = parser.value(option).toDouble(&ok);
    // Accepts only a number from 0 to 1 inclusive: "0.75" passes, while "1.5" or "x" prints an
    // error naming the option and yields nullopt.
    if (ok && value >= 0 && value <= 1)
        return value;
    context.err << QStringLiteral("--") << option.names().first()
                << QStringLiteral(" needs a score from 0 to 1") << Qt::endl;
    return std::nullopt;
}

struct Choices {
    int top = 5;
    double minScore = 0;
    std::optional<double> applyAbove;
};

std::optional<Choices> readChoices(const QCommandLineParser& parser, CommandContext& context) {
    Choices choices;
    bool ok = false;
    // topOption carries a default of "5", so an absent --top still parses. Zero, negatives and
    // non-numbers are refused.
    choices.top = parser.value(topOption).toInt(&ok);
    if (!ok || choices.top < 1) {
        context.err << QStringLiteral("--top needs a positive whole number") << Qt::endl;
        return std::nullopt;
    }
    const auto minScore = scoreOption(parser, minScoreOption, context);
    if (!minScore)
        return std::nullopt;
    choices.minScore = *minScore;
    // applyAbove stays empty unless --apply-above is given, and that later decides whether
    // anything is locked or written.
    if (parser.isSet(applyOption)) {
        choices.applyAbove = scoreOption(parser, applyOption, context);
        if (!choices.applyAbove)
            return std::nullopt;
    }
    return choices;
}

// Applies the best candidate of every line that scores enough, then saves the view; the count
// of lines that took a code.
std::optional<int> applyBest(work::RecordSheet& sheet, const QList<suggest::ChosenMaster>& masters,
                             double threshold, Prompter& prompter) {
    QList<work::AcceptedSuggestion> accepted;
    // Asks for one candidate per line and accepts it when its score reaches the threshold. first()
    // is read, so each line here needs at least one ranked candidate.
    for (const work::LineCandidates& line : work::suggestForSheet(sheet, masters, 1))
        if (line.ranked.first().score >= threshold)
            accepted.append({line.line.firstRow, line.ranked.first().entry});
    const QList<int> applied = work::applySuggestions(sheet, accepted, prompter);
    // Returns 0 without saving when nothing was applied. A failed save yields nullopt, and codes
    // are registered only after a successful save.
    if (applied.isEmpty())
        return 0;
    if (!work::SaveChanges(sheet, {}))
        return std::nullopt;
    work::noteSavedCodes(sheet, applied);
    return int(applied.size());
}

int suggestCodes(const QCommandLineParser& parser, CommandContext& context) {
    const auto choices = readChoices(parser, context);
    if (!choices)
        return Usage;
    CliPrompter prompter(context.err, answerPolicy(parser));
    Prompter* previous = setMessageService(&prompter);
    // The guard puts the previous message service back on every return below, including the early
    // failures.
    const auto restore = qScopeGuard([previous] { setMessageService(previous); });
    ProgramSession session(context, prompter);
    const bool applying = choices->applyAbove.has_value();
    // Login records are requested only when applying; a read-only run starts the session with
    // none.
    if (!session.start(parser,
                       applying ? ProgramSession::Records::Login : ProgramSession::Records::None))
        return Failed;
    const auto database = openWorkDatabase(parser, context);
    if (!database)
        return Failed;
    if (applying) {
        // Applying edits the work database as the editor does: nobody else may hold it.
        const data::LockOutcome lock =
            data::TakeLockIfFree({*database, data::lockstatus::importing, QString()},
                                 data::LockConflict::heldByOthers(*database, 0));
        if (lock == data::LockOutcome::InUse) {
            context.err << QStringLiteral("指定したRIBC変換ﾜｰｸﾃﾞｰﾀは他ﾕｰｻﾞｰが使用中です.")
                        << Qt::endl;
            return Failed;
        }
        if (lock == data::LockOutcome::Failed) {
            context.err << QStringLiteral("RIBC変換ﾜｰｸﾃﾞｰﾀのﾛｯｸに失敗しました.") << Qt::endl;
            return Failed;
        }
    }
    // Declared after the lock checks, so the release runs on every later exit but never for a lock
    // that was not taken.
    const auto release = qScopeGuard([&] {
        if (applying)
            data::ReleaseLock(*database, data::lockstatus::importing);
    });
    const auto masters = work::prepareSuggestions();
    if (!masters)
        return Failed;

    int appliedCount = 0;
    bool failed = false;
    work::PlainSheet sheet(work::workcolumn::count);
    const bool walked = work::forEachView(sheet, [&](work::RecordSheet& view) {
        for (const work::LineToSuggest& line : work::uncodedLines(view)) {
            const auto ranked =
                suggest::masterIndexes().suggest(*masters, line.texts, choices->top);
            for (qsizetype rank = 0; rank < ranked.size(); ++rank) {
                // Stops at the first candidate below --min-score, so later ranks of that line are
                // skipped too. The columns are line key, 1-based rank, master, code and score with
                // three decimals.
                if (ranked[rank].score < choices->minScore)
                    break;
                context.out << line.key << u'\t' << rank + 1 << u'\t' << ranked[rank].entry.master
                            << u'\t' << ranked[rank].entry.code << u'\t'
                            << QString::number(ranked[rank].score, 'f', 3) << u'\n';
            }
        }
        if (!applying)
            return true;
        const auto applied = applyBest(view, *masters, *choices->applyAbove, prompter);
        if (!applied)
            failed = true;
        appliedCount += applied.value_or(0);
        // Returning false after a failed save stops the walk, so later views are neither printed
        // nor applied.
        return !failed;
    });
    context.out.flush();
    // Errors are reported only when the walk stopped without a save failure. Output is flushed
    // first so the printed candidates come before the report.
    if (!walked && !failed)
        data::ReportDatabaseErrors(data::workConnection());
    if (applying)
        context.err << QStringLiteral("%1 line(s) took a suggested code").arg(appliedCount)
                    << Qt::endl;
    // Success needs a full walk and no failed save. When applying, the applied count is printed to
    // the error stream either way.
    return walked && !failed ? Success : Failed;
}

} // namespace

QList<Command> suggestCommands() {
    return {
        {QStringLiteral("suggest"),
         QStringLiteral("Rank RIBC codes for a work database's detail lines without a code."),
         [](QCommandLineParser& parser) {
             declareServerOptions(parser);
             declareUserOption(parser);
             declareAnswerOptions(parser);
             declareWorkOption(parser);
             parser.addOptions({topOption, minScoreOption, applyOption});
         },
         suggestCodes},
    };
}

} // namespace zelbor::ctl
