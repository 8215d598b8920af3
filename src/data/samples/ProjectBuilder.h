#pragma once

#include "data/Breakdown.h"
#include "data/Connection.h"

#include <QDateTime>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <optional>

// Making project databases the way the host system leaves them: the database on the server,
// its entry in the host's project list, and breakdown rows with consistent hierarchy keys.
// The demo, the project generator and the tests build their projects with these.
namespace zelbor::data::samples {

// The texts of a breakdown item: what a detail row shows and what a conversion row matches.
struct ItemText {
    QString partName;  // 部位名
    QString nameUpper; // 名称上
    QString nameLower; // 名称下
    QString specUpper; // 摘要上
    QString specLower; // 摘要下
    QString specThird; // a third specification line, written as a continuation row
    QString unit;

    bool operator==(const ItemText&) const = default;
};

// A summary row of level 1 (種目), 2 (科目) or 3 (集計); the code goes to the level's column.
BreakdownRow summaryRow(quint8 level, const QString& partName, const QString& code = {});

// A detail row with the same quantity and unit in all three sets and a unit price per set
// (set 2 at 95 %, set 3 at 80 % of set 1, whole yen); amounts are quantity × unit price cut to
// whole yen. 小数表現 is `decimals`.
BreakdownRow detailRow(const ItemText& text, Money quantity, quint8 decimals, Money unitPrice);
// The same from decimal texts ("420.125", "8500"); 小数表現 is the number of decimals written.
BreakdownRow detailRow(const ItemText& text, const QString& quantity, const QString& unitPrice);

// Makes the row one 式 priced at the amounts of the three sets.
void setLumpSum(BreakdownRow& row, const std::array<Money, 3>& amounts);

// A row that only continues the 摘要 lines of the detail row before it.
BreakdownRow specificationRow(const QString& upper, const QString& lower = {});
BreakdownRow blankRow();
// A total line: レコード属性 "S" (小計) or "T" (合計).
BreakdownRow totalRow(const QString& attribute, const QString& caption, Money amount = {});

// Rows of one project in tree form; keys and the parents' 下階層区分 and 下階層データ種別 follow
// from where a row is added.
class BreakdownTree {
public:
    using Node = qsizetype;
    static constexpr Node top = -1;

    // Adds `row` as the next child of `parent` (numbered in the order added) at 出力順
    // `position`. The parent's 下階層区分 and 下階層データ種別 are set from its first child.
    Node add(Node parent, qint16 position, BreakdownRow row);

    BreakdownRow& row(Node node) { return rows_[node]; }
    const QList<BreakdownRow>& rows() const { return rows_; }

    // Summary rows and separate-sheet parents become one 式 whose amount is the sum of their
    // children's detail amounts (totals and blank rows not counted).
    void rollUpAmounts();

private:
    QList<BreakdownRow> rows_;
    QList<Node> parents_;
    QList<qint16> children_;
    qint16 topChildren_ = 0;
};

// Writes rows into 内訳明細 with one prepared statement.
class BreakdownWriter {
public:
    explicit BreakdownWriter(Connection& project);
    bool write(const BreakdownRow& row);
    QString error() const;

private:
    Connection& project_;
    std::optional<QSqlQuery> insert_;
};

// Writes all rows in one transaction.
bool writeBreakdown(Connection& project, const QList<BreakdownRow>& rows, QString* error);

// "ZTK3SVUN\UN\DATA\" (ZTK4SVUN for Ver.4 of the host), followed by `subfolder` and "\" when
// one is given. nullopt when the subfolder is not a plain relative folder name.
std::optional<QString> dataFolderFor(const QString& subfolder = {});

// Creates the project database "C30_" + name (C40_ for Ver.4) in the data folder of the
// session's server and attaches it. Refused when the name is no valid database name, holds an
// apostrophe, or the database or its files exist.
bool createProjectDatabase(const QString& projectName, const QString& dataFolder, QString* error);

// Adds the project to the host's project list (DATATBL of the host user database).
bool listProject(const QString& projectName, const QDateTime& updated, const QString& dataFolder,
                 QString* error);

} // namespace zelbor::data::samples
