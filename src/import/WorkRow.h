#pragma once

#include "data/Money.h"
#include "import/NameComposer.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace zelbor::data {
class Connection;
}

// One row of 変換ワークTBL as the conversion builds it, and the statement that writes it.
namespace zelbor::import {

// The names and codes of the summary levels above a row (種目, 科目, 集計).
struct SummaryLevel {
    QString code;
    QString name;
    SummaryName lines;
};
using SummaryContext = std::array<SummaryLevel, 3>;

struct WorkRow {
    // Own key: level code and path; the parent key and 出力順 follow from them.
    quint8 level = 0;
    std::array<qint16, 8> path{};

    QString dataKind;
    quint8 childLevel = 0; // 下階層区分
    QString childKind;     // 下階層データ種別
    QString recordAttribute;
    quint8 detailType = 0;
    int lineCount = 3; // 行数

    QString partName;
    QString name1;
    QString name2;
    std::array<QString, 3> specification{}; // 摘要１ … ３
    int specificationLines = 0;             // lines of 摘要 in use, 0 to 3

    data::Money quantity;
    quint8 decimals = 0; // 小数表現
    quint8 unitCode = 0;
    QString unit;
    QString unitPriceAbove; // 単価上
    data::Money unitPrice;
    QString amountAbove; // 金額上
    data::Money amount;
    std::array<QString, 5> sourceCodes{}; // 単種目, 単科目, 単部位, 単材料, 単摘要
    quint8 adoptedClass = 0;              // 採用単区分
    QString publishedMonth;               // 掲載年月
    QString publishedPage;                // 掲載頁
    QString remark1;
    QString remark2;
    int dependents = 0; // 従属行数

    SummaryContext context;

    bool withSearchKeys = true; // summary rows leave the key columns empty
    QString ribcCode;
    std::array<QString, 3> ribcName{};
    std::array<QString, 3> ribcSpecification{};
    QString ribcUnit;

    qint16 outputOrder() const { return level >= 1 && level <= 8 ? path[level - 1] : 0; }
};

// Inserts rows through one prepared statement; the caller owns the transaction.
class WorkRowWriter {
public:
    explicit WorkRowWriter(data::Connection& work);
    ~WorkRowWriter();
    WorkRowWriter(const WorkRowWriter&) = delete;
    WorkRowWriter& operator=(const WorkRowWriter&) = delete;

    // False on a database error, which stays on the connection. Rows wait and go to the server
    // several at a time: flush() before the transaction ends.
    bool write(const WorkRow& row);
    bool flush();
    qint64 written() const { return written_; }
    data::Connection& connection() const { return work_; }

private:
    struct Statement;
    data::Connection& work_;
    std::unique_ptr<Statement> statement_;
    qint64 written_ = 0;
};

} // namespace zelbor::import
