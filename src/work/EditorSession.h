#pragma once

#include "platform/Interaction.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the work data editor does as it opens and closes: workConnection on its work database and
// this user's status-65 record there, which the import or the selection took and handed over.
namespace zelbor::work {

inline const QString editorUnlockFailed = QStringLiteral("RIBC変換ﾜｰｸﾃﾞｰﾀのｱﾝﾛｯｸに失敗しました.");

// Opens workConnection on the database. When it cannot be opened (a data file that is no
// attached database, say), shows why, gives the record back and returns false.
bool openEditorSession(const QString& workDatabase, Prompter& prompter);

// Closes workConnection and gives back this user's status-65 records on the database, whatever
// their editing level; says so when that fails.
void closeEditorSession(const QString& workDatabase, Prompter& prompter);

// 変換ワークTBL on workConnection in key order, one list of texts a row: データ種別, 部位名,
// 名称１, 摘要１, 単位, RIBCコード, RIBC細目名称１. nullopt on a database error.
std::optional<QList<QStringList>> readWorkLines();

} // namespace zelbor::work
