#pragma once

#include "data/Users.h"
#include "platform/Interaction.h"

#include <QList>
#include <QString>
#include <optional>

// The lock steps the master windows share: each test, take or release shows its window's
// message when it is refused, through the caller's prompter.
namespace zelbor::masters {

namespace lockmessage {
inline const QString nameMasterInUse = QStringLiteral("複合単価名称ﾏｽﾀｰは他ﾕｰｻﾞｰが使用中です.");
inline const QString nameMasterLockFailed = QStringLiteral("複合単価名称ﾏｽﾀｰのﾛｯｸに失敗しました.");
inline const QString nameMasterUnlockFailed =
    QStringLiteral("複合単価名称ﾏｽﾀｰのﾛｯｸ解除に失敗しました.");
inline const QString databaseLockFailed = QStringLiteral("データベース状況のロックに失敗しました.");
inline const QString databaseUnlockFailed =
    QStringLiteral("データベース状況のアンロックに失敗しました.");
inline const QString unitMasterInUse = QStringLiteral("単位ﾏｽﾀｰは他ﾕｰｻﾞｰが使用中です.");
inline const QString conversionUnlockFailed =
    QStringLiteral("複合単価名称ﾏｽﾀｰのｱﾝﾛｯｸに失敗しました.");
} // namespace lockmessage

// False, after the message, when another user holds a record of group 66 on the name master.
bool NameMasterIsFree(qint16 masterCode, Prompter& prompter);

// The conversion master editor's test: false, after the same message, when another user imports
// into, deletes, classifies or links the name master. Others editing its conversion rows do not
// count: two users may edit different classifications of one name master.
bool NameMasterIsFreeForEditing(qint16 masterCode, Prompter& prompter);

// The conversion master editor's record (status 71) on a name master and a classification.
enum class ConversionLock {
    Taken,
    Refused, // another user holds the classification or the name master, or it is gone
    Failed,  // the record could not be written; the one held before is still held
};
// `held` is the classification whose record the editor holds, if any; `classificationName` is
// what the refusal names.
ConversionLock TakeConversionLock(qint16 masterCode, qint32 classification,
                                  const QString& classificationName, std::optional<qint32> held,
                                  Prompter& prompter);
// Gives back the editor's records, whatever classification they name.
bool ReleaseConversionLock(Prompter& prompter);

// Takes the record of the status on the name masters when no other user holds a record of
// group 66 on any of them, as one step; a refusal or failure is told.
data::LockOutcome TakeNameMasterLocksIfFree(qint16 status, const QList<qint16>& masterCodes,
                                            Prompter& prompter);
// Gives back every record of the status on the conversion master database.
bool ReleaseNameMasterLock(qint16 status, Prompter& prompter);

// The record a master window holds while it is open (status 64, whole database): taken at load,
// released at close. A failure is told and the window carries on.
bool TakeWindowLock(const QString& database, Prompter& prompter);
bool ReleaseWindowLock(const QString& database, Prompter& prompter);

// The record of a window that works on the whole database, taken only when no other user holds
// any record on it, as one step; a refusal or failure is told.
data::LockOutcome TakeWindowLockIfFree(const QString& database, const QString& inUseMessage,
                                       Prompter& prompter);

} // namespace zelbor::masters
