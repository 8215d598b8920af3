#pragma once

#include "platform/Interaction.h"

#include <QList>
#include <QStringList>
#include <optional>

// The unit master: the pairs of 単位TBL (a QUELMAR unit and the RIBC unit it stands for), kept
// in the conversion master database and edited as one list.
namespace zelbor::masters {

struct UnitPair {
    QString quelmar;
    QString ribc;
};

struct UnitMasterLists {
    QList<UnitPair> pairs;      // 単位TBL in コード order
    QStringList quelmarChoices; // the host's units (Ｓ単位)
    QStringList ribcChoices;    // RIBC単位TBL
};

// What the unit master window loads; nullopt when a query fails, its errors left on the
// connection it ran on (hostManagementConnection or masterConnection).
std::optional<UnitMasterLists> ReadUnitMaster();

// The check before the list is saved: a row with one side blank is refused with its message.
// nullopt when every row passes; else the row index and the column (0 QUELMAR, 1 RIBC) of the
// blank cell.
struct BlankUnitCell {
    int row = 0;
    int column = 0;
};
std::optional<BlankUnitCell> CheckUnitPairs(const QList<UnitPair>& rows, Prompter& prompter);

// Replaces 単位TBL with the rows that are not blank on both sides, numbered 1, 2, 3 … in list
// order, texts as they stand, in one transaction: a failure is told and keeps the old list.
bool SaveUnitPairs(const QList<UnitPair>& rows, Prompter& prompter);

} // namespace zelbor::masters
