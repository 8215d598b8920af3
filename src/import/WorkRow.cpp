/*
 * Turns each WorkRow into one insert row of 変換ワークTBL. Binder appends values in the order of
 * insertColumns, and write() walks the row's fields in exactly that order. The RowBatch inside the
 * private Statement collects the value lists and sends them to the server several at a time. A
 * write only queues its row, so the caller must call flush() before ending its transaction. Any
 * column added, removed or moved in insertColumns needs the same change at the same place in
 * write().
 */
#include "import/WorkRow.h"

#include "data/Connection.h"
#include "data/RowBatch.h"
#include "text/TextUtil.h"

#include <QSqlQuery>

namespace zelbor::import {
namespace {

// The columns in the order the conversion writes them.
const char* const insertColumns[] = {
    "階層コード１",   "第１階層１",     "第２階層１",
    "第３階層１",     "第４階層１",     "第５階層１",
    "第６階層１",     "第７階層１",     "第８階層１",
    "階層コード２",   "第１階層２",     "第２階層２",
    "第３階層２",     "第４階層２",     "第５階層２",
    "第６階層２",     "第７階層２",     "出力順",
    "データ種別",     "下階層区分",     "下階層データ種別",
    "レコード属性",   "明細タイプ",     "行数",
    "部位名",         "名称１",         "名称２",
    "摘要１",         "摘要２",         "摘要３",
    "数量",           "小数表現",       "単位コード",
    "単位",           "単価",           "単価上",
    "金額",           "金額上",         "単種目",
    "単科目",         "単部位",         "単材料",
    "単摘要",         "採用単区分",     "掲載年月",
    "掲載頁",         "備考１",         "備考２",
    "従属行数",       "種目コード",     "科目コード",
    "集計コード",     "種目名称",       "種目名称１",
    "種目名称２",     "種目名称３",     "科目名称",
    "科目名称１",     "科目名称２",     "科目名称３",
    "集計名称",       "集計名称１",     "集計名称２",
    "集計名称３",     "部位名２",       "名称１２",
    "名称２２",       "摘要１２",       "摘要２２",
    "摘要３２",       "単位２",         "名称検索用",
    "摘要検索用",     "単位検索用",     "RIBCコード",
    "RIBC細目名称１", "RIBC細目名称２", "RIBC細目名称３",
    "RIBC摘要名称１", "RIBC摘要名称２", "RIBC摘要名称３",
    "RIBC単位名称",
};

// Keeps the array's order, because RowBatch matches values to these names by position.
QStringList insertColumnNames() {
    QStringList names;
    for (const char* column : insertColumns)
        names.append(QString::fromUtf8(column));
    return names;
}

// Collects a row's values in column order.
class Binder {
public:
    explicit Binder(QVariantList& values) : values_(values) {}
    void number(qint64 value) { append(value); }
    // Money goes to the database as its integer units(), not as a decimal.
    void money(data::Money value) { append(value.units()); }
    // The system's texts are never NULL, only empty.
    void text(const QString& value) { append(value.isNull() ? QStringLiteral("") : value); }
    // The number of values appended so far, which write() checks against the column count.
    int count() const { return next_; }

private:
    void append(const QVariant& value) {
        values_.append(value);
        ++next_;
    }

    QVariantList& values_;
    int next_ = 0;
};

// Rows without search keys get a null QString here, which Binder::text then stores as an empty
// text, so every key column of such a row, concatenated ones included, ends up empty.
QString searchKey(const WorkRow& row, const QString& text) {
    return row.withSearchKeys ? text::GetSrchKey(text) : QString();
}

} // namespace

// Kept behind a unique_ptr so the header does not need RowBatch.
struct WorkRowWriter::Statement {
    explicit Statement(data::Connection& work)
        : rows(work, QStringLiteral("変換ワークTBL"), insertColumnNames()) {}
    data::RowBatch rows;
};

WorkRowWriter::WorkRowWriter(data::Connection& work)
    : work_(work), statement_(std::make_unique<Statement>(work)) {}

// Defined here, where Statement is complete, because unique_ptr cannot delete an incomplete type.
WorkRowWriter::~WorkRowWriter() = default;

bool WorkRowWriter::write(const WorkRow& row) {
    QVariantList values;
    Binder bind(values);
    // Own key: the level code, then all 8 path steps, filling 階層コード１ and 第１階層１ … 第８階層１.
    bind.number(row.level);
    for (const qint16 step : row.path)
        bind.number(step);
    // Parent key: the level code again, then the first level-1 steps with the rest zero. For
    // example, at level 3 with path {4,2,5,…}, the test i+1 < 3 passes for i = 0 and 1, giving 4,
    // 2, 0, 0, 0, 0, 0.
    bind.number(row.level);
    for (int i = 0; i < 7; ++i)
        bind.number(i + 1 < row.level ? row.path[i] : 0);
    // path[level-1], so 5 in the example above, and 0 for a level outside 1 to 8.
    bind.number(row.outputOrder());
    bind.text(row.dataKind);
    bind.number(row.childLevel);
    bind.text(row.childKind);
    bind.text(row.recordAttribute);
    bind.number(row.detailType);
    bind.number(row.lineCount);
    bind.text(row.partName);
    bind.text(row.name1);
    bind.text(row.name2);
    for (const QString& line : row.specification)
        bind.text(line);
    bind.money(row.quantity);
    bind.number(row.decimals);
    bind.number(row.unitCode);
    bind.text(row.unit);
    bind.money(row.unitPrice);
    bind.text(row.unitPriceAbove);
    bind.money(row.amount);
    bind.text(row.amountAbove);
    // The five codes fill 単種目, 単科目, 単部位, 単材料 and 単摘要, in that order.
    for (const QString& code : row.sourceCodes)
        bind.text(code);
    bind.number(row.adoptedClass);
    bind.text(row.publishedMonth);
    bind.text(row.publishedPage);
    bind.text(row.remark1);
    bind.text(row.remark2);
    bind.number(row.dependents);
    // The three codes come first (種目コード, 科目コード, 集計コード). After them comes each level's name
    // followed by its lines, matching 種目名称, 種目名称１ … before 科目名称 ….
    for (const SummaryLevel& level : row.context)
        bind.text(level.code);
    for (const SummaryLevel& level : row.context) {
        bind.text(level.name);
        for (const QString& line : level.lines)
            bind.text(line);
    }
    // Each key is computed once because it is bound twice: once in its own column (部位名２ … 単位２) and
    // once in the search columns, where 名称検索用 joins the part and name keys and 摘要検索用 joins the
    // three 摘要 keys.
    const QString partKey = searchKey(row, row.partName);
    const QString name1Key = searchKey(row, row.name1);
    const QString name2Key = searchKey(row, row.name2);
    std::array<QString, 3> specificationKeys;
    for (int i = 0; i < 3; ++i)
        specificationKeys[i] = searchKey(row, row.specification[i]);
    const QString unitKey = searchKey(row, row.unit);
    bind.text(partKey);
    bind.text(name1Key);
    bind.text(name2Key);
    for (const QString& key : specificationKeys)
        bind.text(key);
    bind.text(unitKey);
    bind.text(partKey + name1Key + name2Key);
    bind.text(specificationKeys[0] + specificationKeys[1] + specificationKeys[2]);
    bind.text(unitKey);
    bind.text(row.ribcCode);
    for (const QString& line : row.ribcName)
        bind.text(line);
    for (const QString& line : row.ribcSpecification)
        bind.text(line);
    bind.text(row.ribcUnit);
    // Only the count is checked, so the order of values still rests on matching insertColumns by
    // hand.
    Q_ASSERT(bind.count() == int(std::size(insertColumns)));
    // Counted before add(), so a row whose add() fails is still counted.
    ++written_;
    return statement_->rows.add(values);
}

bool WorkRowWriter::flush() {
    // Sends the rows still waiting in the batch; false leaves the error on the connection.
    return statement_->rows.flush();
}

} // namespace zelbor::import
