#pragma once

#include "platform/Interaction.h"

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
    Failed,  // the record could not be written; the one held before is held again
    Lost,    // and the one held before could not be taken again: nothing is held
};
// `held` is the classification whose record the editor holds, if any; `classificationName` is
// what the refusal names.
ConversionLock TakeConversionLock(qint16 masterCode, qint32 classification,
                                  const QString& classificationName, std::optional<qint32> held,
                                  Prompter& prompter);
// Gives back the editor's records, whatever classification they name.
bool ReleaseConversionLock(Prompter& prompter);

// TakeLock / ReleaseLock on the conversion master database for one name master.
bool TakeNameMasterLock(qint16 status, qint16 masterCode, Prompter& prompter);
bool ReleaseNameMasterLock(qint16 status, Prompter& prompter);

// The record a master window holds while it is open (status 64, whole database): taken at load,
// released at close. A failure is told and the window carries on.
bool TakeWindowLock(const QString& database, Prompter& prompter);
bool ReleaseWindowLock(const QString& database, Prompter& prompter);

// The main menu's test before it opens a window that works on the whole database: false, after
// the message, when another user holds any record on it.
bool DatabaseIsFree(const QString& database, const QString& inUseMessage, Prompter& prompter);

} // namespace zelbor::masters
