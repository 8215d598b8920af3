#include "masters/MasterLocks.h"

#include "data/Connections.h"
#include "data/Session.h"
#include "data/Users.h"
#include "masters/ConversionRecords.h"
#include "masters/MasterSupport.h"
#include "masters/NameMasters.h"

namespace zelbor::masters {

bool NameMasterIsFree(qint16 masterCode, Prompter& prompter) {
    if (data::IsLockedByOthers(data::names::conversionMaster, data::lockstatus::nameMasterGroup,
                               QString::number(masterCode)) != 1)
        return true;
    prompter.inform(lockmessage::nameMasterInUse, MessageIcon::Information);
    return false;
}

bool NameMasterIsFreeForEditing(qint16 masterCode, Prompter& prompter) {
    using namespace data::lockstatus;
    for (const qint16 status :
         {fillingNameMaster, deletingNameMaster, classifyingNameMaster, linkingNameMaster}) {
        if (data::IsLockedByOthers(data::names::conversionMaster, static_cast<quint8>(status),
                                   QString::number(masterCode)) == 1) {
            prompter.inform(lockmessage::nameMasterInUse, MessageIcon::Information);
            return false;
        }
    }
    return true;
}

namespace {

QString conversionLevel(qint16 masterCode, qint32 classification) {
    return QString::number(masterCode) + QLatin1Char(',') + QString::number(classification);
}

bool nameMasterExists(qint16 masterCode, Prompter& prompter) {
    const auto found = ReadNameMaster(masterCode);
    if (!found) {
        prompter.inform(databaseErrorText(data::masterConnection(), QStringLiteral(" ")),
                        MessageIcon::Error);
        return false;
    }
    if (found->has_value())
        return true;
    prompter.inform(nameMasterGone, MessageIcon::Information);
    return false;
}

} // namespace

ConversionLock TakeConversionLock(qint16 masterCode, qint32 classification,
                                  const QString& classificationName, std::optional<qint32> held,
                                  Prompter& prompter) {
    const QString& database = data::names::conversionMaster;
    const qint16 editing = data::lockstatus::editingConversions;
    if (data::IsLockedByOthers(database, static_cast<quint8>(editing),
                               conversionLevel(masterCode, classification)) == 1) {
        prompter.inform(QStringLiteral("「") + classificationName +
                            QStringLiteral("」 は他ﾕｰｻﾞｰが編集中です."),
                        MessageIcon::Information);
        return ConversionLock::Refused;
    }
    if (!NameMasterIsFreeForEditing(masterCode, prompter) ||
        !nameMasterExists(masterCode, prompter))
        return ConversionLock::Refused;
    if (data::TakeLock(database, editing, conversionLevel(masterCode, classification)))
        return ConversionLock::Taken;
    prompter.inform(lockmessage::nameMasterLockFailed, MessageIcon::Error);
    // Taking a record replaces the one held before, so that one may be gone too.
    if (!held || data::TakeLock(database, editing, conversionLevel(masterCode, *held)))
        return ConversionLock::Failed;
    return ConversionLock::Lost;
}

bool ReleaseConversionLock(Prompter& prompter) {
    if (data::ReleaseLock(data::names::conversionMaster, data::lockstatus::editingConversions))
        return true;
    prompter.inform(lockmessage::conversionUnlockFailed, MessageIcon::Error);
    return false;
}

bool TakeNameMasterLock(qint16 status, qint16 masterCode, Prompter& prompter) {
    if (data::TakeLock(data::names::conversionMaster, status, QString::number(masterCode)))
        return true;
    prompter.inform(lockmessage::nameMasterLockFailed, MessageIcon::Error);
    return false;
}

bool ReleaseNameMasterLock(qint16 status, Prompter& prompter) {
    if (data::ReleaseLock(data::names::conversionMaster, status))
        return true;
    prompter.inform(lockmessage::nameMasterUnlockFailed, MessageIcon::Error);
    return false;
}

bool TakeWindowLock(const QString& database, Prompter& prompter) {
    if (data::TakeLock(database, data::lockstatus::usingProgram, QString()))
        return true;
    prompter.inform(lockmessage::databaseLockFailed, MessageIcon::Error);
    return false;
}

bool ReleaseWindowLock(const QString& database, Prompter& prompter) {
    if (data::ReleaseLock(database, data::lockstatus::usingProgram))
        return true;
    prompter.inform(lockmessage::databaseUnlockFailed, MessageIcon::Error);
    return false;
}

bool DatabaseIsFree(const QString& database, const QString& inUseMessage, Prompter& prompter) {
    if (data::IsLockedByOthers(database, 0, QString()) != 1)
        return true;
    prompter.inform(inUseMessage, MessageIcon::Information);
    return false;
}

} // namespace zelbor::masters
