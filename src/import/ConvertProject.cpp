/*
 * Turns the rows of an open project into rows of 変換ワークTBL by hooking into a project walk. At the
 * start of each level the Converter pushes a LevelState, and at its end it pops it. Summary rows
 * ('S') are written as soon as they are seen. Detail rows are gathered into pending records, one
 * per buffer, with later specification-only rows merged into them; at the end of the level they
 * are ordered, given their dependent counts and written. ConversionPass loads the unit pairs and
 * settings in start(), wraps the hooks so a failure stops only this pass, and in finish() flushes
 * the writer and records the chosen masters. convertProject runs all of this inside one
 * transaction on the work connection and assigns the codes after the commit.
 */
#include "import/ConvertProject.h"

#include "data/Connections.h"
#include "data/ProjectWalk.h"
#include "data/UnitMap.h"
#include "import/AssignCodes.h"
#include "import/ImportMessages.h"
#include "import/NameComposer.h"
#include "import/NameImportSettings.h"
#include "import/ProjectCheck.h"
#include "import/WorkRow.h"
#include "text/TextUtil.h"

#include <algorithm>
#include <array>
#include <vector>

namespace zelbor::import {
namespace {

using data::BreakdownRow;
using data::Money;
using data::WalkStep;
using text::isBlank;

// Both constants index LevelState::buffers; sheet rows get a buffer of their own so that the
// detail record above them stays pending.
constexpr int detailBuffer = 0; // rows of データ種別 "M"
constexpr int sheetBuffer = 1;  // rows of a separate sheet, "B"

// Matches only a one-character string, so "MM" or an empty kind is never taken as 'M'.
bool isKind(const QString& kind, char letter) {
    return kind.size() == 1 && kind[0] == QLatin1Char(letter);
}

bool isNumeric(const QString& text) {
    const QString value = text::TrimSpaces(text);
    bool ok = false;
    value.toDouble(&ok);
    return ok && !value.contains(QLatin1Char('n'), Qt::CaseInsensitive);
}

// Checks every price set, not only the one the request picks, so a row whose only value is in
// another set still counts as filled.
bool anyPriceColumn(const BreakdownRow& row) {
    for (const data::PriceSet& set : row.sets) {
        if (!set.quantity.isZero() || !isBlank(set.unit) || !isBlank(set.unitPriceCaption) ||
            !set.unitPrice.isZero() || !isBlank(set.amountCaption) || !set.amount.isZero())
            return true;
    }
    return false;
}

bool anyTextBesidesSpecification(const BreakdownRow& row) {
    return !isBlank(row.partName) || !isBlank(row.nameUpper) || !isBlank(row.nameLower) ||
           !isBlank(row.remarksUpper) || !isBlank(row.remarksLower) || anyPriceColumn(row);
}

// A row with no text and no value in any price set; detailRow drops it without using a buffer.
bool isBlankRow(const BreakdownRow& row) {
    return !anyTextBesidesSpecification(row) && isBlank(row.specUpper) && isBlank(row.specLower);
}

// 0, or the number of specification lines of a row that holds nothing else.
int specificationOnlyKind(const BreakdownRow& row) {
    // For example, a row with only specLower filled gives 1, one with both specification lines
    // gives 2, and any name, remark or price gives 0.
    if (anyTextBesidesSpecification(row))
        return 0;
    return (isBlank(row.specUpper) ? 0 : 1) + (isBlank(row.specLower) ? 0 : 1);
}

// A head record is followed by its specification-only records and overflow rows that belong
// to it; those are its dependents.
bool isDependent(const WorkRow& row) {
    // At least one specification line must be filled; a row with nothing at all is not a
    // dependent. Overflow rows made by flush fail this test because their text is in ribcName, so
    // countDependents finds them by their preset count instead.
    const bool specification = std::any_of(row.specification.begin(), row.specification.end(),
                                           [](const QString& line) { return !isBlank(line); });
    return specification && isBlank(row.partName) && isBlank(row.name1) && isBlank(row.name2) &&
           isBlank(row.unit) && isBlank(row.remark1) && isBlank(row.remark2) &&
           row.quantity.isZero() && row.unitPrice.isZero() && row.amount.isZero();
}

void countDependents(std::vector<WorkRow>& rows) {
    // Each buffer is flushed on its own, so finished is not in output order. The stable sort
    // restores that order and keeps rows with equal keys as they were added.
    std::stable_sort(rows.begin(), rows.end(), [](const WorkRow& a, const WorkRow& b) {
        return a.outputOrder() < b.outputOrder();
    });
    // The walk runs backwards, so following holds the dependents seen since the last head.
    // Example: head H, continuation C and an overflow row O in that order give O cleared to 0, C
    // counted, and H.dependents = 2.
    int following = 0;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (isDependent(*row)) {
            ++following;
        } else if (row->dependents != 0) {
            row->dependents = 0;
            ++following;
        } else {
            row->dependents = following;
            following = 0;
        }
    }
}

struct Buffer {
    // The record being built, meaningful only while pending is true.
    WorkRow row;
    bool pending = false;
    std::array<QString, 3> overflow; // name lines 4 to 6 of the pending record
    // When set, flush adds an extra row after the record to carry the overflow lines.
    bool overflowFlagged = false;
};

// What one level's visit keeps: its pending records (one per buffer, so a detail record stays
// pending while the separate sheet below it is converted) and the records it has finished.
struct LevelState {
    // Indexed by detailBuffer and sheetBuffer.
    std::array<Buffer, 2> buffers;
    // The buffer used by rows whose kind is neither 'M' nor 'B'; it follows the last row that
    // chose one.
    int lastBuffer = detailBuffer;
    // The level code of the level's first row; endOfLevel uses it to key the overflow rows made by
    // the final flushes.
    quint8 firstRowLevel = 0;
    // endOfLevel only flushes and writes when some detail row of this level reached a buffer.
    bool detailSeen = false;
    // Records that are finished but not yet written; written only at the end of the level, after
    // countDependents.
    std::vector<WorkRow> finished;
};

// Keeps only the first text it is given and ignores later ones, so the message shown is the
// earliest cause. The text has the form number, carriage return, description.
class Failure {
public:
    void set(const QString& text) {
        if (text_.isEmpty())
            text_ = text;
    }
    // The error number and description of the statement that failed.
    void setFromDatabase(const data::Connection& connection) {
        // With no error on the connection, a default DbError supplies the number and description.
        const QList<data::DbError>& errors = connection.errors();
        const data::DbError error = errors.isEmpty() ? data::DbError() : errors.first();
        set(QString::number(error.number) + QLatin1Char('\r') + error.description);
    }
    bool isSet() const { return !text_.isEmpty(); }
    const QString& text() const { return text_; }

private:
    QString text_;
};

} // namespace

// Owns the conversion state of a single walk: the key counters, the summary context and a stack of
// LevelState, one entry per open level of the walk.
class ConversionPass::Converter {
public:
    Converter(const ConversionRequest& request, const Progress& progress,
              const NameImportSettings& settings, const data::UnitMap& units,
              data::ProjectHandle& project, WorkRowWriter& writer)
        : request_(request), progress_(progress), settings_(settings), units_(units),
          project_(project), writer_(writer) {}

    // The lambdas capture this, so the Converter must outlive every walk that uses them.
    data::WalkHooks hooks() {
        return {[this](const data::WalkPoint&) { return startOfLevel(); },
                [this](const data::WalkPoint& point) { return eachRow(point); },
                [this](const data::WalkPoint&) { return endOfLevel(); }};
    }

    const Failure& failure() const { return failure_; }

    // The rows still waiting go to the database; a failure is the conversion's failure.
    void flushRows() {
        // After a failure nothing more is written, for the reason given in finish.
        if (!failure_.isSet() && !writer_.flush())
            failure_.setFromDatabase(writer_.connection());
    }

private:
    WalkStep startOfLevel() {
        // Levels nest, because a separate sheet is walked inside the level of its parent detail.
        // Each visit therefore gets its own buffers, and the parent's pending record survives the
        // visit.
        LevelState level;
        if (const auto first = project_.firstRow()) {
            const BreakdownRow& row = project_.row(*first);
            level.firstRowLevel = row.ownKey.level;
            // A level that opens with a sheet row sends rows of any other kind to the sheet buffer
            // until an 'M' row appears.
            level.lastBuffer = isKind(row.kind, 'B') ? sheetBuffer : detailBuffer;
        }
        levels_.push_back(std::move(level));
        return WalkStep::Continue;
    }

    WalkStep eachRow(const data::WalkPoint& point) {
        // The walk fills 0 to 70 of the bar; for example, 50 rows visited of 200 shows 17. With no
        // total the bar stays at 0, and a value above 100 is not shown.
        const qint64 shown = point.total > 0 ? 70 * point.visited / point.total : 0;
        if (shown <= 100)
            progress_.setValue(int(shown), 100);
        const BreakdownRow& row = point.row();
        if (isKind(row.kind, 'S'))
            return summaryRow(row) ? WalkStep::Continue : WalkStep::End;
        // Detail rows always go to the innermost level, the one whose visit is running.
        detailRow(row, levels_.back());
        return failure_.isSet() ? WalkStep::End : WalkStep::Continue;
    }

    WalkStep endOfLevel() {
        LevelState& level = levels_.back();
        if (level.detailSeen) {
            // Both buffers are flushed in the output order of their pending rows, so the counters
            // give overflow rows keys in that same order. A buffer with nothing pending holds a
            // default WorkRow.
            std::array<int, 2> order{detailBuffer, sheetBuffer};
            if (level.buffers[sheetBuffer].row.outputOrder() <
                level.buffers[detailBuffer].row.outputOrder())
                std::swap(order[0], order[1]);
            for (const int b : order)
                flush(level, b, level.firstRowLevel);
            countDependents(level.finished);
            for (const WorkRow& row : level.finished) {
                // The first failed write stops the rest of the level; its error is kept in
                // failure_.
                if (!writer_.write(row)) {
                    failure_.setFromDatabase(writer_.connection());
                    return WalkStep::End;
                }
            }
        }
        levels_.pop_back();
        return WalkStep::Continue;
    }

    void advanceCounter(quint8 level) {
        // Levels run from 1 to 8; other codes leave every counter unchanged.
        if (level < 1 || level > 8)
            return;
        // Advancing a level clears every deeper level. Example: counters 2,3,1 with level 2 become
        // 2,4,0, so keys have no gaps.
        ++counters_[level - 1];
        for (int i = level; i < 8; ++i)
            counters_[i] = 0;
    }

    void takeKey(WorkRow& row, quint8 level) const {
        row.level = level;
        // The row takes a copy of all eight counters as they are after the last advance.
        row.path = counters_;
    }

    static void takeKinds(WorkRow& row, const BreakdownRow& source) {
        row.dataKind = source.kind;
        row.childLevel = source.childLevel;
        row.childKind = source.childKind;
        row.recordAttribute = source.recordAttribute;
        row.detailType = source.detailType;
    }

    // Summary rows

    bool summaryRow(const BreakdownRow& source) {
        // A summary row advances the counters and updates the context before it is keyed and
        // filled, so it carries its own level's code and name. It is written at once, with no line
        // count and withSearchKeys off.
        const quint8 level = source.ownKey.level;
        advanceCounter(level);
        updateContext(source);
        WorkRow row;
        takeKey(row, level);
        takeKinds(row, source);
        row.lineCount = 0;
        row.partName = text::MidAnsi(source.partName, 1, 32);
        takePriceSet(row, source);
        row.remark1 = source.remarksUpper;
        row.remark2 = source.remarksLower;
        row.context = context_;
        row.withSearchKeys = false;
        if (writer_.write(row))
            return true;
        failure_.setFromDatabase(writer_.connection());
        return false;
    }

    void updateContext(const BreakdownRow& source) {
        const quint8 level = source.ownKey.level;
        // Only levels 1 to 3 form the context; deeper summary rows leave it as it is.
        if (level < 1 || level > 3)
            return;
        const QString* code = &source.itemCode;
        QString fallback = QStringLiteral("00");
        if (level == 2)
            code = &source.accountCode;
        if (level == 3)
            code = &source.summaryCode;
        if (level != 1)
            fallback = QStringLiteral("000");
        SummaryLevel& entry = context_[level - 1];
        // A code that is not numeric is replaced. Example: a level 2 row with accountCode "A1"
        // stores "000", and a level 1 row with a blank itemCode stores "00".
        entry.code = isNumeric(*code) ? *code : fallback;
        entry.name = text::MidAnsi(source.partName, 1, 32);
        entry.lines = composeSummaryName(source.partName, source.specUpper, settings_);
        // A new summary at some level clears every deeper level, so its details don't take the
        // names of an earlier branch.
        for (int i = level; i < 3; ++i)
            context_[i] = SummaryLevel();
    }

    void takePriceSet(WorkRow& row, const BreakdownRow& source) const {
        // Only the price set picked by quantitySet (1 to 3) is copied, through priceSetIndex.
        const data::PriceSet& set = source.sets[priceSetIndex(request_.quantitySet)];
        row.quantity = set.quantity;
        row.decimals = set.decimals;
        row.unitCode = set.unitCode;
        row.unit = set.unit;
        row.unitPriceAbove = set.unitPriceCaption;
        row.unitPrice = set.unitPrice;
        row.amountAbove = set.amountCaption;
        row.amount = set.amount;
        row.sourceCodes = {set.sourceCategory, set.sourceAccount, set.sourcePart,
                           set.sourceMaterial, set.sourceSpecification};
        row.adoptedClass = set.adoptedClass;
        row.publishedMonth = set.publishedMonth;
        row.publishedPage = set.publishedPage;
    }

    // Detail rows

    void detailRow(const BreakdownRow& source, LevelState& level) {
        // Blank rows and rows whose record attribute is 'S' or 'T' are skipped. They use no buffer
        // and advance no counter.
        if (isBlankRow(source) || isKind(source.recordAttribute, 'S') ||
            isKind(source.recordAttribute, 'T'))
            return;
        int b = level.lastBuffer;
        if (isKind(source.kind, 'M'))
            b = detailBuffer;
        else if (isKind(source.kind, 'B'))
            b = sheetBuffer;
        level.lastBuffer = b;
        Buffer& buffer = level.buffers[b];
        const int f = specificationOnlyKind(source);
        bool thirdLine = false;
        // A specification-only row joins the pending record of its buffer while that record has
        // fewer than three lines. Any other row, or a fourth line, flushes the buffer and starts a
        // new record.
        if (buffer.pending && f > 0 && buffer.row.specificationLines < 3) {
            if (buffer.row.specificationLines + f > 3) {
                putThirdLine(buffer.row, source);
                thirdLine = true;
                flush(level, b, source.ownKey.level);
            }
        } else {
            flush(level, b, source.ownKey.level);
        }
        // After a flush the buffer is empty, so a specification-only row can start a record of its
        // own; countDependents then counts it as a dependent of the record before it.
        if (!buffer.pending)
            startRecord(buffer, source);
        if (f == 0)
            build(buffer, source);
        else if (thirdLine)
            continueRecord(buffer.row, source);
        else
            merge(buffer.row, source);
        level.detailSeen = true;
    }

    void startRecord(Buffer& buffer, const BreakdownRow& source) {
        // Each record advances the counters at its own level before it takes its key.
        advanceCounter(source.ownKey.level);
        buffer.row = WorkRow();
        takeKey(buffer.row, source.ownKey.level);
        takeKinds(buffer.row, source);
        buffer.row.context = context_;
        buffer.pending = true;
    }

    void flush(LevelState& level, int b, quint8 levelCode) {
        Buffer& buffer = level.buffers[b];
        // moves the pending record into finished. A buffer with nothing pending adds no row, but
        // its overflow row can still be written.
        if (buffer.pending)
            level.finished.push_back(std::move(buffer.row));
        buffer.pending = false;
        buffer.row = WorkRow();
        if (!buffer.overflowFlagged)
            return;
        buffer.overflowFlagged = false;
        // The overflow row takes the next key at levelCode, which is the level of the incoming row
        // or, at the end of a level, firstRowLevel. Its count of 1 is the marker that
        // countDependents looks for.
        advanceCounter(levelCode);
        WorkRow overflow;
        takeKey(overflow, levelCode);
        overflow.dataKind = b == sheetBuffer ? QStringLiteral("B") : QStringLiteral("M");
        overflow.recordAttribute = QStringLiteral("M");
        overflow.detailType = 2;
        overflow.ribcName = buffer.overflow;
        overflow.dependents = 1;
        overflow.context = context_;
        level.finished.push_back(std::move(overflow));
    }

    void build(Buffer& buffer, const BreakdownRow& source) {
        WorkRow& row = buffer.row;
        row.partName = source.partName;
        // When the upper name is blank, the lower name moves up to name1 and name2 stays empty.
        if (isBlank(source.nameUpper)) {
            row.name1 = source.nameLower;
        } else {
            row.name1 = source.nameUpper;
            row.name2 = source.nameLower;
        }
        const bool upper = !isBlank(source.specUpper);
        const bool lower = !isBlank(source.specLower);
        if (upper && lower)
            row.specification = {source.specUpper, source.specLower, QString()};
        else if (upper || lower)
            row.specification = {upper ? source.specUpper : source.specLower, QString(), QString()};
        row.specificationLines = int(upper) + int(lower);
        // Only the first two lines are copied here; a third line reaches ribcSpecification later
        // through setSpecificationLine.
        row.ribcSpecification = {row.specification[0], row.specification[1], QString()};
        takePriceSet(row, source);
        row.remark1 = source.remarksUpper;
        row.remark2 = source.remarksLower;
        row.context = context_;
        applyRounding(row);
        // A detail row whose child is a separate sheet always gets quantity 1 and unit 式. This
        // runs after the rounding, so it overrides the rounded quantity; the amount keeps its
        // computed value.
        if (isKind(source.kind, 'M') && isKind(source.childKind, 'B')) {
            row.quantity = Money::fromInteger(1);
            row.unit = QStringLiteral("式");
        }
        row.ribcUnit = units_.ribcUnitOf(text::TrimSpaces(row.unit));
        const DetailName name =
            composeDetailName(source.partName, source.nameUpper, source.nameLower, settings_);
        row.ribcName = {name[0], name[1], name[2]};
        // composeDetailName gives six lines. The first three are the record's name, and any filled
        // line among the last three makes flush write an overflow row.
        buffer.overflow = {name[3], name[4], name[5]};
        buffer.overflowFlagged = std::any_of(buffer.overflow.begin(), buffer.overflow.end(),
                                             [](const QString& line) { return !isBlank(line); });
    }

    void applyRounding(WorkRow& row) {
        // Only quantities with 3 decimals are changed: they are rounded to 2 with the requested
        // rounding, and the amount is worked out again from the rounded quantity and the unit
        // price.
        if (row.decimals != 3)
            return;
        row.decimals = 2;
        row.quantity = roundQuantity(row.quantity, request_.rounding);
        const auto amount = amountOf(row.quantity, row.unitPrice);
        // When amountOf gives no value, the conversion fails; eachRow sees the failure and the
        // pass stops.
        if (amount)
            row.amount = *amount;
        else
            failure_.set(QStringLiteral("6\rオーバーフローしました。"));
    }

    static void setSpecificationLine(WorkRow& row, int index, const QString& line) {
        // Keeps the shown specification and its RIBC copy in step.
        row.specification[index] = line;
        row.ribcSpecification[index] = line;
    }

    void merge(WorkRow& row, const BreakdownRow& source) const {
        const int used = row.specificationLines;
        if (!isBlank(source.specUpper) && !isBlank(source.specLower)) {
            setSpecificationLine(row, used == 0 ? 0 : 1, source.specUpper);
            setSpecificationLine(row, used == 0 ? 1 : 2, source.specLower);
            row.specificationLines = std::min(used + 2, 3);
        } else {
            setSpecificationLine(row, used,
                                 isBlank(source.specUpper) ? source.specLower : source.specUpper);
            row.specificationLines = std::min(used + 1, 3);
        }
        // The context is refreshed, so the record takes the summary names current when its last
        // line arrived.
        row.context = context_;
    }

    static void putThirdLine(WorkRow& row, const BreakdownRow& source) {
        setSpecificationLine(row, 2,
                             isBlank(source.specUpper) ? source.specLower : source.specUpper);
        row.specificationLines = 3;
    }

    static void continueRecord(WorkRow& row, const BreakdownRow& source) {
        // Continues the lower half of the row that overflowed the previous record.
        setSpecificationLine(row, 0, source.specLower);
        row.specificationLines = 1;
    }

    const ConversionRequest& request_;
    const Progress& progress_;
    const NameImportSettings& settings_;
    const data::UnitMap& units_;
    data::ProjectHandle& project_;
    WorkRowWriter& writer_;
    // One counter per level, shared by every open level; a row's key is the whole array.
    std::array<qint16, 8> counters_{};
    // Code, name and lines of the current summary levels 1 to 3, copied into each row.
    SummaryContext context_;
    // One entry per level being walked; back() is the innermost.
    std::vector<LevelState> levels_;
    Failure failure_;
};

namespace {

bool writeChosenMasters(data::Connection& work, const QList<qint16>& chosen) {
    // Inserts one row per code in the order given, and stops at the first failed insert.
    for (const qint16 code : chosen) {
        if (!work.execute(QStringLiteral("INSERT INTO 分類設定TBL (分類コード) VALUES (?)"),
                          {code}))
            return false;
    }
    return true;
}

// The part of the conversion that runs with the project open and the work connection open.
bool convertOpenProject(const ConversionRequest& request, Prompter& prompter,
                        const Progress& progress, data::ProjectHandle& project,
                        ConversionOutcome& outcome) {
    data::Connection& work = data::workConnection();
    ConversionPass pass(request, progress, project, work);
    pass.start();
    // Without the unit pairs or the settings, finish reports the load error and nothing is
    // written.
    if (!pass.ready())
        return pass.finish(prompter);
    if (!work.transaction()) {
        data::ReportDatabaseErrors(work);
        return false;
    }
    const data::WalkResult walk = data::walkProject(project, pass.hooks());
    // The count is read before finish, so it does not include the rows that flushRows writes.
    outcome.rowsWritten = pass.rowsWritten();
    bool converted = pass.finish(prompter);
    // A read failure of the walk is reported only when the pass has no failure of its own, so the
    // user sees one message.
    if (converted && walk.outcome == data::WalkOutcome::Failed) {
        prompter.inform(messages::cannotReadBreakdown(project.failure()), MessageIcon::Error);
        converted = false;
    }
    if (!converted) {
        work.rollback();
        return false;
    }
    if (!work.commit()) {
        data::ReportDatabaseErrors(work);
        return false;
    }
    // Codes are assigned only after the commit, as a separate step on the committed rows.
    return assignChosenCodes(request, prompter, progress);
}

} // namespace

struct ConversionPass::Loaded {
    // The members are filled in order by start; the first empty one shows which load failed.
    std::optional<data::UnitMap> units;
    std::optional<NameImportSettings> settings;
    std::optional<WorkRowWriter> writer;
};

ConversionPass::ConversionPass(const ConversionRequest& request, const Progress& progress,
                               data::ProjectHandle& project, data::Connection& work)
    : request_(request), progress_(progress), project_(project), work_(work),
      loaded_(std::make_unique<Loaded>()) {}

ConversionPass::~ConversionPass() = default;

void ConversionPass::start() {
    // Each load depends on the one before it. If one fails, converter_ stays null and ready() is
    // false.
    loaded_->units = data::UnitMap::load(data::masterConnection());
    if (!loaded_->units)
        return;
    loaded_->settings = loadNameImportSettings(data::managementConnection());
    if (!loaded_->settings)
        return;
    loaded_->writer.emplace(work_);
    converter_ = std::make_unique<Converter>(request_, progress_, *loaded_->settings,
                                             *loaded_->units, project_, *loaded_->writer);
}

data::WalkHooks ConversionPass::hooks() {
    // A pass that could not start adds no hooks to the walk.
    if (!converter_)
        return {};
    // After a failure the walk goes on for the passes that share it; this one stops.
    auto untilFailure = [this](std::function<WalkStep(const data::WalkPoint&)> hook) {
        return [this, hook = std::move(hook)](const data::WalkPoint& point) {
            if (!converter_->failure().isSet())
                hook(point);
            // The hook always returns Continue so other passes keep walking. Once this pass has
            // failed, its hooks are skipped, including endOfLevel.
            return WalkStep::Continue;
        };
    };
    data::WalkHooks own = converter_->hooks();
    return {untilFailure(std::move(own.startOfLevel)), untilFailure(std::move(own.eachRow)),
            untilFailure(std::move(own.endOfLevel))};
}

bool ConversionPass::finish(Prompter& prompter) {
    // These errors come from the loads in start, so finish must be called after start.
    if (!loaded_->units) {
        data::ReportDatabaseErrors(data::masterConnection());
        return false;
    }
    if (!loaded_->settings) {
        data::ReportDatabaseErrors(data::managementConnection());
        return false;
    }
    converter_->flushRows();
    // A failed write has ended the transaction on some servers: nothing more may be written.
    if (converter_->failure().isSet()) {
        prompter.inform(converter_->failure().text(), MessageIcon::Error);
        return false;
    }
    // The chosen masters go into the same transaction as the rows.
    if (!writeChosenMasters(work_, request_.chosenMasters)) {
        data::ReportDatabaseErrors(work_);
        return false;
    }
    return true;
}

qint64 ConversionPass::rowsWritten() const {
    return loaded_->writer ? loaded_->writer->written() : 0;
}

bool assignChosenCodes(const ConversionRequest& request, Prompter& prompter,
                       const Progress& progress) {
    data::Connection& work = data::workConnection();
    // With no masters chosen, no codes are assigned and the step succeeds.
    if (request.chosenMasters.isEmpty() ||
        assignCodes(data::masterConnection(), work, request.chosenMasters, progress))
        return true;
    Failure failure;
    // assignCodes leaves its error on the connection that failed, so the work connection is
    // reported if it has errors, and the master connection otherwise.
    failure.setFromDatabase(work.errors().isEmpty() ? data::masterConnection() : work);
    prompter.inform(failure.text(), MessageIcon::Error);
    return false;
}

ConversionOutcome convertProject(const ConversionRequest& request, Prompter& prompter,
                                 const Progress& progress) {
    progress.setCaption(messages::convertCaption);
    progress.setValue(0, 100);
    ConversionOutcome outcome;
    data::ProjectHandle project;
    // The columns must be set before the project is opened.
    project.readOnlyColumns(importedBreakdownColumns());
    if (!project.openProject(request.projectDatabase)) {
        prompter.inform(messages::cannotOpenProject(project.failure()), MessageIcon::Error);
        return outcome;
    }
    // If the work database does not open, its errors are reported and outcome.ok stays false.
    if (!data::OpenWorkConnection(request.workDatabase)) {
        data::ReportDatabaseErrors(data::workConnection());
    } else {
        outcome.ok = convertOpenProject(request, prompter, progress, project, outcome);
    }
    // Once the project is open, both it and the work connection are closed on every path.
    data::CloseWorkConnection();
    project.closeProject();
    return outcome;
}

} // namespace zelbor::import
