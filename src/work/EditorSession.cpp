#include "work/EditorSession.h"

#include "data/Connections.h"
#include "data/Users.h"
#include "text/TextUtil.h"
#include "work/WorkDataList.h"

#include <QSqlError>
#include <QSqlQuery>

namespace zelbor::work {

bool openEditorSession(const QString& workDatabase, Prompter& prompter) {
    if (data::OpenWorkConnection(workDatabase))
        return true;
    const data::DbError error = data::workConnection().errors().value(0);
    prompter.inform(error.description.isEmpty() ? workDatabase : error.description,
                    MessageIcon::Error);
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
    return prompter.confirm(
        QStringLiteral("変更を保存できませんでした。保存しないで終了しますか？"),
        MessageIcon::Question, MessageAnswer::No);
}

QString levelInUseMessage(const QStringList& names) {
    QString message;
    for (const QString& name : names)
        message += QStringLiteral("「") + text::trimTrailingBlanks(name) + QStringLiteral("」\r");
    return message + QStringLiteral("は他ﾕｰｻﾞｰが編集中です.");
}

LevelLock TakeEditingLevel(const QString& workDatabase, const ChosenLevel& chosen,
                           const QString& heldLevel, Prompter& prompter) {
    const qint16 editing = data::lockstatus::importing;
    const QString level = chosen.hasDetails ? chosen.key : QString();
    if (chosen.hasDetails) {
        const qint32 inUse = data::IsLockedByOthers(workDatabase, editing, level);
        if (inUse == 1) {
            prompter.inform(levelInUseMessage(chosen.names), MessageIcon::Information);
            return LevelLock::Refused;
        }
        if (inUse != 0) {
            prompter.inform(messages::workDataLockFailed, MessageIcon::Error);
            return LevelLock::Refused;
        }
    }
    if (data::TakeLock(workDatabase, editing, level))
        return LevelLock::Taken;
    prompter.inform(messages::workDataLockFailed, MessageIcon::Error);
    // Taking a record replaces the one held before, so that one may be gone too.
    if (data::TakeLock(workDatabase, editing, heldLevel))
        return LevelLock::Failed;
    return LevelLock::Lost;
}

bool WorkbookOutputAllowed(const QString& workDatabase, Prompter& prompter) {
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
        if (!query->value(0).isNull())
            codes.append(text::NullToInt(query->value(0)));
    }
    if (query->lastError().isValid()) {
        work.addError(data::dberror::fromSql(query->lastError()));
        return std::nullopt;
    }
    return codes;
}

} // namespace zelbor::work
