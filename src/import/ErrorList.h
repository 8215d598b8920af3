#pragma once

#include "data/Money.h"
#include "platform/Interaction.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace zelbor::data {
class Connection;
}

// The findings of the project check: rows of エラーTBL in the work database and the list
// "RIBCｴﾗｰ.CSV" made from them.
namespace zelbor::import {

struct Finding {
    std::array<QString, 3> summaryNames; // 種目名称, 科目名称, 集計名称
    // 部位名, 名称, 摘要 of the detail row a separate sheet hangs from; only for its rows.
    std::optional<std::array<QString, 3>> sheetParent;
    qint16 outputOrder = 0; // 行番号
    QString partName;
    QString nameUpper;
    QString nameLower;
    QString specUpper;
    QString specLower;
    data::Money quantity;
    QString unit;
    data::Money unitPrice;
    data::Money amount;
    QString remarksUpper;
    QString remarksLower;
    QString kind;  // エラーコード１: "Q", "U" or "B"
    QString level; // エラーコード２: "W" or "E"
    QString item;
    QString message;
};

// Numbers the findings from 1 and inserts them; the caller owns the transaction.
class FindingWriter {
public:
    explicit FindingWriter(data::Connection& work);
    ~FindingWriter();
    FindingWriter(const FindingWriter&) = delete;
    FindingWriter& operator=(const FindingWriter&) = delete;

    // False on a database error, which stays on the connection.
    bool write(const Finding& finding);
    int written() const { return number_; }

private:
    struct Statements;
    data::Connection& work_;
    std::unique_ptr<Statements> statements_;
    int number_ = 0;
};

inline const QString errorListFileName = QStringLiteral("RIBCｴﾗｰ.CSV");

// The list of findings in 連番 order as the file holds it: CP932, CR LF, a header line, numbers
// bare and texts in double quotes (a quote inside doubled). nullopt on a database error.
std::optional<QByteArray> errorListCsv(data::Connection& work, const Progress& progress);

} // namespace zelbor::import
