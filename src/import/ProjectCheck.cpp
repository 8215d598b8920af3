/*
 * Runs the pre-conversion check over a project's breakdown rows and stores each finding in エラーTBL
 * of the work database. checkProject opens the project limited to the imported columns.
 * walkAndRecord then opens the work connection and calls CheckPass::start to empty the table and
 * count rows, and runs the walk inside one transaction on that connection. During the walk the
 * Checker's level hook and row hook are called, and after the commit finish turns the Checker's
 * outcome into messages and a CSV error list. The Checker holds the current summary-level names
 * and the last sheet parent, so each finding carries its context. The outcome level never drops: 0
 * means no findings, 1 warnings only, 2 errors or a failure.
 */
#include "import/ProjectCheck.h"

#include "data/Connections.h"
#include "data/ProjectWalk.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "import/ErrorList.h"
#include "import/ImportMessages.h"
#include "import/NameComposer.h"
#include "platform/FileServices.h"
#include "text/TextUtil.h"

namespace zelbor::import {
namespace {

using data::BreakdownRow;
using data::WalkStep;

// A unit price whose absolute value is one billion or more is recorded as an error.
const data::Money priceLimit = data::Money::fromInteger(1'000'000'000);

} // namespace

// Holds the state of one walk. CheckPass::start builds it only after the row count succeeds, so in
// walkAndRecord its FindingWriter exists on the work connection before the transaction opens.
class CheckPass::Checker {
public:
    Checker(const CheckRequest& request, Prompter& prompter, const Progress& progress,
            data::ProjectHandle& project, data::Connection& work)
        : request_(request), prompter_(prompter), progress_(progress), project_(project),
          work_(work), findings_(work) {}

    // The first hook is startOfLevel and the second is eachRow. The third slot is left null.
    data::WalkHooks hooks() {
        return {[this](const data::WalkPoint&) { return startOfLevel(); },
                [this](const data::WalkPoint& point) { return eachRow(point); }, nullptr};
    }

    CheckOutcome& outcome() { return outcome_; }

private:
    WalkStep startOfLevel() {
        // Set on every level start so that a walk that ends normally reports completed. fail
        // clears it again.
        outcome_.completed = true;
        if (depthChecked_)
            return WalkStep::Continue;
        // The project does not change during the walk, so one look settles every level.
        depthChecked_ = true;
        // One row is enough to refuse the project: any row whose first level code is 4 or more and
        // whose data kind sorts at or after 'S' as text.
        auto tooDeep = project_.connection().select(
            QStringLiteral("SELECT 階層コード１, データ種別 FROM 内訳明細 WHERE 階層コード１ >= 4 "
                           "AND データ種別 >= 'S' LIMIT 1"));
        // A failed query reports the project connection's errors and ends the walk at level 2.
        if (!tooDeep)
            return fail([this] { data::ReportDatabaseErrors(project_.connection()); });
        // No such row, so summary levels are at most three and the walk goes on.
        if (!tooDeep->next())
            return WalkStep::Continue;
        return fail(
            [this] { prompter_.inform(messages::tooManySummaryLevels, MessageIcon::Error); });
    }

    // Shared end for database failures and the depth error. It reports first, then forces level 2
    // and not completed, and returns End so the walk stops.
    template <typename Report> WalkStep fail(Report report) {
        report();
        outcome_.level = 2;
        outcome_.completed = false;
        return WalkStep::End;
    }

    WalkStep eachRow(const data::WalkPoint& point) {
        // The bar moves only while visited is within total, so a low count never pushes it past
        // its end.
        if (point.visited <= point.total)
            progress_.setValue(int(point.visited), int(point.total));
        const BreakdownRow& row = point.row();
        // Summary rows are never checked. They only update the level names attached to later
        // findings.
        if (row.kind == QLatin1String("S")) {
            updateSummaryNames(row);
            return WalkStep::Continue;
        }
        // Only kinds M and B are checked. Rows of any other kind pass through untouched.
        if (row.kind != QLatin1String("M") && row.kind != QLatin1String("B"))
            return WalkStep::Continue;
        // applyRules returns false only when a finding could not be written, so the work
        // connection's errors are reported.
        if (!applyRules(row))
            return fail([this] { data::ReportDatabaseErrors(work_); });
        // This update comes after the row's own check, so the row's findings never carry it as
        // their own sheet parent. The name and specification are each stored as the trimmed upper
        // and lower halves joined.
        if (isSheetParent(row))
            sheetParent_ = {text::TrimSpaces(row.partName),
                            text::TrimSpaces(row.nameUpper) + text::TrimSpaces(row.nameLower),
                            text::TrimSpaces(row.specUpper) + text::TrimSpaces(row.specLower)};
        return WalkStep::Continue;
    }

    static bool isSheetParent(const BreakdownRow& row) {
        return row.kind == QLatin1String("M") && row.childKind == QLatin1String("B");
    }

    // A level 2 row, for example, sets summaryNames_[1] and clears summaryNames_[2], and keeps
    // summaryNames_[0]. Levels outside 1 to 3 change nothing.
    void updateSummaryNames(const BreakdownRow& row) {
        const int level = row.ownKey.level;
        if (level < 1 || level > 3)
            return;
        summaryNames_[level - 1] = row.partName;
        for (int i = level; i < 3; ++i)
            summaryNames_[i].clear();
    }

    bool applyRules(const BreakdownRow& row) {
        // quantitySet is clamped into 1 to 3, so a value out of range picks the first or last set.
        const data::PriceSet& set = row.sets[priceSetIndex(request_.quantitySet)];
        // A warning of kind Q. Its message names the rounding mode that the conversion will apply.
        if (hasMoreThanTwoDecimals(set.quantity) &&
            !record(row, QStringLiteral("Q"), false, QStringLiteral("数量"),
                    messages::thirdDecimal(request_.rounding)))
            return false;
        // Negative prices are compared by their magnitude, so -1,000,000,000 is as much an error
        // as +1,000,000,000.
        const data::Money price = set.unitPrice < data::Money() ? -set.unitPrice : set.unitPrice;
        if (price >= priceLimit && !record(row, QStringLiteral("U"), true, QStringLiteral("単価"),
                                           messages::unitPriceTooLarge))
            return false;
        // A lump sum means the trimmed unit is 式 and the quantity is exactly 1. A quantity of 1.5
        // 式 does not qualify.
        const bool oneLumpSum = text::TrimSpaces(set.unit) == QStringLiteral("式") &&
                                set.quantity == data::Money::fromInteger(1);
        // The rules are independent, so one row can yield up to three findings: Q, U and B.
        if (isSheetParent(row) && !oneLumpSum &&
            !record(row, QStringLiteral("B"), false, QStringLiteral("数量・単位"),
                    messages::sheetParentNotLumpSum))
            return false;
        return true;
    }

    // Copies the row's context and the chosen set's values into a Finding and writes it. The
    // counters and level change only after the write succeeds.
    bool record(const BreakdownRow& row, const QString& kind, bool error, const QString& item,
                const QString& message) {
        const data::PriceSet& set = row.sets[priceSetIndex(request_.quantitySet)];
        Finding finding;
        finding.summaryNames = summaryNames_;
        // Only rows of kind B carry the last sheet parent. Findings on M rows leave it empty.
        if (row.kind == QLatin1String("B"))
            finding.sheetParent = sheetParent_;
        // Keeps the row's position in the walk so the list can follow the project's order.
        finding.outputOrder = row.position();
        finding.partName = text::TrimSpaces(row.partName);
        finding.nameUpper = text::TrimSpaces(row.nameUpper);
        finding.nameLower = text::TrimSpaces(row.nameLower);
        finding.specUpper = text::TrimSpaces(row.specUpper);
        finding.specLower = text::TrimSpaces(row.specLower);
        finding.quantity = set.quantity;
        finding.unit = text::TrimSpaces(set.unit);
        finding.unitPrice = set.unitPrice;
        finding.amount = set.amount;
        finding.remarksUpper = text::TrimSpaces(row.remarksUpper);
        finding.remarksLower = text::TrimSpaces(row.remarksLower);
        finding.kind = kind;
        finding.level = error ? QStringLiteral("E") : QStringLiteral("W");
        finding.item = item;
        finding.message = message;
        if (!findings_.write(finding))
            return false;
        // An error forces level 2. A warning lifts the level to at least 1 and never lowers an
        // earlier 2.
        if (error) {
            ++outcome_.errors;
            outcome_.level = 2;
        } else {
            ++outcome_.warnings;
            outcome_.level = std::max(outcome_.level, 1);
        }
        return true;
    }

    const CheckRequest& request_;
    Prompter& prompter_;
    const Progress& progress_;
    data::ProjectHandle& project_;
    data::Connection& work_;
    FindingWriter findings_;
    CheckOutcome outcome_;
    // The project does not change during the walk, so the depth query runs once however many
    // levels start.
    bool depthChecked_ = false;
    // Slot i holds the part name of the latest summary row at level i+1.
    std::array<QString, 3> summaryNames_;
    // Part name, joined name and joined specification of the last M row with B children. Any later
    // M row without B children does not clear it.
    std::array<QString, 3> sheetParent_;
};

namespace {

// Why the list could not be written (empty after a database error, which has been reported);
// nothing when it was.
std::optional<QString> writeErrorList(data::Connection& work, const QString& path,
                                      const Progress& progress) {
    const auto csv = errorListCsv(work, progress);
    if (!csv) {
        data::ReportDatabaseErrors(work);
        return QString();
    }
    // Any FileError other than None becomes the returned description, which finish shows to the
    // user.
    const platform::FileError error = platform::files::writeAll(path, *csv);
    if (error == platform::FileError::None)
        return std::nullopt;
    return platform::describe(error);
}

// The order is: open work, start, transaction, walk, commit. The DELETE in start therefore runs
// outside the transaction. Each failure here gives level 2, not completed, and leaves the
// connection for checkProject to close.
CheckOutcome walkAndRecord(const CheckRequest& request, Prompter& prompter,
                           const Progress& progress, data::ProjectHandle& project) {
    data::Connection& work = data::workConnection();
    if (!data::OpenWorkConnection(request.workDatabase)) {
        data::ReportDatabaseErrors(work);
        return {2, false, 0, 0, {}};
    }
    CheckPass pass(request, prompter, progress, project, work);
    // The default WalkResult passed here is never read, because finish returns early_ first.
    if (!pass.start())
        return pass.finish({});
    if (!work.transaction()) {
        data::ReportDatabaseErrors(work);
        return {2, false, 0, 0, {}};
    }
    const data::WalkResult walk = data::walkProject(project, pass.hooks(), pass.rows());
    if (!work.commit()) {
        data::ReportDatabaseErrors(work);
        return {2, false, 0, 0, {}};
    }
    // finish runs after the commit, so errorListCsv reads the committed findings.
    return pass.finish(walk);
}

} // namespace

// The range includes both 下階層区分 and 備考下 and follows the schema's column order. When 下階層区分 is
// absent, only the three codes are returned.
QStringList importedBreakdownColumns() {
    // Everything from the child level to the remarks (names, specifications and the three price
    // sets), and the codes of the summary levels.
    QStringList names;
    bool inRange = false;
    for (const data::ColumnDef& column : data::breakdownColumns()) {
        // inRange latches once the start column is seen and never turns off.
        inRange = inRange || column.name == QStringLiteral("下階層区分");
        if (inRange)
            names.append(column.name);
        if (column.name == QStringLiteral("備考下"))
            break;
    }
    names << QStringLiteral("種目コード") << QStringLiteral("科目コード")
          << QStringLiteral("集計コード");
    return names;
}

CheckPass::CheckPass(const CheckRequest& request, Prompter& prompter, const Progress& progress,
                     data::ProjectHandle& project, data::Connection& work)
    : request_(request), prompter_(prompter), progress_(progress), project_(project), work_(work) {}

CheckPass::~CheckPass() = default;

// Each early exit stores its outcome in early_. A failed DELETE or a failed count gives level 2.
// An empty project gives level 0 and not completed, so finish writes no list.
bool CheckPass::start() {
    if (!work_.execute(QStringLiteral("DELETE FROM エラーTBL"))) {
        data::ReportDatabaseErrors(work_);
        early_ = CheckOutcome{2, false, 0, 0, {}};
        return false;
    }
    const auto rows = project_.countRows();
    if (!rows) {
        early_ = CheckOutcome{2, false, 0, 0, {}};
        return false;
    }
    if (*rows == 0) {
        prompter_.inform(messages::emptyBreakdown, MessageIcon::Error);
        early_ = CheckOutcome{0, false, 0, 0, {}};
        return false;
    }
    rows_ = *rows;
    progress_.setCaption(messages::checkCaption);
    progress_.setValue(0, int(rows_));
    // checker_ exists only after a successful start, so hooks() must not be called when start
    // returned false.
    checker_ = std::make_unique<Checker>(request_, prompter_, progress_, project_, work_);
    return true;
}

data::WalkHooks CheckPass::hooks() {
    return checker_->hooks();
}

CheckOutcome CheckPass::finish(const data::WalkResult& walk) {
    if (early_)
        return *early_;
    CheckOutcome& outcome = checker_->outcome();
    // A failed walk overrides any findings: the user is told why the rows could not be read and
    // the level becomes 2.
    if (walk.outcome == data::WalkOutcome::Failed) {
        prompter_.inform(messages::cannotReadBreakdown(project_.failure()), MessageIcon::Error);
        outcome.level = 2;
        outcome.completed = false;
        return outcome;
    }
    // With no findings, or after fail ended the walk, no error list is written. fail has already
    // reported the reason.
    if (outcome.level == 0 || !outcome.completed)
        return outcome;
    const QString path = data::session().hostTopPath + QLatin1Char('\\') + errorListFileName;
    // The user hears the level, the path and the reason, and errorListPath stays empty.
    if (const auto failure = writeErrorList(work_, path, progress_)) {
        prompter_.inform(messages::checkWithoutErrorList(outcome.level, path, *failure),
                         MessageIcon::Error);
        return outcome;
    }
    outcome.errorListPath = path;
    // Both the warnings and the errors message use the Error icon. Only the text depends on the
    // level.
    prompter_.inform(outcome.level == 1 ? messages::checkWarnings(data::session().hostTopPath)
                                        : messages::checkErrors(data::session().hostTopPath),
                     MessageIcon::Error);
    return outcome;
}

// The column limit is set before opening. A project that fails to open returns before the work
// connection is touched. Otherwise both are closed whatever walkAndRecord returned.
CheckOutcome checkProject(const CheckRequest& request, Prompter& prompter,
                          const Progress& progress) {
    data::ProjectHandle project;
    project.readOnlyColumns(importedBreakdownColumns());
    if (!project.openProject(request.projectDatabase)) {
        prompter.inform(messages::cannotOpenProject(project.failure()), MessageIcon::Error);
        return {2, false, 0, 0, {}};
    }
    CheckOutcome outcome = walkAndRecord(request, prompter, progress, project);
    project.closeProject();
    data::CloseWorkConnection();
    return outcome;
}

} // namespace zelbor::import
