#pragma once

#include "platform/Interaction.h"

#include <QString>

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
} // namespace lockmessage

// False, after the message, when another user holds a record of group 66 on the name master.
bool NameMasterIsFree(qint16 masterCode, Prompter& prompter);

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
