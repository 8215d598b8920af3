#pragma once

#include <QString>

namespace zelbor::data {
class Connection;
}

// Small pieces every master operation uses.
namespace zelbor::masters {

// How a conversion row is found by its keys, as the code assignment finds it: the name master
// (R3_分類コード), then the joined name keys, the joined specification keys and the unit key,
// bound in this order.
inline const QString conversionKeysMatch =
    QStringLiteral("R3_分類コード = ? "
                   "AND R3_QUELMAR部位名2 || R3_QUELMAR名称12 || R3_QUELMAR名称22 = ? "
                   "AND R3_QUELMAR摘要12 || R3_QUELMAR摘要22 || R3_QUELMAR摘要32 = ? "
                   "AND R3_QUELMAR単位2 = ?");

// True when the last statement failed only because a row with the same key exists.
bool failedOnDuplicateKey(const data::Connection& connection);

// The first error of the connection's last statement as its number, the separator and its
// description: what the master windows show when a statement fails. Taken before a rollback or
// commit, which clear the errors.
QString databaseErrorText(const data::Connection& connection, const QString& separator);

} // namespace zelbor::masters
