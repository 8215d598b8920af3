/*
 * Sets up and ends the editor's hold on a work database. It opens and closes workConnection, gives
 * back this user's lockstatus::importing record, moves that record to a chosen editing level, and
 * checks other users' records before the workbook output. Every failure is told through the
 * Prompter passed in, so callers only act on the returned value. readNameMasterCodes reads
 * whatever database workConnection has open, so it belongs after a successful openEditorSession.
 */
#include "work/EditorSession.h"

#include "data/Connections.h"
#include "data/Users.h"
#include "text/TextUtil.h"
#include "work/WorkDataList.h"

#include <QSqlError>
#include <QSqlQuery>

namespace zelbor::work {

// On success the lockstatus::importing record stays held until closeEditorSession gives it back.
bool openEditorSession(const QString& workDatabase, Prompter& prompter) {
    if (data::OpenWorkConnection(workDatabase))
        return true;
    // errors().value(0) yields a default DbError when no error was recorded, and an empty
    // description falls back to showing the database name.
    const data::DbError error = data::workConnection().errors().value(0);
    prompter.inform(error.description.isEmpty() ? workDatabase : error.description,
                    MessageIcon::Error);
    // The failed connection is closed and the record given back before returning, so a failed open
    // leaves neither behind; a failed unlock gets its own message.
    data::CloseWorkConnection();
    if (!data::ReleaseLock(workDatabase, data::lockstatus::importing))
        prompter.inform(editorUnlockFailed, MessageIcon::Error);
    return false;
}

void closeEditorSession(const QString& workDatabase, Prompter& prompter) {
    data::CloseWorkConnection();
    if (!data::ReleaseLock(workDatabase, data::lockstatus::importing))
        prompter.inform(editorUnlockFailed, MessageIcon::Error);
}

bool CloseWithoutSaving(Prompter& prompter) {
    // The default answer is No, so taking the default keeps the window and its unsaved changes.
    return prompter.confirm(
        QStringLiteral("変更を保存できませんでした。保存しないで終了しますか？"),
        MessageIcon::Question, MessageAnswer::No);
}

QString levelInUseMessage(const QStringList& names) {
    QString message;
    // Each name loses its trailing blanks and stands bracketed on its own CR-ended line; names "A
    // " and "B" give 「A」CR「B」CR and then the closing text.
    for (const QString& name : names)
        message += QStringLiteral("「") + text::trimTrailingBlanks(name) + QStringLiteral("」\r");
    return message + QStringLiteral("は他ﾕｰｻﾞｰが編集中です.");
}

LevelLock TakeEditingLevel(const QString& workDatabase, const ChosenLevel& chosen,
                           Prompter& prompter) {
    const qint16 editing = data::lockstatus::importing;
    const QString level = chosen.hasDetails ? chosen.key : QString();
    // A level without detail lines is nobody's to edit alone: it is taken without a test.
    const data::LockOutcome outcome =
        chosen.hasDetails
            ? data::TakeLockIfFree({workDatabase, editing, level},
                                   data::LockConflict::heldByOthers(workDatabase, editing, level))
            : (data::TakeLock(workDatabase, editing, level) ? data::LockOutcome::Taken
                                                            : data::LockOutcome::Failed);
    // TakeLockIfFree tests and takes in one call. InUse means another user holds the level, and
    // any other outcome not Taken counts as a failure to write the record.
    if (outcome == data::LockOutcome::Taken)
        return LevelLock::Taken;
    if (outcome == data::LockOutcome::InUse) {
        prompter.inform(levelInUseMessage(chosen.names), MessageIcon::Information);
        return LevelLock::Refused;
    }
    prompter.inform(messages::workDataLockFailed, MessageIcon::Error);
    return LevelLock::Failed;
}

bool WorkbookOutputAllowed(const QString& workDatabase, Prompter& prompter) {
    // Status 0 and an empty level are passed, and any nonzero result blocks the output.
    if (data::IsLockedByOthers(workDatabase, 0, QString()) == 0)
        return true;
    prompter.inform(messages::workDataInUse, MessageIcon::Information);
    return false;
}

std::optional<QList<qint32>> readNameMasterCodes() {
    data::Connection& work = data::workConnection();
    auto query = work.select(QStringLiteral("SELECT 分類コード FROM 分類設定TBL"));
    if (!query)
        return std::nullopt;
    QList<qint32> codes;
    while (query->next()) {
        // Null codes are skipped rather than read as a number.
        if (!query->value(0).isNull())
            codes.append(text::NullToInt(query->value(0)));
    }
    // An error while stepping through the rows is recorded on workConnection and discards the
    // codes already read, so callers never get a partial list.
    if (query->lastError().isValid()) {
        work.addError(data::dberror::fromSql(query->lastError()));
        return std::nullopt;
    }
    return codes;
}

} // namespace zelbor::work
