#pragma once

#include "platform/Interaction.h"

#include <QList>

namespace zelbor::data {
class Connection;
}

// Gives the rows of a work database the RIBC codes and names of the conversion master entries
// whose joined search keys equal theirs.
namespace zelbor::import {

// For every row of 変換ワークTBL (on `work`) the entries of the chosen masters with the same
// 名称検索用, 摘要検索用 and 単位検索用 compete: the master highest in the import window's list
// (smallest R4_出力順) wins, then the RIBC code that sorts last. The winner sets RIBC分類コード,
// RIBCコード and the seven RIBC texts from 名称TBL (empty when the code has no 名称TBL row).
// Rows without a matching entry keep what they had. The bar runs from 70 to 100.
// False on a database error; the error stays on the connection that failed.
bool assignCodes(data::Connection& master, data::Connection& work, const QList<qint16>& chosen,
                 const Progress& progress);

// The update behind it, for a range of rowids (two values) and the chosen master codes; exposed
// so its plan can be checked.
QString codeAssignmentStatement(qsizetype chosenCount);

} // namespace zelbor::import
