/*
 * Writes the breakdown exchange workbook from the 変換ワークTBL records of kinds B and M on
 * workConnection. WriteExchangeWorkbook counts them, opens the host's template, has fillSheet
 * write a header row and one row per selected record, and saves the copy at the chosen path.
 * RowSelection decides record by record whether a row is written, skipped, or only remembered as
 * the breakdown parent for the B rows after it. SheetCells takes every cell write, so the first
 * writer failure stops the rest. The checks run first and the save runs last, so a refusal or
 * error returns before the output file is touched.
 */
#include "work/ExchangeWorkbook.h"

#include "data/Connections.h"
#include "data/Money.h"
#include "data/Session.h"
#include "platform/FileServices.h"
#include "platform/xls/XlsTemplateWriter.h"
#include "shell/OutputFolder.h"
#include "text/PathUtil.h"
#include "text/TextUtil.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <array>
#include <optional>

namespace zelbor::work {

namespace xls = platform::xls;
using data::Money;
using text::TrimSpaces;

namespace {

// One header per sheet column, A to AM, written on row 0; the list's size sets how many header
// cells fillSheet writes.
const QStringList headerTexts = {
    QStringLiteral("種目名称1行目"),
    QStringLiteral("種目名称2行目"),
    QStringLiteral("種目名称3行目"),
    QStringLiteral("科目名称1行目"),
    QStringLiteral("科目名称2行目"),
    QStringLiteral("科目名称3行目"),
    QStringLiteral("中科目名称1行目"),
    QStringLiteral("中科目名称2行目"),
    QStringLiteral("中科目名称3行目"),
    QStringLiteral("別紙細目名称1行目"),
    QStringLiteral("別紙細目名称2行目"),
    QStringLiteral("別紙細目名称3行目"),
    QStringLiteral("別紙摘要名称1行目"),
    QStringLiteral("別紙摘要名称2行目"),
    QStringLiteral("別紙摘要名称3行目"),
    QStringLiteral("別紙明細番号"),
    QStringLiteral("細目名称1行目"),
    QStringLiteral("細目名称2行目"),
    QStringLiteral("細目名称3行目"),
    QStringLiteral("摘要名称1行目"),
    QStringLiteral("摘要名称2行目"),
    QStringLiteral("摘要名称3行目"),
    QStringLiteral("単位"),
    QStringLiteral("出来形数量"),
    QStringLiteral("原設計数量"),
    QStringLiteral("変更1回設計数量"),
    QStringLiteral("変更2回設計数量"),
    QStringLiteral("変更3回設計数量"),
    QStringLiteral("変更4回設計数量"),
    QStringLiteral("変更5回設計数量"),
    QStringLiteral("変更6回設計数量"),
    QStringLiteral("変更7回設計数量"),
    QStringLiteral("変更8回設計数量"),
    QStringLiteral("変更9回設計数量"),
    QStringLiteral("変更10回設計数量"),
    QStringLiteral("コード"),
    QStringLiteral("単価"),
    QStringLiteral("備考1"),
    QStringLiteral("備考2"),
};

// Sheet columns, counted from 0 (A = 0).
constexpr int columnLevelNames = 0;      // A to I: 種目, 科目, 集計 names, three lines each
constexpr int columnParentNames = 9;     // J to O: the breakdown parent's RIBC names
constexpr int columnParentNumber = 15;   // P
constexpr int columnRibcNames = 16;      // Q to V: RIBC細目名称 and RIBC摘要名称
constexpr int columnRibcUnit = 22;       // W
constexpr int columnDoneQuantity = 23;   // X
constexpr int columnDesignQuantity = 24; // Y
// Columns 25 to 34 have headers for the ten changed design quantities but get no cells, so they
// stay empty.
constexpr int columnCode = 35;           // AJ
constexpr int columnPrice = 36;          // AK
constexpr int columnRemark1 = 37;        // AL
constexpr int columnRemark2 = 38;        // AM

// The column order must match Field. RowSelection counts subordinate records by position after
// their head, so it relies on this hierarchy order.
const QString selectRecords =
    QStringLiteral("SELECT データ種別, 下階層データ種別, 従属行数, "
                   "種目名称１, 種目名称２, 種目名称３, 科目名称１, 科目名称２, 科目名称３, "
                   "集計名称１, 集計名称２, 集計名称３, "
                   "RIBC細目名称１, RIBC細目名称２, RIBC細目名称３, "
                   "RIBC摘要名称１, RIBC摘要名称２, RIBC摘要名称３, RIBC単位名称, "
                   "数量, RIBCコード, 単価, 備考１, 備考２ "
                   "FROM 変換ワークTBL WHERE データ種別 = ? OR データ種別 = ? "
                   "ORDER BY 第１階層１, 第２階層１, 第３階層１, 第４階層１, 第５階層１, "
                   "第６階層１, 第７階層１, 第８階層１");
// Selects the same kinds as selectRecords, so the count matches the records the fill reads and
// serves as the progress total.
const QString countRecords =
    QStringLiteral("SELECT COUNT(*) FROM 変換ワークTBL WHERE データ種別 = ? OR データ種別 = ?");

// Positions in selectRecords.
enum Field {
    Kind,
    ChildKind,
    Dependents,
    // LevelNames spans positions 3 to 11 and RibcNames 12 to 17; RibcUnit is 18, and Quantity to
    // Remark2 are 19 to 23, as in the select list.
    LevelNames, // nine
    RibcNames = LevelNames + 9,
    RibcUnit = RibcNames + 6,
    Quantity,
    Code,
    Price,
    Remark1,
    Remark2,
};

struct Record {
    QString kind;
    std::optional<QString> childKind; // nullopt for null
    int dependents = 0;
    std::array<QString, 9> levelNames;
    std::array<QString, 6> ribcNames; // RIBC細目名称１ … ３, RIBC摘要名称１ … ３
    QString ribcUnit;
    Money quantity;
    QString code;
    Money price;
    QString remark1;
    QString remark2;

    // Texts are trimmed when read, so a code of only spaces counts as none.
    bool hasCode() const { return !code.isEmpty(); }
};

// Trimming turns blank database texts into empty ones, which leave their cells empty.
QString text(const QSqlQuery& query, int field) {
    return TrimSpaces(query.value(field).toString());
}

Record readRecord(const QSqlQuery& query) {
    Record record;
    record.kind = text(query, Kind);
    // A null child kind stays nullopt, which RowSelection skips, while an empty one marks a detail
    // record.
    if (!query.isNull(ChildKind))
        record.childKind = text(query, ChildKind);
    record.dependents = query.value(Dependents).toInt();
    for (int i = 0; i < 9; ++i)
        record.levelNames[i] = text(query, LevelNames + i);
    for (int i = 0; i < 6; ++i)
        record.ribcNames[i] = text(query, RibcNames + i);
    record.ribcUnit = text(query, RibcUnit);
    // Quantity and price are read as whole units and made into Money by Money::fromUnits.
    record.quantity = Money::fromUnits(query.value(Quantity).toLongLong());
    record.code = text(query, Code);
    record.price = Money::fromUnits(query.value(Price).toLongLong());
    record.remark1 = text(query, Remark1);
    record.remark2 = text(query, Remark2);
    return record;
}

struct BreakdownParent {
    std::array<QString, 6> ribcNames;
    QString number; // "0001", "0002", … "10000"
};

// Which records become rows. A head record with a code stands for its whole detail group, so
// the group's subordinate records are skipped; without a code every record gets its row.
class RowSelection {
public:
    enum class Action { Write, Skip, RememberParent };

    // B records take their turn against breakdownSkip_. For other records, a null child kind is
    // skipped, an empty child kind takes its turn against detailSkip_, and a child kind of B marks
    // a breakdown parent. Any other child kind is skipped.
    Action take(const Record& record) {
        if (record.kind == QLatin1String("B"))
            return takeTurn(breakdownSkip_, record);
        if (!record.childKind)
            return Action::Skip;
        if (record.childKind->isEmpty())
            return takeTurn(detailSkip_, record);
        if (*record.childKind != QLatin1String("B"))
            return Action::Skip;
        // Each breakdown parent gets the next number, zero-padded to four digits, so the third is
        // "0003". Its names and number fill J to P of the B rows that follow, and its group starts
        // with nothing to skip.
        ++breakdownCount_;
        parent_ = BreakdownParent{
            record.ribcNames, QStringLiteral("%1").arg(breakdownCount_, 4, 10, QLatin1Char('0'))};
        breakdownSkip_ = 0;
        return Action::RememberParent;
    }

    const std::optional<BreakdownParent>& parent() const { return parent_; }

private:
    // skip counts the subordinate records still to pass over. A record that finds it at zero is
    // written; when the count is at zero after the decrement, the record just taken sets the next
    // count from its dependents if it has a code. Example: a coded head with 2 dependents is
    // written and sets skip to 2. The next two records are skipped, taking it to 1 and then 0, and
    // if the second of them has no code, the record after is written.
    static Action takeTurn(int& skip, const Record& record) {
        const bool skipped = skip > 0;
        if (skipped)
            --skip;
        if (skip == 0)
            skip = record.hasCode() ? record.dependents : 0;
        return skipped ? Action::Skip : Action::Write;
    }

    // Separate counters let detail groups and breakdown groups skip independently.
    int detailSkip_ = 0;
    int breakdownSkip_ = 0;
    int breakdownCount_ = 0;
    // nullopt until the first breakdown parent; after that each new parent replaces the one held.
    std::optional<BreakdownParent> parent_;
};

// Cells of one sheet; the first failure is kept and later writes do nothing.
class SheetCells {
public:
    explicit SheetCells(xls::XlsTemplateWriter& writer) : writer_(writer) {}

    // Empty texts leave the cell empty, as a spreadsheet does with an empty value.
    void text(int row, int column, const QString& value) {
        // Once status_ is not ok, later writes are dropped, so status_ keeps the first failure.
        if (!value.isEmpty() && status_.ok())
            status_ = writer_.setText(row, column, value);
    }
    // A money value is handed over as its decimal text; the cell holds the number it reads as.
    void money(int row, int column, Money value) {
        // Money cells are written whatever their value, unlike empty texts.
        if (status_.ok())
            status_ = writer_.setNumber(row, column, value.toString().toDouble());
    }
    const xls::WorkbookStatus& status() const { return status_; }

private:
    xls::XlsTemplateWriter& writer_;
    xls::WorkbookStatus status_;
};

// J to P are filled only when a parent is passed; otherwise they stay empty.
void writeRow(SheetCells& cells, int row, const Record& record, const BreakdownParent* parent) {
    for (int i = 0; i < 9; ++i)
        cells.text(row, columnLevelNames + i, record.levelNames[i]);
    if (parent) {
        for (int i = 0; i < 6; ++i)
            cells.text(row, columnParentNames + i, parent->ribcNames[i]);
        cells.text(row, columnParentNumber, parent->number);
    }
    for (int i = 0; i < 6; ++i)
        cells.text(row, columnRibcNames + i, record.ribcNames[i]);
    cells.text(row, columnRibcUnit, record.ribcUnit);
    cells.money(row, columnDoneQuantity, record.quantity);
    // The one quantity fills both the done quantity and the original design quantity.
    cells.money(row, columnDesignQuantity, record.quantity);
    cells.text(row, columnCode, record.code);
    // A coded record gets a default-constructed Money in the price column instead of its own
    // price.
    cells.money(row, columnPrice, record.hasCode() ? Money() : record.price);
    cells.text(row, columnRemark1, record.remark1);
    cells.text(row, columnRemark2, record.remark2);
}

void showWriteFailure(Prompter& prompter, const xls::WorkbookStatus& status) {
    prompter.inform(QStringLiteral("内訳書交換書式ﾌｧｲﾙを書き込めません。\r") +
                        xls::describe(status),
                    MessageIcon::Error);
}

enum class FillResult { Filled, TooManyRows, DatabaseError, CellError };

// Writes the header and one row per record that needs one.
FillResult fillSheet(xls::XlsTemplateWriter& writer, int recordCount, const Progress& progress,
                     xls::WorkbookStatus& cellStatus) {
    data::Connection& work = data::workConnection();
    // A failed select returns DatabaseError before any cell is written, and the caller reports the
    // connection's errors.
    auto query = work.select(selectRecords, {QStringLiteral("B"), QStringLiteral("M")});
    if (!query)
        return FillResult::DatabaseError;
    SheetCells cells(writer);
    for (int column = 0; column < headerTexts.size(); ++column)
        cells.text(0, column, headerTexts[column]);
    RowSelection selection;
    // Row 0 holds the header, so data rows start at 1.
    int row = 1;
    int done = 0;
    progress.setValue(0, recordCount);
    while (query->next()) {
        const Record record = readRecord(*query);
        if (selection.take(record) == RowSelection::Action::Write) {
            // The test comes before the write, so at most maxRows - 1 records get rows under the
            // header, the limit the caller's message states.
            if (row >= xls::maxRows)
                return FillResult::TooManyRows;
            const bool breakdown = record.kind == QLatin1String("B");
            // Only B rows get the parent columns, and only once a breakdown parent has been seen.
            writeRow(cells, row++, record,
                     breakdown && selection.parent() ? &*selection.parent() : nullptr);
        }
        // Progress counts every record read, written or not, so it ends at recordCount when the
        // two counts agree.
        progress.setValue(++done, recordCount);
    }
    if (query->lastError().isValid()) {
        work.addError(data::dberror::fromSql(query->lastError()));
        return FillResult::DatabaseError;
    }
    // cellStatus is set only when the loop ends normally, and the caller reads it only for
    // CellError.
    cellStatus = cells.status();
    return cellStatus.ok() ? FillResult::Filled : FillResult::CellError;
}

bool templateOpened(xls::XlsTemplateWriter& writer, Prompter& prompter) {
    const xls::WorkbookStatus status = writer.open(ExchangeTemplatePath());
    if (status.ok())
        return true;
    prompter.inform(QStringLiteral("内訳書交換書式のﾃﾝﾌﾟﾚｰﾄﾌｧｲﾙを開けません。\r") +
                        xls::describe(status),
                    MessageIcon::Error);
    return false;
}

// Every later output is made from the template, so it must never be written over.
bool isTemplate(const QString& path) {
    // Both paths go through DriveMap::localPath and canonicalFilePath, so another spelling of the
    // template's path is still recognised.
    const QFileInfo output(platform::DriveMap::localPath(path));
    const QFileInfo templateFile(platform::DriveMap::localPath(ExchangeTemplatePath()));
    // canonicalFilePath needs an existing file, so a path that does not exist yet is never taken
    // for the template.
    return output.exists() && templateFile.exists() &&
           output.canonicalFilePath() == templateFile.canonicalFilePath();
}

} // namespace

QString DefaultExchangeWorkbookPath(const QString& workDatabase) {
    // The output folder, a backslash, the part of the database name that MidAnsi gives from
    // position 6 on, then ".XLS".
    return shell::ReadOutputFolder() + u'\\' + text::MidAnsi(workDatabase, 6, 999) +
           QStringLiteral(".XLS");
}

QString ExchangeTemplatePath() {
    // The first two positions of hostTopPath, its drive, come before the fixed template location.
    return text::MidAnsi(data::session().hostTopPath, 1, 2) +
           QStringLiteral("\\ZTK3\\UN\\SYSTEM\\内訳書交換書式.xls");
}

bool ExportExchangeWorkbook(const QString& path, Prompter& prompter, const Progress& progress) {
    // Only the folder is tested here; WriteExchangeWorkbook tests the file itself.
    if (!text::FolderOfPathExists(path)) {
        prompter.inform(
            QStringLiteral("出力先のﾌｫﾙﾀﾞが存在しません。出力先のﾌｫﾙﾀﾞを確認して下さい。"),
            MessageIcon::Error);
        return false;
    }
    return WriteExchangeWorkbook(path, prompter, progress);
}

bool WriteExchangeWorkbook(const QString& path, Prompter& prompter, const Progress& progress) {
    // This comes before the overwrite question, so the template is refused even when the person
    // would agree to replace it.
    if (isTemplate(path)) {
        prompter.inform(QStringLiteral("内訳書交換書式のﾃﾝﾌﾟﾚｰﾄﾌｧｲﾙには出力できません。"
                                       "出力ﾌｧｲﾙ名を変更して下さい。"),
                        MessageIcon::Error);
        return false;
    }
    // Any answer other than Ok leaves an existing file alone.
    if (platform::files::isFile(path) &&
        prompter.ask(
            {QStringLiteral("既に") + path + QStringLiteral("は存在します。上書きしますか？"),
             MessageIcon::Information, MessageButtons::OkCancel}) != MessageAnswer::Ok)
        return false;

    data::Connection& work = data::workConnection();
    const auto count = work.scalar(countRecords, {QStringLiteral("B"), QStringLiteral("M")});
    // A failed count is reported from the connection's errors and ends the output before the
    // template is opened.
    if (!count) {
        data::ReportDatabaseErrors(work);
        return false;
    }
    const int recordCount = count->toInt();
    // No selected records means no workbook, refused before the template is opened.
    if (recordCount == 0) {
        prompter.inform(QStringLiteral("出力ﾃﾞｰﾀがありません。"), MessageIcon::Warning);
        return false;
    }

    xls::XlsTemplateWriter writer;
    if (!templateOpened(writer, prompter))
        return false;
    xls::WorkbookStatus cellStatus;
    // Every result other than Filled returns without saving, so the file at path stays as it was.
    switch (fillSheet(writer, recordCount, progress, cellStatus)) {
    case FillResult::Filled:
        break;
    case FillResult::TooManyRows:
        prompter.inform(QStringLiteral("出力ﾃﾞｰﾀが多すぎます。内訳書交換書式ﾌｧｲﾙに出力できる明細は"
                                       "%1行までです。")
                            .arg(xls::maxRows - 1),
                        MessageIcon::Warning);
        return false;
    case FillResult::DatabaseError:
        data::ReportDatabaseErrors(work);
        return false;
    case FillResult::CellError:
        showWriteFailure(prompter, cellStatus);
        return false;
    }
    // The save is the only step that writes to path, and it runs only after every cell was
    // written.
    const xls::WorkbookStatus saved = writer.save(path);
    if (!saved.ok()) {
        showWriteFailure(prompter, saved);
        return false;
    }
    prompter.inform(QStringLiteral("内訳書交換書式ﾌｧｲﾙ出力終了"));
    return true;
}

} // namespace zelbor::work
