#pragma once

#include "platform/Interaction.h"

#include <QList>
#include <QStringList>

namespace zelbor::data {
class Connection;
}

// Gives the rows of a work database the RIBC codes and names of the conversion master entries
// that their search keys meet.
namespace zelbor::import {

// An entry of the chosen masters takes part when some row of 変換ワークTBL (on `work`) has its
// three joined keys (名称検索用, 摘要検索用, 単位検索用). It then reaches every row whose key
// groups equal its non-blank ones: an entry without a specification codes every row of its name
// and unit, an entry without a unit every row of its name and specification. An entry whose name
// keys are blank reaches only the rows with all three keys equal. Among the entries reaching a
// row the master highest in the import window's list (smallest R4_出力順) wins, then the RIBC
// code that sorts last; the winner sets RIBC分類コード, RIBCコード and the seven RIBC texts from
// 名称TBL (empty when the code has no 名称TBL row). Rows no entry reaches keep what they had.
// The bar runs from 70 to 100. False on a database error; the error stays on the connection
// that failed.
bool assignCodes(data::Connection& master, data::Connection& work, const QList<qint16>& chosen,
                 const Progress& progress);

// The statements behind it, exposed so their plans can be checked: the temporary table of the
// entries that take part (made anew), its filling for the chosen master codes, and the update of
// a range of work rows (two values) from it.
QStringList participantTableStatements();
QString participantStatement(qsizetype chosenCount);
QString codeAssignmentStatement();

} // namespace zelbor::import
